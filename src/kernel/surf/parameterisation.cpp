#include "kernel/surf/parameterisation.h"

#include <vormel/surface.h>

#include "kernel/codes.h"
#include "kernel/common/entity.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/parameters.h"

namespace mendrix::ToMXApi::Surf {
namespace {

// Calls read(u, v) with the surface's records, if they can be asked.
template <class Read>
int ReadParams(MX_SURF_t surf, Read read) {
  SurfParams params{};
  const int code = AskParamsRaw(surf, params);
  if (code == MX_ERROR_none) read(params[0], params[1]);
  return code;
}

bool HasPeriod(const MX_PARAM_RANGE_t& param) {
  return param.periodicity == MX_PERIODICITY_periodic;
}

double PeriodOf(const MX_PARAM_RANGE_t& param) {
  return HasPeriod(param) ? IntervalLength(param.range) : 0.0;
}

std::array<bool, 2> CollapsedSides(const MX_PARAM_RANGE_t& param) {
  return {param.low_bound == MX_BOUND_collapsed, param.high_bound == MX_BOUND_collapsed};
}

bool IsCapped(const MX_PARAM_RANGE_t& param) {
  return CollapsedSides(param) == std::array{true, true};
}

}  // namespace

int AskParamsRaw(MX_SURF_t surf, SurfParams& params) {
  return MX_SURF_ask_params(surf, params.data());
}

int IsPeriodicUV(MX_SURF_t surf, bool& inU, bool& inV) { return AskPeriodicity(surf, inU, inV); }

int AskPeriodicity(MX_SURF_t surf, bool& inU, bool& inV, MX_INTERVAL_t* uRange,
                   MX_INTERVAL_t* vRange) {
  inU = inV = false;
  return ReadParams(surf, [&](const auto& u, const auto& v) {
    inU = IsPeriodic(u);
    inV = IsPeriodic(v);
    if (uRange) *uRange = u.range;
    if (vRange) *vRange = v.range;
  });
}

int IsPeriodicByClass(MX_SURF_t surf, bool& inU, bool& inV) {
  inU = inV = false;
  MX_CLASS_t found = MX_CLASS_none;
  if (const int code = Common::AskEntityClass(surf, found)) return code;
  if (found == MX_CLASS_bsurf) return IsPeriodicUV(surf, inU, inV);
  inU = found == MX_CLASS_cyl || found == MX_CLASS_cone || found == MX_CLASS_sphere ||
        found == MX_CLASS_torus;
  return MX_ERROR_none;
}

int PeriodicOnlyInFirst(MX_SURF_t first, MX_SURF_t second, bool& inU, bool& inV) {
  inU = inV = false;
  bool firstInU = false, firstInV = false;
  if (const int code = IsPeriodicUV(first, firstInU, firstInV)) return code;
  return ReadParams(second, [&](const auto& u, const auto& v) {
    inU = firstInU && !IsPeriodic(u);
    inV = firstInV && !IsPeriodic(v);
  });
}

int AskPeriodsAndRanges(MX_SURF_t surf, bool& inU, bool& inV, double& uPeriod, double& vPeriod) {
  inU = inV = false;
  return ReadParams(surf, [&](const auto& u, const auto& v) {
    inU = HasPeriod(u);
    inV = HasPeriod(v);
    uPeriod = PeriodOf(u);
    vPeriod = PeriodOf(v);
  });
}

int AskParamRanges(MX_SURF_t surf, double& uPeriod, double& vPeriod, double* uLow, double* vLow) {
  uPeriod = vPeriod = 0.0;
  return ReadParams(surf, [&](const auto& u, const auto& v) {
    uPeriod = PeriodOf(u);
    vPeriod = PeriodOf(v);
    if (uLow) *uLow = u.range.low;
    if (vLow) *vLow = v.range.low;
  });
}

int IsUnboundedUV(MX_SURF_t surf, bool& uJoined, bool& vJoined) {
  bool uPeriodic = false, vPeriodic = false;
  return AskClosure(surf, uPeriodic, vPeriodic, uJoined, vJoined);
}

int AskClosure(MX_SURF_t surf, bool& uPeriodic, bool& vPeriodic, bool& uJoined, bool& vJoined) {
  uPeriodic = vPeriodic = uJoined = vJoined = false;
  return ReadParams(surf, [&](const auto& u, const auto& v) {
    uPeriodic = IsPeriodic(u);
    vPeriodic = IsPeriodic(v);
    uJoined = IsJoined(u);
    vJoined = IsJoined(v);
  });
}

int IsPeriodicOrClosed(MX_SURF_t surf, bool& closed) {
  closed = false;
  return ReadParams(surf, [&](const auto& u, const auto& v) {
    closed = (IsPeriodic(u) && (IsPeriodic(v) || IsCapped(v))) || (IsPeriodic(v) && IsCapped(u));
  });
}

int AskDegenerateBounds(MX_SURF_t surf, std::array<bool, 2>& uCollapsed,
                        std::array<bool, 2>& vCollapsed, MX_UVBOX_t* box) {
  uCollapsed = vCollapsed = {};
  bool uPeriodic = false, vPeriodic = false;
  return AskParams(surf, uPeriodic, vPeriodic, uCollapsed, vCollapsed, box);
}

int AskParams(MX_SURF_t surf, bool& uPeriodic, bool& vPeriodic, std::array<bool, 2>& uCollapsed,
              std::array<bool, 2>& vCollapsed, MX_UVBOX_t* box) {
  uPeriodic = vPeriodic = false;
  return ReadParams(surf, [&](const auto& u, const auto& v) {
    uPeriodic = IsPeriodic(u);
    vPeriodic = IsPeriodic(v);
    uCollapsed = CollapsedSides(u);
    vCollapsed = CollapsedSides(v);
    if (box) *box = RangeBox({u, v});
  });
}

int AskFormsAndRange(MX_SURF_t surf, std::array<bool, 2>& periodic,
                     std::array<MX_BOUND_t, 4>& bounds, MX_UVBOX_t* box) {
  periodic = {};
  bounds.fill(MX_BOUND_infinite);
  return ReadParams(surf, [&](const auto& u, const auto& v) {
    periodic = {IsPeriodic(u), IsPeriodic(v)};
    bounds = {u.low_bound, u.high_bound, v.low_bound, v.high_bound};
    if (box) *box = RangeBox({u, v});
  });
}

int AskBoundTokens(MX_SURF_t surf, std::array<MX_BOUND_t, 2>& uBounds,
                   std::array<MX_BOUND_t, 2>& vBounds) {
  uBounds = vBounds = {MX_BOUND_open, MX_BOUND_open};
  return ReadParams(surf, [&](const auto& u, const auto& v) {
    uBounds = {u.low_bound, u.high_bound};
    vBounds = {v.low_bound, v.high_bound};
  });
}

int AskDegeneratePoints(MX_SURF_t surf, std::vector<MX_VECTOR_t>& points, Existing existing) {
  if (existing == Existing::kClear) points.clear();
  const auto addIfCollapsed = [&](MX_BOUND_t bound, const MX_UV_t& onSide) {
    MX_VECTOR_t point{};
    if (bound == MX_BOUND_collapsed && Eval(surf, onSide, point) == MX_ERROR_none) {
      points.push_back(point);
    }
  };
  return ReadParams(surf, [&](const auto& u, const auto& v) {
    addIfCollapsed(u.low_bound, {u.range.low, v.range.low});
    addIfCollapsed(u.high_bound, {u.range.high, v.range.low});
    addIfCollapsed(v.low_bound, {u.range.low, v.range.low});
    addIfCollapsed(v.high_bound, {u.range.low, v.range.high});
  });
}

int AskDegeneratePointsOfSurfs(std::span<const MX_SURF_t> surfs, std::vector<MX_VECTOR_t>& points) {
  points.clear();
  for (const MX_SURF_t surf : surfs) {
    if (const int code = AskDegeneratePoints(surf, points, Existing::kKeep)) return code;
  }
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Surf
