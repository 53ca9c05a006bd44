#include "kernel/topol/range.h"

#include <cmath>

#include "kernel/collect.h"
#include "kernel/common/points.h"
#include "kernel/range_options.h"
#include "kernel/scoped_geom.h"
#include "kernel/values/thresholds.h"

namespace mendrix::ToMXApi::Topol {

namespace {

int FindRange(MX_TOPOL_t first, MX_TOPOL_t second, const MX_RANGE_limits_t& limits,
              MX_RANGE_pair_record_t& nearest) {
  const MX_TOPOL_range_o_t options{.o_t_version = 3,
                                   .limits = limits,
                                   .guesses = {kNoGuess, kNoGuess},
                                   .kind = MX_RANGE_kind_usual,
                                   .effort = MX_RANGE_effort_usual};
  return RequireRange(
      [&](int* result) { return MX_TOPOL_range(first, second, &options, result, &nearest); });
}

int FindRange(MX_TOPOL_t topol, const MX_VECTOR_t& position, const MX_RANGE_limits_t& limits,
              MX_RANGE_record_t& nearest) {
  const MX_TOPOL_range_vector_o_t options{.o_t_version = 3,
                                          .limits = limits,
                                          .guess = kNoGuess,
                                          .effort = MX_RANGE_effort_usual,
                                          .parameters = MX_RANGE_parameters_of_entity};
  return RequireRange([&](int* result) {
    return MX_TOPOL_range_vector(topol, position, &options, result, &nearest);
  });
}

int FindArrayRange(int count, const MX_TOPOL_t* topols, const MX_VECTOR_t& position,
                   const MX_RANGE_limits_t& limits, MX_RANGE_record_t& nearest) {
  const MX_TOPOL_range_array_vector_o_t options{.o_t_version = 3,
                                                .limits = limits,
                                                .effort = MX_RANGE_effort_usual,
                                                .parameters = MX_RANGE_parameters_of_entity};
  return RequireRange([&](int* result) {
    return MX_TOPOL_range_array_vector(count, topols, position, &options, result, &nearest);
  });
}

}  // namespace

int Range(MX_TOPOL_t first, MX_TOPOL_t second, MX_RANGE_pair_record_t& nearest) {
  return FindRange(first, second, {}, nearest);
}

int RangeWithin(MX_TOPOL_t first, MX_TOPOL_t second, double bound,
                MX_RANGE_pair_record_t& nearest) {
  return FindRange(first, second, UpperBound(bound), nearest);
}

int RangeArray(const std::vector<int>& first, const std::vector<int>& second,
               MX_RANGE_pair_record_t& nearest) {
  if (first.empty() || second.empty()) return MX_ERROR_no_range;
  const MX_TOPOL_range_array_o_t options{
      .o_t_version = 3, .kind = MX_RANGE_kind_usual, .effort = MX_RANGE_effort_usual};
  return RequireRange([&](int* result) {
    return MX_TOPOL_range_array(CountOf(first), first.data(), CountOf(second), second.data(),
                                &options, result, &nearest);
  });
}

int RangeGeomArray(const std::vector<int>& geoms, MX_TOPOL_t topol, double& distance,
                   MX_UV_t* parameters, MX_UV_t* geomParameters) {
  const MX_TOPOL_range_geom_array_o_t options{
      .o_t_version = 2, .kind = MX_RANGE_kind_usual, .effort = MX_RANGE_effort_usual};
  MX_RANGE_pair_record_t nearest{};
  const int code = RequireRange([&](int* result) {
    return MX_TOPOL_range_geom_array(CountOf(geoms), geoms.data(), 1, &topol, &options, result,
                                     &nearest);
  });
  if (code != MX_ERROR_none) return code;
  distance = nearest.distance;
  if (parameters) *parameters = ParametersOf(nearest.ends[1]);
  if (geomParameters) *geomParameters = ParametersOf(nearest.ends[0]);
  return MX_ERROR_none;
}

int RangeVector(MX_TOPOL_t topol, const MX_VECTOR_t& position, MX_RANGE_record_t& nearest,
                double bound) {
  return FindRange(topol, position, UpperBound(bound, bound != 0.0), nearest);
}

int RangeVectorBounded(MX_TOPOL_t topol, const MX_VECTOR_t& position, double bound,
                       MX_RANGE_record_t& nearest) {
  nearest.distance = 0.0;
  return FindRange(topol, position, UpperBound(bound), nearest);
}

int RangeVectorDistance(MX_TOPOL_t topol, const MX_VECTOR_t& position, double& distance) {
  MX_RANGE_record_t nearest{};
  const int code = RangeVector(topol, position, nearest);
  if (code == MX_ERROR_none) distance = nearest.distance;
  return code;
}

int RangeVectorRecord(MX_TOPOL_t topol, const MX_VECTOR_t& position, MX_VECTOR_t& closest,
                      double& distance) {
  MX_RANGE_record_t nearest{};
  const int code = RangeVector(topol, position, nearest);
  if (code != MX_ERROR_none) nearest = {};
  closest = nearest.end.position;
  distance = nearest.distance;
  return code;
}

int RangeToPosition(MX_TOPOL_t topol, const MX_VECTOR_t& position, double& distance,
                    MX_VECTOR_t* closest) {
  const MX_TOPOL_range_geom_o_t options{.o_t_version = 2,
                                        .guesses = {kNoGuess, kNoGuess},
                                        .kind = MX_RANGE_kind_alternative,
                                        .extent = kWholeExtent,
                                        .effort = MX_RANGE_effort_usual};
  ScopedEntity point;
  Common::CreatePointRaw(position, point.Out());
  MX_RANGE_pair_record_t nearest{};
  const auto ask = [&](int* result) {
    return MX_TOPOL_range_geom(topol, point.Get(), &options, result, &nearest);
  };
  const bool found = point && RequireRange(ask) == MX_ERROR_none;
  if (!found) nearest = {};
  distance = nearest.distance;
  if (closest) *closest = nearest.ends[0].position;
  return found ? MX_ERROR_none : MX_ERROR_no_range;
}

int RangeArrayVector(const std::vector<int>& topols, const MX_VECTOR_t& position,
                     MX_RANGE_record_t& nearest, double bound) {
  nearest.distance = 0.0;
  if (topols.empty()) return MX_ERROR_no_range;
  return FindArrayRange(CountOf(topols), topols.data(), position,
                        UpperBound(bound, std::abs(bound) >= kLinearResolution), nearest);
}

int RangeArrayVectorWithin(const std::vector<int>& topols, const MX_VECTOR_t& position,
                           double& distance, double bound) {
  MX_RANGE_record_t nearest{};
  const int code = RangeArrayVector(topols, position, nearest, bound);
  distance = code == MX_ERROR_none ? nearest.distance : kModelSize;
  return code;
}

int RangeListToPosition(const std::list<int>& topols, const MX_VECTOR_t& position,
                        MX_RANGE_record_t& nearest) {
  return RangeArrayVector({topols.begin(), topols.end()}, position, nearest);
}

int RangeArrayVectorBounded(int count, const MX_TOPOL_t* topols, const MX_VECTOR_t& position,
                            double bound, MX_RANGE_record_t& nearest) {
  nearest.distance = 0.0;
  if (count < 1) return MX_ERROR_no_range;
  return FindArrayRange(count, topols, position, UpperBound(bound), nearest);
}

int RangeArrayVectorRecord(int count, const MX_TOPOL_t* topols, const MX_VECTOR_t& position,
                           MX_RANGE_record_t& nearest) {
  nearest.distance = 0.0;
  return FindArrayRange(count, topols, position, {}, nearest);
}

}  // namespace mendrix::ToMXApi::Topol
