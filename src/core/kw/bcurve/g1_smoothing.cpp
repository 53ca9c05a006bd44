// Cutting the small kinks that a B-curve has at knots of multiplicity p.
#include <vector>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/curve_approximation.h"
#include "core/fit/curve_deviation.h"
#include "core/healutil/queries/geom_queries.h"
#include "core/kw/bcurve/bcurve.h"
#include "kernel/common/bcurve.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/scoped_geom.h"
#include "kernel/throwing/geometry.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr int kLastCutDivisor = 99;  // the smallest cut is a 99th of the first
// The share of the span on each side of the corner that the first cut takes. CutCornerAtKnot takes
// the same tenth, so divisor 1 here makes the same cut.
constexpr double kCutAfter = 1 - 0.9;

// From these releases a curve of degree 1 is refitted, and the refit is a fit of samples before
// the kernel's approximation is tried.
bool RefitsPolylines() { return BehaviourAtLeast(Release(36, 0, 6)); }
bool FitsBeforeApproximating() { return BehaviourAtLeast(Release(27, 0, 0)); }

void CutCorners(BCurveCache& cache, const std::vector<double>& params, double angleLimit) {
  for (const double t : params) cache.CutCornerAtKnot(t, angleLimit);
}

// The corner cut of an interior knot, made smaller by the divisor.
void CutCornerWithin(BCurveCache& cache, double t, int divisor) {
  int k = 0;
  cache.knots.FindKnot(t, k);
  // Both neighbours must exist, so t has to be an interior knot; SmoothCornerWithin checks that
  // with IsInteriorKnot before it calls this.
  const double before = cache.knots.knots[k - 1].value, after = cache.knots.knots[k + 1].value;
  const double fraction = kCutAfter / divisor;
  // With neighbours at 0 and 2 and t = 1, divisor 1 gives knots at 0.9 and 1.1, divisor 5 at 0.98
  // and 1.02. Inserting them keeps the shape but brings the corner point's neighbours closer along
  // both legs; the curve changes when the corner point is then removed.
  cache.InsertKnot(t - (t - before) * fraction, 1);
  cache.InsertKnot(t + (after - t) * fraction, 1);
  KW_BCurve::RemoveKnotPoint(cache, t);
}

bool IsInteriorKnot(const BCurveCache& cache, double t) {
  int k = 0;
  return cache.knots.FindKnot(t, k) && k > cache.knots.StartKnotIndex() &&
         k < cache.knots.EndKnotIndex();
}

enum class CornerOutcome { kKept, kCut, kEvaluationFailed };

// Tries ever smaller cuts until one moves the curve at t by less than the tolerance.
CornerOutcome SmoothCornerWithin(BCurveCache& cache, double t, double angleLimit,
                                 double tolerance) {
  for (int divisor = 1; divisor <= kLastCutDivisor; divisor += 2) {
    // Each divisor starts from the uncut curve, so a cut that moved too far leaves nothing behind
    // in the cache.
    BCurveCache trial = cache;
    MX_VECTOR_t before{}, after{};
    if (!trial.Evaluate(t, before)) return CornerOutcome::kEvaluationFailed;
    if (!IsInteriorKnot(trial, t)) return CornerOutcome::kKept;
    // A turn over the limit is left uncut; the point has then not moved, and with a tolerance
    // above zero the first pass ends as kCut.
    if (KW_BCurve::TangentAngleAtKnot(trial, t) <= angleLimit) CutCornerWithin(trial, t, divisor);
    if (!trial.Evaluate(t, after)) return CornerOutcome::kEvaluationFailed;
    const double moved = Distance(before, after);
    // Divisors run 1, 3, 5 up to 99, so at most 50 cuts are tried. The last pass decides whatever
    // the distance, and a move of exactly the tolerance counts as too far.
    if (moved <= tolerance || divisor == kLastCutDivisor) {
      if (moved >= tolerance) return CornerOutcome::kKept;
      cache = std::move(trial);
      return CornerOutcome::kCut;
    }
  }
  return CornerOutcome::kKept;
}

}  // namespace

// Works in two passes on the cache: cut the corners found on the current curve, then make a curve
// from the cut cache and cut those found on it. The result stays in the cache, so a caller that
// wants an entity makes one afterwards. If the second search fails, the return is false with the
// first cuts already made.
bool KW_BCurve::SmoothG1Discontinuities(double angleLimit) {
  std::vector<double> params;
  {
    ScopedGeomTag made;
    if (Common::FindBCurveG1Discontinuities(CurrentCurve(made), params) != MX_ERROR_none)
      return false;
  }
  LoadCache();
  CutCorners(*cache_, params, angleLimit);

  const ScopedGeomTag smoothed(CreateEntity());
  if (!smoothed) return true;
  if (Common::FindBCurveG1Discontinuities(smoothed.Get(), params) != MX_ERROR_none) return false;
  CutCorners(*cache_, params, angleLimit);
  return true;
}

StepResult KW_BCurve::SmoothG1DiscontinuitiesWithin(double angleLimit, double tolerance) {
  std::vector<double> params;
  {
    ScopedGeomTag made;
    if (Common::FindBCurveG1Discontinuities(CurrentCurve(made), params) != MX_ERROR_none ||
        params.empty())
      return StepResult::kNothingDone;
  }
  LoadCache();
  // At degree 1 a simple interior knot already has multiplicity p, so it can be a corner; a refit
  // replaces the polyline as a whole.
  if (cache_->Degree() == 1 && RefitsPolylines()) {
    return ApproximateWithin(tolerance, /*keepToCurve=*/true) ? StepResult::kChanged
                                                              : StepResult::kFailed;
  }
  for (const double t : params) {
    if (SmoothCornerWithin(*cache_, t, angleLimit, tolerance) == CornerOutcome::kEvaluationFailed)
      return StepResult::kFailed;
  }

  const ScopedGeomTag smoothed(CreateEntity());
  if (!smoothed) return StepResult::kChanged;
  if (Common::FindBCurveG1Discontinuities(smoothed.Get(), params) != MX_ERROR_none)
    return StepResult::kNothingDone;
  int cut = 0;
  for (const double t : params) cut += cache_->CutCornerAtKnot(t, angleLimit) ? 1 : 0;
  // An empty list gives 0 == 0, which counts as changed.
  if (cut == static_cast<int>(params.size())) return StepResult::kChanged;
  return cut > 0 ? StepResult::kNothingDone : StepResult::kFailed;
}

bool KW_BCurve::ApproximateAndReplace(double tolerance) {
  return ApproximateWithin(tolerance, /*keepToCurve=*/false);
}

bool KW_BCurve::ApproximateWithin(double tolerance, bool keepToCurve) {
  ScopedSingleGeomTag result;
  {
    ScopedGeomTag made;
    const MX_BCURVE_t curve = CurrentCurve(made);
    MX_INTERVAL_t interval{};
    // The fit is thrown away if it has faults or, when asked for, strays from the curve. An older
    // release, an interval that cannot be read or a failed fit also leads on to the kernel's
    // approximation, which is checked for faults but not for its distance from the curve.
    if (FitsBeforeApproximating() && Curve::AskInterval(curve, interval) == MX_ERROR_none &&
        ApproximateCurveByBCurve(curve, interval, tolerance, result.Out(), BehaviourInEffect()) &&
        (CountGeomFaults(result.Get()) != 0 ||
         (keepToCurve && !FitKeepsToCurve(curve, result.Get(), tolerance))))
      result.Reset();
    if (!result) {
      ScopedSingleGeomTag approximation;
      if (Curve::MakeApprox(curve, tolerance, approximation.Out()) == MX_ERROR_none &&
          approximation && CountGeomFaults(approximation.Get()) == 0)
        result = std::move(approximation);
    }
  }
  if (!result) return false;
  return SetWorkingCurve(result.Release(), /*reload=*/true);
}

ScopedGeomTag SmoothG1DiscontinuitiesOfCopy(MX_BCURVE_t bcurve) {
  ScopedGeomTag result = MXCall::EntityCopy(bcurve);
  // Smoothing cuts corners in the wrapper's cache, not in the copied entity, so when it fails the
  // copy comes back unsmoothed.
  KW_BCurve copy(result.Get());
  // Smoothed but not made: nothing comes back, and the copy goes.
  if (copy.SmoothG1Discontinuities(kEveryCorner)) result.Reset(copy.CreateEntity());
  return result;
}

}  // namespace mendrix
