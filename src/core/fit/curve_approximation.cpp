/*
 * Replaces curves by splines fitted through samples, either in space or on a surface. In space,
 * the curve's length sets the number of even steps, and the fitted spline may then be reversed to
 * run with the curve. On a surface, the samples come from Bezier curves, from given points or from
 * both, and meet in FitOnSurf, which projects them and turns the spline into an SP-curve. The
 * public functions clear their output first, so an early failure leaves it null. The behaviour
 * number selects the sampling density, the widening and the sense test.
 */
#include "core/fit/curve_approximation.h"

#include <vector>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/sampling/chordal_sampling.h"
#include "core/fit/sampling/curve_points.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/healutil/spline_through_points.h"
#include "core/util/params/periodic.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/projection.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/range_many.h"
#include "kernel/scoped_geom.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;
using Points = std::vector<MX_VECTOR_t>;

constexpr double kWidening = 0.1;
constexpr int kStepsForUnknownLength = 100;
// The chords that measure a curve's length, and the steps of a curve of the least length, in the
// sparse and the dense sampling; a longer curve takes a multiple of those steps.
constexpr int kLengthChords = 10, kDenseLengthChords = 20;
constexpr int kBaseSteps = 30, kDenseBaseSteps = 120;
constexpr int kLongCurveFactor = 10;
constexpr double kAcrossCosine = 0.1;

// Of a tolerance of 1e-5 the spline gets 2e-6 and the chords 2.5e-6, while the step onto the
// surface is given the full value.
constexpr double kSplineToleranceShare = 0.2;
constexpr double kChordToleranceShare = 0.25;
constexpr double kMinBridgeCosine = 0.2;
constexpr int kBridgeSamples = 30;
constexpr double kAnyDistance = -1.0;

bool SamplesDensely(int behaviour) { return IsVersionAtLeast(behaviour, Release(28, 1, 0)); }
bool WidensInterval(int behaviour) { return !IsVersionAtLeast(behaviour, Release(28, 1, 0)); }
bool KeepsSense(int behaviour) { return IsVersionAtLeast(behaviour, Release(31, 1, 0)); }

// Returns whether the interval then covers a whole period.
bool Widen(MX_CURVE_t curve, MX_INTERVAL_t& interval) {
  MX_INTERVAL_t range{};
  bool periodic = false;
  // If the range cannot be read, the interval stays as it was and the curve counts as open.
  if (Curve::AskParam(curve, range, periodic) != MX_ERROR_none) return false;
  WidenParamInterval(range.low, range.high, interval.low, interval.high, kWidening, periodic);
  const double shortfall = (range.high - range.low) - (interval.high - interval.low);
  // Only a periodic curve can close; another one that fills its range still has two ends.
  return periodic && std::abs(shortfall) < kParamResolution;
}

int StepCount(MX_CURVE_t curve, const MX_INTERVAL_t& interval, int behaviour) {
  const bool dense = SamplesDensely(behaviour);
  double length = 0.0;
  if (!CurvePolylineLength(curve, interval, length, dense ? kDenseLengthChords : kLengthChords)) {
    return kStepsForUnknownLength;
  }
  const int base = dense ? kDenseBaseSteps : kBaseSteps;
  // The first limit above the length wins, so the limits must ascend. A densely sampled length of
  // 5e-5 takes factor 4 and 480 steps; from 1e-3 on it is 1200, or 300 when sparse.
  constexpr std::pair<double, int> kFactorBelow[] = {{1e-6, 1}, {1e-5, 2}, {1e-4, 4}, {1e-3, 8}};
  for (const auto& [limit, factor] : kFactorBelow) {
    if (length < limit) return factor * base;
  }
  return kLongCurveFactor * base;
}

// Reverses the fit if it runs against the curve at the parameter. False if it runs across.
bool MatchSense(MX_CURVE_t curve, double param, ScopedSingleGeomTag& fit) {
  MX_VECTOR_t position{}, tangent{}, foot{}, fitTangent{};
  double fitParam = 0.0;
  if (Curve::EvalWithTangent(curve, param, position, tangent) != MX_ERROR_none ||
      Curve::RangeVector(fit.Get(), position, fitParam, foot) != MX_ERROR_none ||
      Curve::EvalTangent(fit.Get(), fitParam, fitTangent) != MX_ERROR_none) {
    return false;
  }
  const double cosine = Dot(fitTangent, tangent);
  if (std::abs(cosine) < kAcrossCosine) return false;
  if (cosine > 0.0) return true;
  // The reversed curve replaces the fit only once it exists, so a failure here leaves the old one
  // in its holder.
  MX_CURVE_t reversed = MX_ENTITY_null;
  if (Curve::MakeReversed(fit.Get(), reversed) != MX_ERROR_none) return false;
  fit.Reset(reversed);
  return true;
}

bool FitOnSurf(MX_SURF_t surf, const Points& samples, const EndDerivatives& ends, double tolerance,
               int behaviour, MX_CURVE_t& spcurve) {
  // The spline goes through the feet on the surface and not the samples themselves, so that it
  // follows the surface before it is turned into an SP-curve.
  Points feet;
  if (Geom::RangeVectorManyPointsWithin(surf, samples, feet, Existing::kClear, kAnyDistance) !=
      MX_ERROR_none)
    return false;
  ScopedSingleGeomTag spline;
  return FitSplineThroughPoints(feet, false, kSplineToleranceShare * tolerance, spline.Out(),
                                behaviour, nullptr, &ends) &&
         Curve::MakeSPCurvesOnSurf(spline.Get(), tolerance, surf, spcurve) == MX_ERROR_none &&
         spcurve != MX_ENTITY_null;
}

// At t, on the parabola through three samples.
MX_VECTOR_t DerivativeThrough(std::span<const MX_VECTOR_t, 3> three, double t) {
  return QuadraticBezierDerivative(QuadraticBezierThroughPoints(three[0], three[1], three[2], 0.0),
                                   t);
}

bool FitWithLeads(MX_SURF_t surf, std::span<const MX_VECTOR_t> points, const CubicBezier* leadIn,
                  const CubicBezier* leadOut, double tolerance, int behaviour, MX_CURVE_t& spcurve,
                  int count) {
  Points samples;
  if (leadIn && !SampleCubicBezier(*leadIn, count, samples, true)) return false;
  // The spline follows the samples in this order, so the lead-in has to come first and the
  // lead-out last.
  samples.insert(samples.end(), points.begin(), points.end());
  if (leadOut && !SampleCubicBezier(*leadOut, count, samples, true)) return false;
  // Taking the first and last three below is undefined for fewer samples.
  if (samples.size() < 3) return false;
  // Taken only now, since the insertions above may move the vector's storage.
  const std::span<const MX_VECTOR_t> all = samples;
  // A lead supplies the derivative at its outer end, at 0 for the lead-in and 1 for the lead-out;
  // without one, the three outermost samples do. Normalising keeps only the direction.
  const EndDerivatives ends{UnitVector(leadIn ? EvalCubicBezierDerivatives(*leadIn, 0.0)
                                              : DerivativeThrough(all.first<3>(), 0.0)),
                            UnitVector(leadOut ? EvalCubicBezierDerivatives(*leadOut, 1.0)
                                               : DerivativeThrough(all.last<3>(), 1.0))};
  return FitOnSurf(surf, samples, ends, tolerance, behaviour, spcurve);
}

}  // namespace

bool ApproximateCurveByBCurve(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double tolerance,
                              MX_CURVE_t& bcurve, int behaviour,
                              std::span<const MX_VECTOR_t> extraPoints) {
  bcurve = MX_ENTITY_null;
  MX_INTERVAL_t sampled = interval;
  // Widen alters the sampled interval, so it must come before the step count, while the interval
  // itself is kept for the sense test. From release 28.1 the interval is sampled as given and the
  // fit is open.
  const bool closed = WidensInterval(behaviour) && Widen(curve, sampled);
  Points samples;
  if (!SampleCurveEvenly(curve, sampled, StepCount(curve, sampled, behaviour), samples)) {
    return false;
  }
  samples.insert(samples.end(), extraPoints.begin(), extraPoints.end());
  ScopedSingleGeomTag fit;
  if (!FitSplineThroughPoints(samples, closed, tolerance, fit.Out(), behaviour)) return false;
  const double middle = 0.5 * (interval.low + interval.high);
  // A fit whose sense cannot be settled is dropped, and bcurve stays null.
  if (KeepsSense(behaviour) && !MatchSense(curve, middle, fit)) return false;
  bcurve = fit.Release();
  return true;
}

bool ApproximateCurveByBCurveOverInterval(MX_CURVE_t curve, double tolerance, MX_CURVE_t& bcurve,
                                          int behaviour, std::span<const MX_VECTOR_t> extraPoints) {
  bcurve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  return Curve::AskInterval(curve, interval) == MX_ERROR_none &&
         ApproximateCurveByBCurve(curve, interval, tolerance, bcurve, behaviour, extraPoints);
}

bool FitSPCurveToSamples(MX_SURF_t surf, const CubicBezier& bezier, double tolerance, int behaviour,
                         MX_CURVE_t& spcurve, int count) {
  spcurve = MX_ENTITY_null;
  // These derivatives keep their length, unlike the unit vectors in FitWithLeads.
  const EndDerivatives ends{EvalCubicBezierDerivatives(bezier, 0.0),
                            EvalCubicBezierDerivatives(bezier, 1.0)};
  Points samples;
  return SampleCubicBezier(bezier, count, samples, false) &&
         FitOnSurf(surf, samples, ends, tolerance, behaviour, spcurve);
}

bool FitSPCurveToBridgedPoints(MX_SURF_t surf, std::span<const MX_VECTOR_t> points,
                               const CubicBezier* leadIn, const CubicBezier* leadOut,
                               double tolerance, int behaviour, MX_CURVE_t& spcurve, int count) {
  spcurve = MX_ENTITY_null;
  // With neither lead the call fails before anything is sampled.
  return (leadIn || leadOut) &&
         FitWithLeads(surf, points, leadIn, leadOut, tolerance, behaviour, spcurve, count);
}

bool SampleSPCurveForFit(MX_CURVE_t curve, MX_SURF_t surf, double tolerance, int behaviour,
                         const MX_INTERVAL_t* interval, const MX_VECTOR_t* startTarget,
                         const MX_VECTOR_t* endTarget, MX_CURVE_t& spcurve) {
  spcurve = MX_ENTITY_null;
  MX_INTERVAL_t range = interval ? *interval : MX_INTERVAL_t{};
  if (!interval && Curve::AskInterval(curve, range) != MX_ERROR_none) return false;

  MX_VECTOR_t end{}, tangent{};
  CubicBezier leadIn{}, leadOut{};
  // A target that is missing, or whose bridge cannot be built, drops only its own lead; the fit
  // goes on with the other and fails if both are gone. This bridge runs from the target to the
  // curve's start and takes the curve's tangent there.
  const bool leadsIn =
      startTarget && Curve::EvalWithTangent(curve, range.low, end, tangent) == MX_ERROR_none &&
      TwoPointTangentConstruction(leadIn, *startTarget, end, nullptr, &tangent, kMinBridgeCosine);
  // Reusing end and tangent is possible because the lead-in has already been built from their
  // former values.
  const bool leadsOut =
      endTarget && Curve::EvalWithTangent(curve, range.high, end, tangent) == MX_ERROR_none &&
      TwoPointTangentConstruction(leadOut, end, *endTarget, &tangent, nullptr, kMinBridgeCosine);

  Points points;
  return SampleCurveChordalPart(curve, range, {kChordToleranceShare * tolerance}, {points}) &&
         FitSPCurveToBridgedPoints(surf, points, leadsIn ? &leadIn : nullptr,
                                   leadsOut ? &leadOut : nullptr, tolerance, behaviour, spcurve,
                                   kBridgeSamples);
}

}  // namespace mendrix
