// Corners cut from the parameter-space curve of an SP-curve, and closed curves made periodic.
#include <vector>

#include <vormel/errors.h>

#include "core/fit/curve_deviation.h"
#include "core/kw/bcurve/bcurve_cache.h"
#include "core/kw/spcurve/kw_spcurve.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/queries.h"
#include "kernel/scoped_geom.h"

namespace mendrix {
namespace {

// Divisors 1, 11, ... 91 bring the end knots ever closer to the ends.
constexpr int kFirstDivisor = 1;
constexpr int kDivisorStep = 10;
constexpr int kLastDivisor = 91;
constexpr int kDeviationSamples = 4;
// Starts above any ordinary tolerance, so that a first attempt that makes no curve counts as a
// failure.
constexpr double kNotYetMeasured = 1e6;

void CutCorners(SPCurveCache& cache, const std::vector<double>& corners, double angleLimit) {
  // The answer is not needed: a corner sharper than the limit simply stays.
  for (const double t : corners) cache.CutCornerAtKnot(t, angleLimit);
}

}  // namespace

StepResult KW_SPCurve::SmoothG1Discontinuities(double angleLimit, double /*tolerance*/) {
  MX_BCURVE_t bcurve = MX_ENTITY_null;
  ToMXApi::Common::AskSPCurveBCurve(WorkingTag(), bcurve);
  std::vector<double> corners;
  // The corners are found on the working curve but cut in the cache, so the parameters fit only
  // while the two share those knots.
  if (ToMXApi::Common::FindBCurveG1Discontinuities(bcurve, corners) != MX_ERROR_none) {
    return StepResult::kNothingDone;
  }
  LoadCache();
  CutCorners(*cache_, corners, angleLimit);
  return StepResult::kChanged;
}

bool KW_SPCurve::MakePeriodicIfClosed() {
  LoadCache();
  if (cache_->closed && !cache_->periodic) cache_->UnclampToPeriodic();
  return true;
}

bool KW_SPCurve::MakeClosedPeriodic(double tolerance) {
  // The attempts change the cache alone, so this curve remains the fixed reference for measuring
  // them.
  MX_BCURVE_t working = MX_ENTITY_null;
  ToMXApi::Common::AskSPCurveBCurve(WorkingTag(), working);
  MX_INTERVAL_t interval{};
  ToMXApi::Curve::AskInterval(working, interval);

  double deviation = kNotYetMeasured;
  for (int divisor = kFirstDivisor; divisor <= kLastDivisor; divisor += kDivisorStep) {
    // The first attempt works on the cache as it is, the later ones start afresh.
    if (divisor != kFirstDivisor) DropCache();
    LoadCache();
    cache_->ClosePolygon();
    // Divisor 1 puts knots at 1/20 and 1/10 of the end spans, divisor 91 at 1/1820 and 1/910.
    // Closer knots confine the change of shape to a shorter stretch, at the price of a tighter
    // bend.
    cache_->InsertEndKnots(divisor);
    const ScopedSingleGeomTag closed(CreateBCurveFromCache());
    if (!closed) break;
    deviation = MaxDeviationFromGeom(working, interval, closed.Get(), kDeviationSamples, false, 0);
    if (deviation <= tolerance) break;
  }
  // A deviation equal to the tolerance is accepted, as in the loop. Otherwise the edits of the
  // last attempt are thrown away.
  if (deviation > tolerance) {
    ReloadCache();
    return false;
  }
  // The cache still holds the accepted attempt. Its corners are looked for on a curve made from
  // it, because closing may add some that the working curve does not have.
  const ScopedSingleGeomTag closed(CreateBCurveFromCache());
  std::vector<double> corners;
  ToMXApi::Common::FindBCurveG1Discontinuities(closed.Get(), corners);
  CutCorners(*cache_, corners, kEveryCorner);
  return true;
}

}  // namespace mendrix
