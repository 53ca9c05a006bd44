// A line, circle or ellipse in place of a curve, checked against the test points of the edges that
// use it, or against samples of it, and running the same way.

#include <array>
#include <span>
#include <vector>

#include <vormel/analytic.h>
#include <vormel/errors.h>

#include "api/version.h"
#include "core/healutil/queries/geom_queries.h"
#include "core/healutil/replacement/curve_spline_conversion.h"
#include "core/inspect/fidelity_operation.h"
#include "core/simplify/geom_simplifier.h"
#include "kernel/common/analytic.h"
#include "kernel/common/entity.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/curve/users.h"
#include "kernel/geom/range.h"
#include "kernel/scoped_geom.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr int kPlainSamples = 10;
// This count also sizes the sample array in SimplifyCurveToAnalytic, so it must not fall below
// kPlainSamples.
constexpr int kLeastSquaresSamples = 20;
constexpr int kCheckSamples = 12;
constexpr int kSenseSamples = 20;
constexpr double kClearTangent = 0.1;

bool SamplesMoreForLeastSquares(int version) {
  return IsVersionAtLeast(version, Release(35, 1, 6));
}
bool BoundsRelaxedLinesByTolerance(int version) {
  return IsVersionAtLeast(version, Release(35, 1, 6));
}
bool LeastSquaresNoLongerWidensLines(int version) {
  return IsVersionAtLeast(version, Release(36, 1, 0));
}
bool KeepsTheCurvesSense(int version) { return IsVersionAtLeast(version, Release(30, 1, 2)); }
bool JudgesSenseByMajority(int version) { return IsVersionAtLeast(version, Release(36, 1, 0)); }
// True only for releases from 13.0 up to, but not including, 13.1.
bool RefusesPlaneCurvesAtResolution(int version) {
  return IsVersionAtLeast(version, Release(13, 0, 0)) &&
         !IsVersionAtLeast(version, Release(13, 1, 0));
}

// Whether the second line attempt is bounded by the tolerance rather than the session precision.
bool SecondLineUsesTolerance(int version, bool relaxedLine, bool leastSquares) {
  // Before 35.1.6 least squares alone decides. From then on a relaxed line always gets the
  // tolerance, and least squares gets it only until 36.1. So least squares without a relaxed line
  // means tolerance in 35.1.6 and precision in 36.1.
  if (!BoundsRelaxedLinesByTolerance(version)) return leastSquares;
  if (relaxedLine) return true;
  return !LeastSquaresNoLongerWidensLines(version) && leastSquares;
}

// A distance that cannot be measured counts as within, so a failed kernel call does not reject a
// fit; `measured` tells the two cases apart.
bool WithinOfCurve(MX_CURVE_t curve, const MX_VECTOR_t& point, double tolerance, bool& measured) {
  MX_RANGE_record_t nearest{};
  measured = ToMXApi::Geom::RangeVector(curve, point, nearest) == MX_ERROR_none;
  return !measured || nearest.distance <= tolerance;
}

// The old curve's edges' test points, where all of them have some; else samples of the old curve.
bool TestPointsWithin(MX_CURVE_t curve, MX_CURVE_t simpler, double tolerance, bool& needSamples) {
  std::vector<int> edges;
  // With no edges to ask, true means only that nothing spoke against the fit. The caller has to
  // look at needSamples and sample the curve before it accepts.
  if (ToMXApi::Curve::AskEdgesVector(curve, edges) != MX_ERROR_none || edges.empty()) {
    needSamples = true;
    return true;
  }
  for (const MX_EDGE_t edge : edges) {
    std::vector<MX_VECTOR_t> points;
    if (AskFirstFidelityTestPoints(edge, points) != MND_ERROR_no_errors || points.empty()) {
      // An edge without test points asks for samples, but the other edges are still tested, since
      // one of their points can reject the fit at once.
      needSamples = true;
      continue;
    }
    for (const MX_VECTOR_t& p : points) {
      double distance = 0.0;
      // One failed measurement drops the rest of this edge's points, and the samples taken later
      // stand in for them.
      if (ToMXApi::Geom::RangeVectorWithin(simpler, p, tolerance, distance) != MX_ERROR_none) {
        needSamples = true;
        break;
      }
      if (distance > tolerance) return false;
    }
  }
  return true;
}

bool Coincide(MX_CURVE_t curve, MX_CURVE_t simpler, bool twoDim, int version) {
  MX_CURVE_t inSpace = curve;
  ScopedGeomTag lifted;
  if (twoDim) {
    if (RefusesPlaneCurvesAtResolution(version)) return false;
    if (!LiftBCurveTo3D(curve, lifted.Out())) return false;
    // The lift can succeed without making a curve, and then the original is compared. `lifted` is
    // declared outside this block because its curve must last until the comparison is done.
    if (lifted.Get() != MX_ENTITY_null) inSpace = lifted.Get();
  }
  bool coincident = false;
  return ToMXApi::Geom::IsCoincident(inSpace, simpler, coincident) == MX_ERROR_none && coincident;
}

// Samples at even steps over the interval, one for each place in `samples`.
bool SampleEvenly(MX_CURVE_t curve, const MX_INTERVAL_t& interval, std::span<MX_VECTOR_t> samples) {
  // Both ends are sampled, so n samples make n - 1 steps: 10 samples over 0 to 1 are 1/9 apart. At
  // least two samples are needed, or the division is by zero.
  const double step = (interval.high - interval.low) / (samples.size() - 1.0);
  double t = interval.low;
  for (MX_VECTOR_t& sample : samples) {
    if (ToMXApi::Curve::Eval(curve, t, sample) != MX_ERROR_none) return false;
    t += step;
  }
  return true;
}

struct CurveFitChoice {
  int kindMask;
  bool preferToleranceLine;  // try the line within the tolerance before the one within precision
  bool relaxedLine;
  bool leastSquares;
  bool twoDim;
};

// Makes the first of a line, a circle and an ellipse in the mask that fits the samples. False if
// none fits, or if the kernel refuses to make the one that does.
bool FitFirstCurveKind(const VHL_GeomSimplifier& simplifier, std::span<const MX_VECTOR_t> samples,
                       const CurveFitChoice& choice, ScopedGeomTag& made) {
  const int n = static_cast<int>(samples.size());
  if (choice.kindMask & kLineKind) {
    // The first attempt is bounded by the tolerance and is made only when asked for, or for a 2D
    // curve with relaxed lines. If it is skipped or fails, the second attempt takes its bound from
    // the release.
    MX_VECTOR_t point{}, direction{};
    bool line = (choice.preferToleranceLine || (choice.twoDim && choice.relaxedLine)) &&
                simplifier.FitLineThroughPoints(n, samples.data(), point, direction, false,
                                                choice.leastSquares);
    if (!line) {
      const bool byPrecision =
          !SecondLineUsesTolerance(simplifier.version, choice.relaxedLine, choice.leastSquares);
      line = simplifier.FitLineThroughPoints(n, samples.data(), point, direction, byPrecision,
                                             choice.leastSquares);
    }
    if (line) return ToMXApi::Common::CreateLine(point, direction, made.Out()) == MX_ERROR_none;
  }
  if (choice.kindMask & kCircleKind) {
    MX_VECTOR_t centre{}, reference{}, normal{};
    if (simplifier.FitCircleToPoints(n, samples.data(), centre, reference, normal,
                                     choice.leastSquares)) {
      // The reference vector carries two values, its direction and the radius as its length: (0,
      // 0, 5) gives the direction (0, 0, 1) and radius 5.
      return ToMXApi::Common::CreateCircle(centre, normal, UnitVector(reference), Length(reference),
                                           made.Out()) == MX_ERROR_none;
    }
  }
  if (choice.kindMask & kEllipseKind) {
    MX_VECTOR_t centre{}, major{}, normal{};
    double ratio = 0.0;
    if (simplifier.FitEllipseToPoints(n, samples.data(), centre, major, normal, ratio)) {
      // The major vector's length is the first radius, and the ratio scales it to the second:
      // length 4 and ratio 0.5 give radii 4 and 2.
      const MX_ELLIPSE_form_t form{
          .placement = {.location = centre, .axis = normal, .ref_direction = UnitVector(major)},
          .first_radius = Length(major),
          .second_radius = Length(major) * ratio};
      return ToMXApi::Common::CreateEllipse(form, made.Out()) == MX_ERROR_none;
    }
  }
  return false;
}

// Whether the fit runs the curve's way: by a vote along the curve from the release that judges
// so, before that by the tangents where the fit passes the first sample and at the curve's start.
// False if that cannot be told.
bool RunsSameWay(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_CURVE_t fit,
                 const MX_VECTOR_t& firstSample, int version, bool& sameWay) {
  if (JudgesSenseByMajority(version)) {
    return CurvesRunSameWay(curve, interval, fit, sameWay, kSenseSamples);
  }
  double param = 0.0;
  MX_VECTOR_t closest{}, newTangent{}, oldTangent{};
  if (ToMXApi::Curve::RangeVector(fit, firstSample, param, closest) != MX_ERROR_none ||
      ToMXApi::Curve::EvalTangent(fit, param, newTangent) != MX_ERROR_none ||
      ToMXApi::Curve::EvalTangent(curve, interval.low, oldTangent) != MX_ERROR_none) {
    return false;
  }
  // Tangents close to perpendicular do not settle the direction: 0.05 gives false, while -0.8
  // gives true with sameWay false. The caller rejects the fit in the first case and reverses it in
  // the second.
  const double d = Dot(newTangent, oldTangent);
  if (d > -kClearTangent && d < kClearTangent) return false;
  sameWay = d > kClearTangent;
  return true;
}

}  // namespace

// The edges' test points come first, and samples of the old curve are added when an edge had none
// or could not be measured. Since the step divides by samples - 1, `samples` must be at least 2.
bool CheckCurveAgainstEdges(MX_CURVE_t curve, MX_CURVE_t simpler, double tolerance, bool twoDim,
                            int samples, int version) {
  MX_INTERVAL_t interval{};
  if (ToMXApi::Curve::AskInterval(curve, interval) != MX_ERROR_none) return false;
  bool needSamples = false;
  if (!TestPointsWithin(curve, simpler, tolerance, needSamples)) return false;
  if (needSamples) {
    const double step = (interval.high - interval.low) / (samples - 1);
    for (int i = 0; i < samples; ++i) {
      MX_VECTOR_t p{};
      // A parameter that cannot be evaluated is passed over and does not count against the fit.
      if (ToMXApi::Curve::Eval(curve, interval.low + i * step, p) != MX_ERROR_none) continue;
      bool measured = false;
      if (!WithinOfCurve(simpler, p, tolerance, measured)) return false;
    }
  }
  // The kernel's coincidence test is an extra demand made only when the tolerance equals the
  // linear resolution exactly; at any other value the distances alone decide.
  if (tolerance == kLinearResolution) return Coincide(curve, simpler, twoDim, version);
  return true;
}

// Samples the curve, makes the first kind that fits, checks it against the edges, and then turns
// it to run the curve's way. A failure before a fit is made leaves `result` untouched, while a
// later rejection sets it to null, so callers should set it to null beforehand and go by the
// return value.
bool VHL_GeomSimplifier::SimplifyCurveToAnalytic(MX_CURVE_t curve, MX_CURVE_t& result, int kindMask,
                                                 bool preferToleranceLine, bool relaxedLine,
                                                 bool leastSquares) {
  MX_INTERVAL_t interval{};
  if (ToMXApi::Curve::AskInterval(curve, interval) != MX_ERROR_none) return false;
  bool twoDim = false;
  // If the query fails, the curve is treated as one in space.
  if (ToMXApi::Curve::IsTwoDimBCurve(curve, twoDim) != MX_ERROR_none) twoDim = false;
  const int n =
      leastSquares && SamplesMoreForLeastSquares(version) ? kLeastSquaresSamples : kPlainSamples;
  std::array<MX_VECTOR_t, kLeastSquaresSamples> samples{};
  if (!SampleEvenly(curve, interval, std::span(samples.data(), n))) return false;

  ScopedGeomTag made;
  const CurveFitChoice choice{.kindMask = kindMask,
                              .preferToleranceLine = preferToleranceLine,
                              .relaxedLine = relaxedLine,
                              .leastSquares = leastSquares,
                              .twoDim = twoDim};
  if (!FitFirstCurveKind(*this, std::span(samples.data(), n), choice, made)) return false;

  // Every rejection from here on goes through this, so that the curve already made is dropped and
  // `result` does not keep a stale tag.
  const auto reject = [&] {
    made.Reset();
    result = MX_ENTITY_null;
    return false;
  };
  if (!CheckCurveAgainstEdges(curve, made.Get(), tolerance, twoDim, kCheckSamples, version)) {
    return reject();
  }
  if (KeepsTheCurvesSense(version)) {
    bool sameWay = true;
    // samples[0] was taken at interval.low, the same place where the older tangent test evaluates
    // the old curve, so the two tangents compared belong together.
    if (!RunsSameWay(curve, interval, made.Get(), samples[0], version, sameWay)) return reject();
    if (!sameWay) {
      // The tag leaves its holder for the reversal and is put back on both paths, so that reject
      // still has a curve to drop after a failure.
      MX_CURVE_t reversed = made.Release();
      if (ToMXApi::Curve::ReverseInPlace(reversed) != MX_ERROR_none) {
        made.Reset(reversed);
        return reject();
      }
      made.Reset(reversed);
    }
  }
  // Releasing the tag keeps the holder from dropping the curve on return; from here the caller has
  // to use it or delete it.
  result = made.Release();
  return true;
}

}  // namespace mendrix
