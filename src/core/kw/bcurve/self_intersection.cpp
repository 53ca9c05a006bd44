// Curing a B-curve that crosses itself: end spikes, sharp points and loops.
#include <algorithm>
#include <array>
#include <numbers>
#include <vector>

#include <vormel/errors.h>
#include <vormel/geom_defects.h>

#include "api/version.h"
#include "core/kw/bcurve/bcurve.h"
#include "core/kw/curve_overlap.h"
#include "core/kw/edge.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/session.h"
#include "kernel/curve/intersection.h"
#include "kernel/curve/queries.h"
#include "kernel/kernel_result.h"
#include "kernel/scoped_setting.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

using ScopedSelfInts = KernelResult<MX_CURVE_self_ints_t, MX_CURVE_self_ints_f>;

constexpr double kSmoothingAfterSplit = 0.1;  // radians
// The span of the self-intersections starts beyond any parameter, and empty.
constexpr double kBeyondAnyParameter = 1e10;

// Before release 37.1 a periodic curve was also searched for a spike at an end.
bool SparesPeriodicCurves() { return BehaviourAtLeast(Release(37, 1, 0)); }

// The smallest first and largest second parameter of the kernel's self-intersections; false when
// it finds none.
bool SelfIntersectionSpan(const ScopedSelfInts& selfInts, MX_INTERVAL_t& span) {
  span = {kBeyondAnyParameter, -kBeyondAnyParameter};
  bool any = false;
  for (int i = 0; i < selfInts.n_self_ints; ++i) {
    const MX_CURVE_self_int_t& selfInt = selfInts.self_ints[i];
    for (int j = 0; j < selfInt.n_pairs; ++j) {
      span.low = std::min(span.low, selfInt.pairs[j].first);
      span.high = std::max(span.high, selfInt.pairs[j].second);
      any = true;
    }
  }
  return any;
}

// An unmeasurable length counts as 0 and any other failure as -1, so when CutOutLoopAt compares
// two parts, a failed one ranks no higher than a measured one.
double LengthOver(MX_CURVE_t curve, const MX_INTERVAL_t& interval) {
  double length = 0.0;
  const int code = Curve::FindLength(curve, interval, length);
  if (code == MX_ERROR_none) return length;
  return IsUnmeasurableLength(code) ? 0.0 : -1.0;
}

// The curve that a wrapper's cache stands for, made anew, or else its working curve.
MX_BCURVE_t CurveOf(KW_BCurve& wrapper, ScopedGeomTag& made) {
  if (!wrapper.Cache()) return wrapper.WorkingTag();
  made.Reset(wrapper.CreateEntity());
  return made.Get();
}

}  // namespace

// Runs the cures in turn and stops at the first that takes: the sharp point, a trim when the
// crossings all lie within tolerance of one end, then the loop. The parameter t of the first fault
// found is kept from the start because the loop is cut out around it.
StepResult KW_BCurve::CureSelfIntersections(double tolerance) {
  double t = 0.0;
  {
    const ScopedSessionFlag unchecked(SessionFlag::kCheckSelfIntersection, false);
    std::vector<FaultRecord> crossings;
    FindSelfIntersections(crossings);
    if (crossings.empty()) return StepResult::kNothingDone;
    Curve::ParameteriseVector(WorkingTag(), crossings.front().point, t);
  }
  if (CureSharpPoint(tolerance)) return StepResult::kChanged;

  const MX_CURVE_find_self_int_o_t options{.o_t_version = 1};
  ScopedSelfInts selfInts;
  if (MX_CURVE_find_self_int(WorkingTag(), &options, &selfInts) == MX_ERROR_none) {
    if (selfInts.n_self_ints == 0) return StepResult::kChanged;
    MX_INTERVAL_t span{};
    if (SelfIntersectionSpan(selfInts, span)) {
      // These are lengths along the curve: beforeEnd runs up to the last crossing, afterStart
      // onward from the first. On a curve 100 long with tolerance 0.1 and crossings from 99.95 on,
      // afterStart is 0.05 and the tail from span.low is trimmed off.
      const double beforeEnd = LengthToParam(span.high);
      const double afterStart = LengthFromParam(span.low);
      if (afterStart > 0 && afterStart < tolerance && beforeEnd > tolerance) {
        TrimAt(span.low, /*keepStart=*/true);
        return StepResult::kChanged;
      }
      if (afterStart > tolerance && beforeEnd > 0 && beforeEnd < tolerance) {
        TrimAt(span.high, /*keepStart=*/false);
        return StepResult::kChanged;
      }
    }
  }
  CutOutLoop(t, tolerance);
  return StepResult::kChanged;
}

bool KW_BCurve::TrimEndSpike(double tolerance) {
  bool periodic = false;
  // A curve whose periodicity cannot be read is treated as periodic.
  if ((Curve::IsPeriodic(WorkingTag(), periodic) != MX_ERROR_none || periodic) &&
      SparesPeriodicCurves())
    return false;
  int count = 0;
  double sharpest = 0.0, at = 0.0;
  if (Curve::FindMinRadius(WorkingTag(), GetInterval(), count, sharpest, at) != MX_ERROR_none ||
      count == 0 || sharpest >= kSpikeRadius)
    return false;

  std::vector<double> knots;
  std::vector<int> multiplicities;
  Common::AskBCurveKnots(WorkingTag(), knots, multiplicities);
  // The smallest radius of the whole curve has shown that there is a spike; this looks for the
  // span that holds it, one whose own smallest radius comes near that value and sits within
  // tolerance of an end. The first such span decides, and later ones are not tried.
  for (std::size_t j = 1; j < knots.size(); ++j) {
    double radius = 0.0, s = 0.0;
    if (Curve::FindMinRadius(WorkingTag(), {knots[j - 1], knots[j]}, count, radius, s) !=
            MX_ERROR_none ||
        count == 0 || radius >= kSpikeSpanSlack * sharpest ||
        !(IsShorter(LengthToParam(s), tolerance) || IsShorter(LengthFromParam(s), tolerance)))
      continue;
    // A sharp point on a knot, or within linear resolution of one, is not trimmed.
    if (s + kLinearResolution > knots[j] || s - kLinearResolution < knots[j - 1]) return false;
    const double before = LengthToParam(s), after = LengthFromParam(s);
    // The side that is kept must be longer than the tolerance, so a curve that is short on both
    // sides is not trimmed to a scrap.
    if (IsShorter(after, tolerance) && before > tolerance) return TrimAt(s, /*keepStart=*/true);
    if (after > tolerance && IsShorter(before, tolerance)) return TrimAt(s, /*keepStart=*/false);
    return false;
  }
  return false;
}

// Each cure is tried when those before it did not succeed: the trim, the approximation, then the
// split and rejoin. Smoothing follows the last, since the join can leave a corner.
bool KW_BCurve::CureSharpPoint(double tolerance) {
  if (TrimEndSpike(tolerance) || ApproximateAndReplace(tolerance)) return true;
  MX_BCURVE_t rejoined = MX_ENTITY_null;
  if (!SplitAtSharpestPointAndRejoin(WorkingTag(), GetInterval(), tolerance, rejoined) ||
      rejoined == MX_ENTITY_null)
    return false;
  SetWorkingCurve(rejoined, /*reload=*/true);
  SmoothG1Discontinuities(kSmoothingAfterSplit);
  return true;
}

bool KW_BCurve::CutOutLoop(double t, double tolerance) {
  MX_INTERVAL_t whole{};
  Curve::AskInterval(WorkingTag(), whole);
  bool periodic = false;
  Curve::IsPeriodic(WorkingTag(), periodic);
  // The split is tried one tolerance before the crossing and, if that gives no usable crossing,
  // one after; tolerance serves here as a step in the parameter. A curve that is not periodic
  // skips a split at or beyond its end.
  for (const double s : {t - tolerance, t + tolerance}) {
    const bool isFirst = s < t;
    if (!periodic && (isFirst ? s <= whole.low : s >= whole.high)) continue;
    if (CutOutLoopAt(s)) break;
  }
  // No angle is greater than pi, so this limit spares no corner, unlike the 0.1 radians used after
  // a rejoin.
  SmoothG1Discontinuities(std::numbers::pi);
  return true;
}

// Splits at s, finds where the two pieces cross, trims both there and joins what is left. False
// means no usable crossing: the pieces must meet exactly twice, and the first meeting must lie in
// both ranges. The working curve is replaced in the last step, once the join has succeeded.
bool KW_BCurve::CutOutLoopAt(double s) {
  KW_BCurve before(WorkingTag()), after(WorkingTag());
  before.TrimAt(s, /*keepStart=*/true);
  after.TrimAt(s, /*keepStart=*/false);
  const ScopedGeomTag first(before.CreateEntity()), second(after.CreateEntity());
  MX_INTERVAL_t firstRange{}, secondRange{};
  Curve::AskInterval(first.Get(), firstRange);
  Curve::AskInterval(second.Get(), secondRange);
  std::vector<double> onFirst, onSecond;
  if (Curve::IntersectCurveParams(first.Get(), firstRange, second.Get(), secondRange, onFirst,
                                  onSecond) != MX_ERROR_none ||
      onFirst.size() != 2 || onFirst[0] < firstRange.low - kLinearResolution ||
      onFirst[0] > firstRange.high + kLinearResolution ||
      onSecond[0] < secondRange.low - kLinearResolution ||
      onSecond[0] > secondRange.high + kLinearResolution)
    return false;

  const double pA = onFirst[0], pB = onSecond[0];
  KW_BCurve firstPart(first.Get()), secondPart(second.Get());
  // The loop runs from pA through the split at s to pB. If the first piece is 10 long and crosses
  // at 8, then 8 > 2 and the loop is dropped; if it crosses at 2, the loop is kept and the outer
  // ends go.
  const double lengthBefore = LengthOver(before.WorkingTag(), {firstRange.low, pA});
  const double lengthAfter = LengthOver(before.WorkingTag(), {pA, firstRange.high});
  double precision = kLinearResolution;
  Common::AskSessionPrecision(precision);
  if (lengthBefore <= lengthAfter) {
    // What lies before the crossing is the smaller part: keep the loop.
    if (pA - firstRange.low > precision) firstPart.TrimAt(pA, /*keepStart=*/false);
    if (secondRange.high - pB > precision) secondPart.TrimAt(pB, /*keepStart=*/true);
  } else {
    if (firstRange.high - pA > precision) firstPart.TrimAt(pA, /*keepStart=*/true);
    if (pB - secondRange.low > precision) secondPart.TrimAt(pB, /*keepStart=*/false);
  }
  // These hold the curves made from a cache until the join has read them. The inputs belong to
  // these scopes and to first and second, hence deleteInputs is false.
  ScopedGeomTag madeFirst, madeSecond;
  const std::array pieces{CurveOf(firstPart, madeFirst), CurveOf(secondPart, madeSecond)};
  if (pieces[0] != MX_ENTITY_null && pieces[1] != MX_ENTITY_null) {
    MX_BCURVE_t joined = MX_ENTITY_null;
    if (Common::JoinBCurves(pieces, joined, /*deleteInputs=*/false) == MX_ERROR_none &&
        joined != MX_ENTITY_null)
      SetWorkingCurve(joined, /*reload=*/true);
  }
  return true;
}

}  // namespace mendrix
