// Making a B-curve's closed and periodic flags agree with its shape.
#include <algorithm>
#include <array>
#include <cmath>

#include <vormel/errors.h>

#include "core/fit/curve_deviation.h"
#include "core/healutil/queries/geom_queries.h"
#include "core/kw/bcurve/bcurve.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/vectors.h"
#include "kernel/curve/queries.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr double kNoDeviation = 1000.0;
// The periodic form differs from the clamped one only in the first and last spans, which even
// samples of the whole curve can miss; it is measured both at the even samples and along the
// curve's polyline (which can be coarser than those where the curve runs straight), at least as
// many samples as the even ones.
constexpr int kDeviationSamplesPerSegment = 2;
constexpr int kDeviationSamples = 50;
// Even samples, both ways, of each stretch at an end that the unclamping changed.
constexpr int kChangedEndSamples = 50;
constexpr int kFirstEndKnotDivisor = 1;
constexpr int kLastEndKnotDivisor = 91;
constexpr int kEndKnotDivisorStep = 10;
constexpr double kUnitProductSlack = 1e-8;
constexpr double kWeightSlack = 1e-8;

// The positions and first derivatives at both ends of the curve.
struct Ends {
  MX_VECTOR_t start{}, startDerivative{}, end{}, endDerivative{};
};

bool EvaluateEnds(MX_CURVE_t curve, const MX_INTERVAL_t& interval, Ends& ends) {
  std::array<MX_VECTOR_t, 2> atStart{}, atEnd{};
  if (Curve::EvalWithDerivative(curve, interval.low, atStart) != MX_ERROR_none ||
      Curve::EvalWithDerivative(curve, interval.high, atEnd) != MX_ERROR_none)
    return false;
  ends = {atStart[0], atStart[1], atEnd[0], atEnd[1]};
  return true;
}

struct Closure {
  MX_INTERVAL_t interval{};
  bool periodic = false;
  bool closed = false;
  Ends ends;
};

bool AskClosure(MX_CURVE_t curve, Closure& closure) {
  return Curve::AskParamForm(curve, closure.interval, closure.periodic, closure.closed) ==
             MX_ERROR_none &&
         EvaluateEnds(curve, closure.interval, closure.ends);
}

// Closing or flagging a curve closed is a change even when its seam needed nothing more.
StepResult AtLeastChanged(StepResult seam) {
  return seam == StepResult::kNothingDone ? StepResult::kChanged : seam;
}

bool FirstAndLastPointsMeet(const BCurveCache& cache) {
  const ControlPoint &first = cache.points.front(), &last = cache.points.back();
  return DistanceSquared(first.Position(), last.Position()) <= kLinearResolutionSquared &&
         std::abs(first.w - last.w) < kWeightSlack;
}

// The stretches at the start and the end of a curve made periodic by unclamping that the
// unclamping changed: where the first and the last p control points, which it moved, bear on the
// curve. False when the knots do not fit the points.
bool ChangedEnds(const BCurveCache& periodic, std::array<MX_INTERVAL_t, 2>& ends) {
  const int p = periodic.Degree(), n = periodic.PointCount();
  const std::vector<double> u = periodic.knots.Expanded();
  if (p < 1 || n < 2 * p || std::ssize(u) != n + p + 1) return false;
  ends = {MX_INTERVAL_t{u[p], u[2 * p]}, MX_INTERVAL_t{u[n - p], u[n]}};
  return true;
}

// How far the periodic form lies from the curve, both ways: the curve's points at even samples
// and along its polyline from the form, the form's along its own polyline from the curve (the
// unclamping can throw the form far out near its seam while every point of the curve lies on
// it), and both at even samples of the changed stretches, which can be short enough to fall
// between all of those.
double PeriodicFormDeviation(MX_CURVE_t curve, MX_CURVE_t form, const BCurveCache& formData) {
  MX_INTERVAL_t interval{};
  if (Curve::AskInterval(curve, interval) != MX_ERROR_none) return kNoDeviation;
  double deviation = std::max(
      MaxDeviationFromGeom(curve, interval, form, kDeviationSamples, /*perSpan=*/false, 0),
      MaxDeviationBetweenCurves(curve, form, kDeviationSamplesPerSegment, kDeviationSamples));
  std::array<MX_INTERVAL_t, 2> changed{};
  if (!ChangedEnds(formData, changed)) return deviation;
  for (const MX_INTERVAL_t& stretch : changed) {
    deviation = std::max(
        {deviation,
         MaxDeviationFromGeom(curve, stretch, form, kChangedEndSamples, /*perSpan=*/false, 0),
         MaxDeviationFromGeom(form, stretch, curve, kChangedEndSamples, /*perSpan=*/false, 0)});
  }
  return deviation;
}

}  // namespace

StepResult KW_BCurve::RepairEnds(double angularTolerance, double tolerance, bool useCurveData) {
  Closure closure;
  if (!AskClosure(WorkingTag(), closure)) return StepResult::kNothingDone;
  if (useCurveData &&
      Common::AskBCurveFlags(WorkingTag(), closure.periodic, closure.closed) != MX_ERROR_none)
    return StepResult::kNothingDone;
  const Ends& ends = closure.ends;
  const double gapSquared = DistanceSquared(ends.start, ends.end);
  const bool meet = gapSquared < kLinearResolutionSquared;

  if (meet == closure.closed) {
    if (!closure.closed) return StepResult::kNothingDone;
    return RepairSeamPeriodicity(angularTolerance, tolerance);
  }

  if (meet) {
    LoadCache();
    cache_->closed = true;
    const StepResult seam = RepairSeamPeriodicity(angularTolerance, tolerance);
    LoadCache();
    if (useCurveData) {
      bool parallel = closure.periodic;
      Common::IsVectorParallel(ends.startDerivative, ends.endDerivative, parallel);
      cache_->periodic = parallel;
    } else {
      cache_->periodic =
          std::abs(Dot(ends.startDerivative, ends.endDerivative) - 1) < kUnitProductSlack;
    }
    return AtLeastChanged(seam);
  }

  // Flagged closed, but its ends are apart.
  if (tolerance * tolerance <= gapSquared) {
    LoadCache();
    cache_->closed = cache_->periodic = false;
    return StepResult::kChanged;
  }
  bool rational = true;
  if (WorkingTag() == MX_ENTITY_null ||
      Common::IsBCurveRational(WorkingTag(), rational) != MX_ERROR_none || rational)
    return RepairSeamPeriodicity(angularTolerance, tolerance);

  if (Common::ClampBCurveKnots(WorkingTag()) != MX_ERROR_none) return StepResult::kFailed;
  RefreshData();
  cache_->ClosePolygon();
  const MX_BCURVE_t closedCurve = CreateEntity();
  if (closedCurve == MX_ENTITY_null) {
    RefreshData();
    return StepResult::kFailed;
  }
  SetWorkingCurve(closedCurve, /*reload=*/true);
  return AtLeastChanged(RepairSeamPeriodicity(angularTolerance, tolerance));
}

StepResult KW_BCurve::RepairSeamPeriodicity(double angularTolerance, double tolerance) {
  Closure closure;
  if (Curve::AskParamForm(WorkingTag(), closure.interval, closure.periodic, closure.closed) !=
      MX_ERROR_none)
    return StepResult::kNothingDone;
  if (!closure.closed) {
    LoadCache();
    cache_->periodic = false;
    return StepResult::kNothingDone;
  }
  Ends& ends = closure.ends;
  if (!EvaluateEnds(WorkingTag(), closure.interval, ends)) return StepResult::kNothingDone;
  // Whether the curve runs on smoothly across its seam.
  bool smooth = false;
  if (Common::IsVectorParallel(ends.startDerivative, ends.endDerivative, smooth) != MX_ERROR_none)
    return StepResult::kNothingDone;
  if (smooth == closure.periodic) return StepResult::kNothingDone;
  if (smooth) {
    LoadCache();
    cache_->periodic = true;
    return StepResult::kChanged;
  }
  bool nearlySmooth = false;
  Common::AreVectorsParallelWithin(ends.endDerivative, ends.startDerivative, angularTolerance,
                                   nearlySmooth);
  if (nearlySmooth) return InsertKnotsNearClosedEnds(tolerance);
  LoadCache();
  cache_->periodic = false;
  return StepResult::kChanged;
}

StepResult KW_BCurve::InsertKnotsNearClosedEnds(double tolerance) {
  LoadCache();
  if (!cache_->closed || cache_->periodic || !cache_->knots.IsClamped() || cache_->points.empty() ||
      !FirstAndLastPointsMeet(*cache_))
    return StepResult::kNothingDone;
  const int baseline = CountGeomFaults(WorkingTag());

  ScopedGeomTag candidate;
  double deviation = kNoDeviation;
  for (int divisor = kFirstEndKnotDivisor; divisor <= kLastEndKnotDivisor;
       divisor += kEndKnotDivisorStep) {
    if (divisor != kFirstEndKnotDivisor) cache_.reset();
    LoadCache();
    if (cache_->knots.IsClamped()) cache_->InsertEndKnots(divisor);
    candidate.Reset(CreateEntity());
    if (!candidate) break;
    const int faults = CountGeomFaults(candidate.Get());
    deviation = faults > baseline || faults < 0
                    ? kNoDeviation
                    : PeriodicFormDeviation(WorkingTag(), candidate.Get(), *cache_);
    if (deviation <= tolerance) break;
  }
  if (candidate && deviation < tolerance) {
    SetWorkingCurve(candidate.Release(), /*reload=*/true);
    return StepResult::kChanged;
  }
  candidate.Reset();
  RefreshData();
  return StepResult::kFailed;
}

}  // namespace mendrix
