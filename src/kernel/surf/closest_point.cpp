/*
 * Finds surface parameters for positions in two ways. The parameterise functions ask the kernel
 * directly for the parameters of a point on the surface, while the range functions search for the
 * closest point and share FindClosest, which fills its output only on success. The callers of
 * FindClosest differ in what they do with a failure, so changing its contract affects each of
 * them. The batch functions measure many points or curves against one surface, and IsWithin
 * decides both of the tolerance verdicts.
 */
#include "kernel/surf/closest_point.h"

#include <algorithm>

#include <vormel/surface.h>

#include "core/fit/curve_deviation.h"
#include "core/util/params/periodic.h"
#include "kernel/geom/range_many.h"
#include "kernel/range_options.h"
#include "kernel/scoped_setting.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/values/parameters.h"

namespace mendrix::ToMXApi::Surf {
namespace {

constexpr int kSamplesPerSpan = 2;

// Leaves the end untouched when it fails.
int FindClosest(MX_SURF_t surf, const MX_VECTOR_t& position, const MX_UV_t* hint,
                MX_RANGE_end_t& closest) {
  MX_GEOM_range_vector_o_t options{
      .o_t_version = 2, .guess = kNoGuess, .effort = MX_RANGE_effort_usual};
  // A hint replaces the "no guess" setting with starting parameters for the search. Without one
  // the kernel starts unaided.
  if (hint != nullptr) options.guess = {MX_RANGE_guess_parameters, {hint->u, hint->v}};
  MX_RANGE_record_t found{};
  const int code = RequireRange([&](MX_RANGE_result_t* result) {
    return MX_GEOM_range_vector(surf, position, &options, result, &found);
  });
  if (code == MX_ERROR_none) closest = found.end;
  return code;
}

// The margin makes the limit slightly generous: a distance equal to the tolerance passes, and so
// does one that exceeds it by less than kLinearResolution.
bool IsWithin(double distance, double tolerance) {
  return distance - tolerance < kLinearResolution;
}

}  // namespace

int ParameteriseVector(MX_SURF_t surf, const MX_VECTOR_t& position, MX_UV_t& uv) {
  uv = {};
  return MX_SURF_parameterise_vector(surf, position, &uv);
}

int ParameteriseVectorUV(MX_SURF_t surf, const MX_VECTOR_t& position, double& u, double& v) {
  // The local takes the zeros that ParameteriseVector writes on failure, so they never reach the
  // caller's `u` and `v`.
  MX_UV_t uv{};
  if (const int code = ParameteriseVector(surf, position, uv)) return code;
  u = uv.u;
  v = uv.v;
  return MX_ERROR_none;
}

int ParameteriseVectorUnchecked(MX_SURF_t surf, const MX_VECTOR_t& position, MX_UV_t& uv) {
  // This has to be a named object: a temporary would be destroyed at the end of its own statement,
  // before the call below runs.
  const ScopedSessionFlag unchecked(SessionFlag::kCheckSelfIntersection, false);
  return ParameteriseVector(surf, position, uv);
}

int RangeParam(MX_SURF_t surf, const MX_VECTOR_t& position, MX_UV_t& uv) {
  MX_RANGE_end_t closest{};
  const int code = FindClosest(surf, position, nullptr, closest);
  if (code == MX_ERROR_none) uv = ParametersOf(closest);
  return code;
}

int RangeParamUV(MX_SURF_t surf, const MX_VECTOR_t& position, double& u, double& v) {
  return RangeParamWithHint(surf, position, nullptr, u, v);
}

int RangeParamWithHint(MX_SURF_t surf, const MX_VECTOR_t& position, const MX_UV_t* hint, double& u,
                       double& v) {
  // FindClosest leaves this zeroed record alone on failure, so the unconditional copies below are
  // what give the caller zeros together with the error code.
  MX_RANGE_end_t closest{};
  const int code = FindClosest(surf, position, hint, closest);
  u = closest.parameters[0];
  v = closest.parameters[1];
  return code;
}

int ClosestPointParams(MX_SURF_t surf, const MX_VECTOR_t& position, double& u, double& v,
                       MX_VECTOR_t& closest) {
  MX_RANGE_end_t found{};
  const int code = FindClosest(surf, position, nullptr, found);
  u = found.parameters[0];
  v = found.parameters[1];
  closest = found.position;
  return code;
}

int ParameterisePositions(MX_SURF_t surf, const std::vector<MX_VECTOR_t>& positions,
                          std::vector<MX_UV_t>& uvs, bool unwrap) {
  uvs.clear();
  if (positions.empty()) return MX_ERROR_none;
  if (const int code = Geom::RangeVectorManyWithin(surf, positions, uvs, /*bound=*/0.0))
    return code;
  if (!unwrap) return MX_ERROR_none;

  // Each closest point is found with parameters inside the base range, so a path over the seam
  // jumps by a period. With a period of 6.283, the u values 6.2 and 0.1 become 6.2 and 6.383. If
  // the ranges can't be read, the error is returned with `uvs` still filled but not unwrapped.
  SurfParams params{};
  if (const int code = AskParamsRaw(surf, params)) return code;
  for (const int axis : {0, 1}) {
    const MX_PARAM_RANGE_t& param = params[static_cast<std::size_t>(axis)];
    if (IsPeriodic(param))
      UnwrapPeriodicSequence(uvs, axis, IntervalLength(param.range), param.range.low);
  }
  return MX_ERROR_none;
}

int MaxDistanceToPoints(MX_SURF_t surf, const std::vector<MX_VECTOR_t>& points, double tolerance,
                        bool& within, double& maxDistance) {
  maxDistance = 0.0;
  within = true;
  if (points.empty()) return MX_ERROR_none;
  const int code = Geom::RangeVectorMany(surf, points, maxDistance);
  // A large distance stands in for the unknown one, so a caller that looks at the distance alone
  // still sees a poor fit.
  if (code != MX_ERROR_none) maxDistance = kModelSize;
  within = code == MX_ERROR_none && IsWithin(maxDistance, tolerance);
  return code;
}

int CurvesWithinTolerance(MX_SURF_t surf, std::span<const MX_CURVE_t> curves,
                          std::span<const MX_INTERVAL_t> intervals, double tolerance, bool& within,
                          double& maxDeviation) {
  within = true;
  maxDeviation = 0.0;
  const std::size_t count = std::min(curves.size(), intervals.size());
  for (std::size_t index = 0; within && index < count; ++index) {
    const double deviation = MaxDeviationFromGeomOrVectors(
        curves[index], intervals[index], surf, kSamplesPerSpan, /*perSpan=*/true, nullptr);
    within = IsWithin(deviation, tolerance);
    // The deviation that ends the loop is included, so `maxDeviation` shows by how much the first
    // failing curve misses. It isn't the maximum over the curves after that one, which are not
    // measured.
    maxDeviation = std::max(maxDeviation, deviation);
  }
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Surf
