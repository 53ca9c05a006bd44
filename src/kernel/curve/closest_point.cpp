/*
 * Finds closest points on curves by three kernel routes. Queries over an interval go through the
 * range between two entities, with the position turned into a temporary point; queries on the
 * whole curve pass the position directly, singly or in one batch. A further route builds a
 * temporary wire body and measures to its edge. The public functions differ mainly in which
 * results they hand out and in what the outputs hold after a failure.
 */
#include "kernel/curve/closest_point.h"

#include "kernel/body/topology.h"
#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/curve/creation.h"
#include "kernel/geom/range.h"
#include "kernel/range_options.h"
#include "kernel/scoped_geom.h"
#include "kernel/topol/range.h"

namespace mendrix::ToMXApi::Curve {
namespace {

constexpr double kUnknownDistance = 1e4;

// A null interval means the whole geometry, so callers can pass their optional intervals straight
// through.
MX_RANGE_extent_t ExtentOf(const MX_INTERVAL_t* interval) {
  return interval ? MX_RANGE_extent_t{true, MX_RANGE_extent_interval, *interval} : kWholeExtent;
}

// Leaves the record untouched when it fails.
int RangeBetween(MX_GEOM_t first, MX_GEOM_t second, const MX_GEOM_range_o_t& options,
                 MX_RANGE_pair_record_t& nearest) {
  // The kernel writes into a local record, which is copied out only on success. Callers rely on
  // this: what they preset in `nearest` is what they report after a failure.
  MX_RANGE_pair_record_t found{};
  const int code = RequireRange([&](MX_RANGE_result_t* result) {
    return MX_GEOM_range(first, second, &options, result, &found);
  });
  if (code == MX_ERROR_none) nearest = found;
  return code;
}

// Only a range between two entities takes an interval, so the position becomes a point. The outputs
// are zero after a failure.
int RangeToInterval(MX_CURVE_t curve, const MX_INTERVAL_t& interval, const MX_RANGE_guess_t& guess,
                    const MX_VECTOR_t& position, MX_VECTOR_t& closest, double* param,
                    double* distance) {
  // The point goes first and the curve second, so the guess, the extent and the results of the
  // curve all sit at index 1. Changing the order in the call below means changing all of them.
  const MX_GEOM_range_o_t options{.o_t_version = 3,
                                  .guesses = {kNoGuess, guess},
                                  .kind = MX_RANGE_kind_usual,
                                  .extents = {kWholeExtent, ExtentOf(&interval)},
                                  .effort = MX_RANGE_effort_usual};
  MX_RANGE_pair_record_t nearest{};
  ScopedEntity point;
  // A point that cannot be created is reported as MX_ERROR_no_range, not by its own code. The
  // record is then still zero, and so are the outputs.
  const int code = Common::CreatePoint(position, point.Out()) == MX_ERROR_none
                       ? RangeBetween(point.Get(), curve, options, nearest)
                       : MX_ERROR_no_range;
  // Written only after the position has been used, so a caller may pass the same vector as
  // `position` and `closest`.
  closest = nearest.ends[1].position;
  if (param) *param = nearest.ends[1].parameters[0];
  if (distance) *distance = nearest.distance;
  return code;
}

}  // namespace

int RangeGeom(MX_GEOM_t first, const MX_INTERVAL_t* firstInterval, MX_GEOM_t second,
              const MX_INTERVAL_t* secondInterval, MX_VECTOR_t& onFirst, MX_VECTOR_t& onSecond,
              double& distance) {
  const MX_GEOM_range_o_t options{.o_t_version = 3,
                                  .guesses = {kNoGuess, kNoGuess},
                                  .kind = MX_RANGE_kind_usual,
                                  .extents = {ExtentOf(firstInterval), ExtentOf(secondInterval)},
                                  .effort = MX_RANGE_effort_thorough};
  // The preset distance survives a failed search, while both end positions stay zero. A caller
  // that looks for the smallest distance must therefore still check the code.
  MX_RANGE_pair_record_t nearest{.distance = kUnknownDistance};
  const int code = RangeBetween(first, second, options, nearest);
  onFirst = nearest.ends[0].position;
  onSecond = nearest.ends[1].position;
  distance = nearest.distance;
  return code;
}

int RangeToPosition(MX_CURVE_t curve, const MX_INTERVAL_t& interval, const MX_VECTOR_t& position,
                    double& param, MX_VECTOR_t& closest) {
  return RangeToInterval(curve, interval, kNoGuess, position, closest, &param, nullptr);
}

// Gives the closest point and its distance; the parameter on the curve is not handed out.
int RangeToPositionParams(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                          const MX_VECTOR_t& position, MX_VECTOR_t& closest, double& distance) {
  return RangeToInterval(curve, interval, kNoGuess, position, closest, nullptr, &distance);
}

int RangeToPositionWithin(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double guess,
                          const MX_VECTOR_t& position, double& param, MX_VECTOR_t& closest) {
  // A curve has a single parameter, so the guess fills just the first slot.
  return RangeToInterval(curve, interval, {MX_RANGE_guess_parameters, {guess}}, position, closest,
                         &param, nullptr);
}

int MakeWireBodyClosest(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                        const MX_VECTOR_t& position, MX_RANGE_record_t& nearest) {
  // The wire body adopts the curve it is made from, so it gets a copy and the caller's curve stays
  // free.
  ScopedEntity copy;
  if (const int code = Common::CopyEntity(curve, copy.Out())) return code;
  ScopedEntity wire;
  if (const int code = MakeWireBody(copy.Get(), interval, wire.Out())) return code;
  // From here on the body owns the copy, and letting the scope delete it too would pull it out
  // from under the body. Before this point the scope still has to clean it up, which is why the
  // release follows the check.
  copy.Release();

  std::vector<int> edges;
  if (const int code = Body::AskEdgesVector(wire.Get(), edges)) return code;
  if (edges.empty()) return MX_ERROR_internal_failure;
  if (const int code = Topol::RangeVector(edges.front(), position, nearest, 0.0)) return code;
  // The code of the deletion is the result, so the record may already be filled when this returns
  // an error.
  return wire.DeleteNow(Common::DeleteEntity);
}

int RangeVector(MX_CURVE_t curve, const MX_VECTOR_t& position, double& param,
                MX_VECTOR_t& closest) {
  const MX_VECTOR_t from = position;  // which the caller may be replacing by the closest point
  // RangeVectorParam writes nothing when it fails, so these zeros are what the caller then sees.
  param = 0.0;
  closest = {};
  return RangeVectorParam(curve, from, &param, &closest);
}

int RangeVectorParam(MX_CURVE_t curve, const MX_VECTOR_t& position, double* param,
                     MX_VECTOR_t* closest, double* distance) {
  MX_RANGE_record_t nearest{};
  if (const int code = Geom::RangeVector(curve, position, nearest)) return code;
  if (param) *param = nearest.end.parameters[0];
  if (closest) *closest = nearest.end.position;
  if (distance) *distance = nearest.distance;
  return MX_ERROR_none;
}

int RangeVectorMany(MX_CURVE_t curve, std::span<const MX_VECTOR_t> positions,
                    std::vector<double>& params) {
  return RangeVectorManyFull(curve, positions, nullptr, nullptr, &params);
}

// Each list may be null if the caller has no use for it. Entry i of a list belongs to position i,
// since no record is left out, whatever its own result says.
int RangeVectorManyFull(MX_CURVE_t curve, std::span<const MX_VECTOR_t> positions,
                        std::vector<double>* distances, std::vector<MX_VECTOR_t>* closest,
                        std::vector<double>* params) {
  const MX_GEOM_range_vector_many_o_t options{.o_t_version = 1, .effort = MX_RANGE_effort_usual};
  std::vector<MX_RANGE_result_t> results(positions.size());
  std::vector<MX_RANGE_record_t> records(positions.size());
  const int code = MX_GEOM_range_vector_many(curve, CountOf(positions), positions.data(), &options,
                                             results.data(), records.data());
  // Without records the lists below are cleared and stay empty, so old contents never outlive a
  // failure.
  if (code != MX_ERROR_none) records.clear();

  const auto fill = [&](auto* list, auto valueOf) {
    if (list == nullptr) return;
    list->clear();
    list->reserve(records.size());
    for (const MX_RANGE_record_t& record : records) list->push_back(valueOf(record));
  };
  fill(distances, [](const auto& record) { return record.distance; });
  fill(closest, [](const auto& record) { return record.end.position; });
  fill(params, [](const auto& record) { return record.end.parameters[0]; });
  return code;
}

}  // namespace mendrix::ToMXApi::Curve
