// The parameter ranges of a surface and what happens at their ends. After a failure the outputs
// by reference are zero or false, unless something else is said, and the optional ones untouched.
#pragma once

#include <array>
#include <span>
#include <vector>

#include <vormel/geom.h>

#include "kernel/existing.h"

namespace mendrix::ToMXApi::Surf {

// The kernel's records of u and of v.
using SurfParams = std::array<MX_PARAM_RANGE_t, 2>;
int AskParamsRaw(MX_SURF_t surf, SurfParams& params);

constexpr bool IsPeriodic(const MX_PARAM_RANGE_t& param) {
  return param.periodicity != MX_PERIODICITY_none;
}
// Whether the two ends meet, periodically or not.
constexpr bool IsJoined(const MX_PARAM_RANGE_t& param) {
  return param.low_bound == MX_BOUND_joined && param.high_bound == MX_BOUND_joined;
}
constexpr MX_UVBOX_t RangeBox(const SurfParams& params) {
  return {params[0].range.low, params[1].range.low, params[0].range.high, params[1].range.high};
}

int IsPeriodicUV(MX_SURF_t surf, bool& inU, bool& inV);
int AskPeriodicity(MX_SURF_t surf, bool& inU, bool& inV, MX_INTERVAL_t* uRange = nullptr,
                   MX_INTERVAL_t* vRange = nullptr);
// The analytic surfaces of revolution count as periodic in u alone, B-surfaces as they are, and
// all others as not periodic.
int IsPeriodicByClass(MX_SURF_t surf, bool& inU, bool& inV);
// The directions in which the first surface is periodic and the second is not.
int PeriodicOnlyInFirst(MX_SURF_t first, MX_SURF_t second, bool& inU, bool& inV);

// The period of a direction without one is 0. A failure of the first leaves the periods untouched.
int AskPeriodsAndRanges(MX_SURF_t surf, bool& inU, bool& inV, double& uPeriod, double& vPeriod);
int AskParamRanges(MX_SURF_t surf, double& uPeriod, double& vPeriod, double* uLow = nullptr,
                   double* vLow = nullptr);

// Despite its name, whether the two ends of each direction are joined.
int IsUnboundedUV(MX_SURF_t surf, bool& uJoined, bool& vJoined);
int AskClosure(MX_SURF_t surf, bool& uPeriodic, bool& vPeriodic, bool& uJoined, bool& vJoined);
// Whether the surface has no boundary, like a torus or a sphere.
int IsPeriodicOrClosed(MX_SURF_t surf, bool& closed);

// Whether the low and the high side collapse to a point. AskParams does not reset those flags.
int AskDegenerateBounds(MX_SURF_t surf, std::array<bool, 2>& uCollapsed,
                        std::array<bool, 2>& vCollapsed, MX_UVBOX_t* box = nullptr);
int AskParams(MX_SURF_t surf, bool& uPeriodic, bool& vPeriodic, std::array<bool, 2>& uCollapsed,
              std::array<bool, 2>& vCollapsed, MX_UVBOX_t* box = nullptr);

// The bounds are those of u low, u high, v low and v high; MX_BOUND_infinite after a failure.
int AskFormsAndRange(MX_SURF_t surf, std::array<bool, 2>& periodic,
                     std::array<MX_BOUND_t, 4>& bounds, MX_UVBOX_t* box = nullptr);
// MX_BOUND_open after a failure.
int AskBoundTokens(MX_SURF_t surf, std::array<MX_BOUND_t, 2>& uBounds,
                   std::array<MX_BOUND_t, 2>& vBounds);

// The positions to which sides of the surface collapse.
int AskDegeneratePoints(MX_SURF_t surf, std::vector<MX_VECTOR_t>& points,
                        Existing existing = Existing::kClear);
// Replaces `points` by those of the surfaces up to the first that fails.
int AskDegeneratePointsOfSurfs(std::span<const MX_SURF_t> surfs, std::vector<MX_VECTOR_t>& points);

}  // namespace mendrix::ToMXApi::Surf
