/*
 * Lowers the precision of edges whose curves lie closer together than it allows for, and where
 * that is not enough gives a two-fin edge one nominal curve fitted midway between its fin curves.
 * ResetEdgePrecision first lowers by measured deviation, then rebuilds if the remainder exceeds
 * the caller's gap limit or a fin curve stops short of a vertex. A rebuild samples, fits, orients
 * and extends the curve, puts it in place of the fin curves and lowers again.
 * TryLowerEdgePrecision is a separate route: the kernel resets the edge, and the result is kept
 * only if the curve has hardly moved.
 */
#include "core/healutil/precision/edge_precision_lowering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include <vormel/bspline.h>
#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/fit/curve_deviation.h"
#include "core/fit/sampling/chordal_sampling.h"
#include "core/healutil/precision/edge_precision.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/spline_through_points.h"
#include "core/kw/geom.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/geometry.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/ownership.h"
#include "kernel/geom/range_many.h"
#include "kernel/scoped_geom.h"
#include "kernel/topol/edits.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {

namespace {

using namespace ToMXApi;
using Points = std::vector<MX_VECTOR_t>;
using Positions = std::array<MX_VECTOR_t, 2>;

// The caller's version picks the behaviour, so moving one of these limits changes results for
// callers that ask for an older release. TestsFinEnds and ChecksFacesAfterRebuild are asked only
// on the legacy path; LowerOrRebuild tests the fin ends whatever the version.
bool KeepsOlderFloor(int version) { return !IsVersionAtLeast(version, Release(28, 0, 0)); }
bool ResetsUnderOneMark(int version) { return IsVersionAtLeast(version, Release(35, 1, 5)); }
bool TestsFinEnds(int version) { return IsVersionAtLeast(version, Release(29, 0, 0)); }
bool ExtendsToVertices(int version) { return IsVersionAtLeast(version, Release(29, 0, 0)); }
bool ChecksFacesAfterRebuild(int version) { return IsVersionAtLeast(version, Release(30, 0, 0)); }

constexpr double kDeviationFloor = 5e-8, kOlderDeviationFloor = 1e-7;
constexpr int kDeviationSamples = 2;
// A nominal curve is fitted with a step of this share of the precision.
constexpr double kStepShare = 0.25;
// With a precision of 1e-5 the step is 2.5e-6 and the sample tolerance 2.5e-7. With 1e-6 the share
// would give 2.5e-8, which is raised to 1e-7.
constexpr double kSampleShareOfStep = 0.1, kLeastSampleTolerance = 1e-7,
                 kLargestSampleTolerance = 1e-5;
// A midpoint lies half the gap from either curve; the share is that half with a tenth added.
constexpr double kFitShareOfGap = 0.55, kLeastFitTolerance = 2e-8;
// A fit less aligned with the first fin curve than this cosine runs across it.
constexpr double kLeastAlignment = 0.1;
// Ends that miss a vertex by more than this are extended.
constexpr double kLeastExtension = 5e-8;
constexpr int kComparisonSamples = 15;

// Whether the fin curve, with its ends and tangents, starts short of `start` or ends short of
// `end` by more than the gap limit.
bool FinMissesVertex(MX_FIN_t fin, const MX_VECTOR_t& start, const MX_VECTOR_t& end,
                     double gapLimit) {
  Positions ends{}, tangents{};
  if (Fin::EvalTangents(fin, ends, tangents) != MX_ERROR_none) return false;
  // Only the part of the miss along the tangent counts. With a limit of 1e-6, a fin curve that
  // begins 3e-6 beyond its vertex misses it, while one that is 3e-6 off sideways gives a product
  // of 0 and does not.
  return Dot(ends[0] - start, tangents[0]) > gapLimit || Dot(end - ends[1], tangents[1]) > gapLimit;
}

bool NeedsNominalCurve(MX_FIN_t positive, MX_FIN_t negative, const Positions& vertices,
                       double precision, double gapLimit, bool testFinEnds) {
  if (precision > std::max(gapLimit, kLinearResolution)) return true;
  // The negative fin runs against the edge, so it starts at the second vertex and ends at the
  // first.
  return testFinEnds && (FinMissesVertex(positive, vertices[0], vertices[1], gapLimit) ||
                         FinMissesVertex(negative, vertices[1], vertices[0], gapLimit));
}

// Puts the curve in place of the fin curves, and lowers the precision again.
bool ReplaceFinCurvesByNominal(MX_EDGE_t edge, MX_CURVE_t curve, MX_FIN_t positive,
                               MX_FIN_t negative, double precision, int version) {
  // The order matters: the nominal curve is attached before the fin curves are deleted, and the
  // old precision is set again so that the lowering has a value to come down from. A failure on
  // the way leaves the edge half changed, so callers run this under a mark and roll back.
  return Edge::AttachCurveNominal(edge, curve, /*switchState=*/true) == MX_ERROR_none &&
         Topol::DetachGeom(positive, /*deleteDetached=*/true) == MX_ERROR_none &&
         Topol::DetachGeom(negative, /*deleteDetached=*/true) == MX_ERROR_none &&
         Edge::SetPrecision(edge, precision) == MX_ERROR_none &&
         SetEdgePrecisionByDeviation(edge, version);
}

bool FacesStayClean(MX_EDGE_t edge) {
  bool crossing = false;
  // A query that fails counts as a fault, so a rebuild that cannot be checked is not kept.
  return Edge::HasFaceWithFault13804(edge, crossing) == MX_ERROR_none && !crossing;
}

// The work under the mark of ResetEdgePrecision.
bool LowerOrRebuild(MX_EDGE_t edge, int version, double gapLimit, bool& changed, bool& lowered) {
  // The result is ignored on purpose of the flow below: even if nothing could be lowered, the
  // precision read next decides whether a rebuild is needed.
  SetEdgePrecisionByDeviation(edge, version, &lowered);
  double precision = 0.0;
  if (Edge::AskPrecision(edge, precision) != MX_ERROR_none) return false;
  if (precision > kExactPrecision) {
    Positions vertices{};
    bool noVertices = false;
    if (Edge::AskVertexPositions(edge, vertices, noVertices) != MX_ERROR_none) return false;
    MX_FIN_t positive = MX_ENTITY_null, negative = MX_ENTITY_null;
    if (Edge::AskTwoFinsSenses(edge, positive, negative) != MX_ERROR_none) {
      bool oneFin = false;
      if (Edge::IsType3701(edge, oneFin) != MX_ERROR_none) return false;
      if (oneFin && Edge::ResetPrecisionGuarded(edge, /*requireReset=*/false) != MX_ERROR_none)
        return false;
      changed = true;
    } else if (NeedsNominalCurve(positive, negative, vertices, precision, gapLimit, true)) {
      MX_CURVE_t curve = MX_ENTITY_null;
      if (!BuildNominalEdgeCurve(edge, curve, version) ||
          !ReplaceFinCurvesByNominal(edge, curve, positive, negative, precision, version))
        return false;
      lowered = true;
    }
  }
  // The faces are checked only after a lowering or a rebuild; a kernel reset of a one-fin edge
  // alone does not lead to this check.
  return !lowered || FacesStayClean(edge);
}

// The gap along the tangent by which the curve's end falls short of the position.
double ShortfallAt(MX_CURVE_t curve, const MX_VECTOR_t& position, double sign) {
  double param = 0.0;
  MX_VECTOR_t closest{}, tangent{};
  if (Curve::RangeVector(curve, position, param, closest) != MX_ERROR_none ||
      Curve::EvalTangent(curve, param, tangent) != MX_ERROR_none)
    return 0.0;
  // The sign makes a miss positive at either end. A start vertex 3e-7 behind the curve gives a
  // product of -3e-7, which -1 turns into 3e-7; a vertex beside or within the curve gives 0 or
  // less and needs no extension.
  return std::max(0.0, sign * Dot(position - closest, tangent));
}

// The curve must already run from the first vertex to the second, or the shortfalls would be taken
// with the wrong sign. An extension that fails or leaves faults is rolled back, and the curve
// stays usable at its old length.
void ExtendToVertices(MX_CURVE_t curve, const Positions& vertices) {
  const double atStart = ShortfallAt(curve, vertices[0], -1.0);
  const double atEnd = ShortfallAt(curve, vertices[1], 1.0);
  if (atStart <= kLeastExtension && atEnd <= kLeastExtension) return;
  ScopedMark mark;
  int faults = 0;
  if (Common::ExtendBCurve(curve, atStart, atEnd, /*smooth=*/false, MX_BCURVE_EXTEND_by_length) !=
          MX_ERROR_none ||
      Geom::Check(curve, faults, kGeomCheckFaultLimit) != MX_ERROR_none || faults > 0)
    mark.RollBack();
}

// Replaces the curve by its reversed copy; 0 when there is none.
void Reverse(MX_CURVE_t& curve) {
  MX_CURVE_t reversed = MX_ENTITY_null;
  const int code = Curve::MakeReversed(curve, reversed);
  // The old curve is deleted whether or not the reversal worked, so a caller must test for null
  // afterwards and must not keep the old tag.
  Geom::DeleteSingle(std::exchange(curve, code == MX_ERROR_none ? reversed : MX_ENTITY_null));
}

bool SampleByChords(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double tolerance,
                    Points& points) {
  return SampleCurveChordalPart(curve, interval, {.tolerance = tolerance, .maxChord = kModelSize},
                                {.points = points});
}

Points MidpointsTo(const Points& samples, const Points& closest) {
  Points midpoints;
  // Both lists must be equally long; RefitCurveBetweenFinCurves compares their sizes before it
  // calls this.
  for (std::size_t i = 0; i < samples.size(); ++i)
    midpoints.push_back(Midpoint(samples[i], closest[i]));
  return midpoints;
}

// The old curve of the edge that a reset replaces, with the stretch that the edge used.
bool CopyOldCurve(MX_EDGE_t edge, MX_CURVE_t& copy, MX_INTERVAL_t& interval) {
  MX_CURVE_t curve = MX_ENTITY_null;
  bool sense = true;
  if (Edge::AskGeometryNominal(edge, curve, interval, sense) != MX_ERROR_none) return false;
  if (curve == MX_ENTITY_null && (Edge::AskOrientedCurve(edge, curve) != MX_ERROR_none ||
                                  Edge::FindInterval(edge, interval) != MX_ERROR_none))
    return false;
  // A copy is needed because the reset may replace the edge's own curve. The caller owns the copy
  // and has to delete it.
  return curve != MX_ENTITY_null && Common::CopyEntity(curve, copy) == MX_ERROR_none;
}

bool MovedBeyond(MX_EDGE_t edge, MX_CURVE_t old, const MX_INTERVAL_t& oldInterval,
                 double tolerance) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  if (Edge::AskCurve(edge, curve) != MX_ERROR_none || curve == MX_ENTITY_null ||
      Edge::FindInterval(edge, interval) != MX_ERROR_none)
    return true;
  // Measured both ways, since samples of one curve can all lie on the other while the other still
  // strays elsewhere. A new curve that cannot be read counts as moved.
  return MaxDeviationFromGeom(old, oldInterval, curve, kComparisonSamples, false, 0) > tolerance ||
         MaxDeviationFromGeom(curve, interval, old, kComparisonSamples, false, 0) > tolerance;
}

}  // namespace

bool SetEdgePrecisionByDeviation(MX_EDGE_t edge, int version, bool* changed) {
  if (changed) *changed = false;
  const double floor = KeepsOlderFloor(version) ? kOlderDeviationFloor : kDeviationFloor;
  double precision = 0.0;
  if (Edge::AskPrecision(edge, precision) != MX_ERROR_none) return false;
  if (precision <= kExactPrecision) return true;
  std::vector<MX_CURVE_t> curves;
  std::vector<MX_INTERVAL_t> intervals;
  if (CollectEdgeCurves(edge, /*withNominal=*/true, curves, intervals) != MX_ERROR_none ||
      curves.empty())
    return false;
  double deviation = floor;
  if (curves.size() > 1) {
    double largest = floor;
    // Each curve is taken off the end and measured against those still in the list, so every pair
    // is met once.
    while (curves.size() > 1) {
      const MX_CURVE_t last = curves.back();
      const MX_INTERVAL_t interval = intervals.back();
      curves.pop_back();
      intervals.pop_back();
      largest = std::max(
          largest, MaxDeviationFromOtherGeoms(last, interval, curves, kDeviationSamples, true));
    }
    deviation = kPrecisionMargin * largest;
  }
  // This also ends the work when the deviation is larger than the precision, so the precision is
  // never raised here. For example, 1e-5 with a largest deviation of 2e-6 comes down to 2.2e-6,
  // but 1e-6 would stay.
  if (precision - deviation < kLinearResolution) return true;
  if (Edge::SetPrecision(edge, deviation) != MX_ERROR_none) return false;
  if (changed) *changed = true;
  return true;
}

bool ResetEdgePrecision(MX_EDGE_t edge, int version, double gapLimit, bool* changed) {
  if (changed) *changed = false;
  if (!ResetsUnderOneMark(version)) return ResetEdgePrecisionLegacy(edge, version, gapLimit);
  ScopedMark mark;
  bool reset = false, lowered = false;
  const bool succeeded = LowerOrRebuild(edge, version, gapLimit, reset, lowered);
  if (!succeeded) mark.RollBack();
  // After a rollback nothing has changed, whatever the two flags say.
  if (changed) *changed = succeeded && (reset || lowered);
  return succeeded;
}

// The first lowering happens outside the mark, so it stays in place even when the later rebuild
// fails and false is returned.
bool ResetEdgePrecisionLegacy(MX_EDGE_t edge, int version, double gapLimit) {
  SetEdgePrecisionByDeviation(edge, version);
  double precision = 0.0;
  if (Edge::AskPrecision(edge, precision) != MX_ERROR_none) return false;
  if (precision <= kExactPrecision) return true;
  Positions vertices{};
  bool noVertices = false;
  if (Edge::AskVertexPositions(edge, vertices, noVertices) != MX_ERROR_none) return false;
  MX_FIN_t positive = MX_ENTITY_null, negative = MX_ENTITY_null;
  if (Edge::AskTwoFinsSenses(edge, positive, negative) != MX_ERROR_none) {
    bool oneFin = false;
    if (Edge::IsType3701(edge, oneFin) != MX_ERROR_none) return false;
    return !oneFin || Edge::ResetPrecisionGuarded(edge, /*requireReset=*/false) == MX_ERROR_none;
  }
  if (!NeedsNominalCurve(positive, negative, vertices, precision, gapLimit, TestsFinEnds(version)))
    return true;
  MX_CURVE_t curve = MX_ENTITY_null;
  if (!BuildNominalEdgeCurve(edge, curve, version)) return false;
  ScopedMark mark;
  if (ReplaceFinCurvesByNominal(edge, curve, positive, negative, precision, version) &&
      (!ChecksFacesAfterRebuild(version) || FacesStayClean(edge)))
    return true;
  // The curve was made before the mark and survives the rollback. It is deleted only afterwards,
  // when the edge no longer refers to it.
  mark.RollBack();
  Geom::DeleteSingle(curve);
  return false;
}

// On success the caller owns the curve until it is attached. An exact edge is refused, as the
// fitting step is a share of its precision.
bool BuildNominalEdgeCurve(MX_EDGE_t edge, MX_CURVE_t& curve, int version) {
  curve = MX_ENTITY_null;
  Positions vertices{};
  bool noVertex = false, twoVertices = true;
  double precision = 0.0;
  MX_FIN_t firstFin = MX_ENTITY_null, secondFin = MX_ENTITY_null;
  MX_CURVE_t first = MX_ENTITY_null, second = MX_ENTITY_null;
  MX_INTERVAL_t firstInterval{}, secondInterval{};
  bool firstSense = true, secondSense = true;
  if (Edge::AskVertexPositions(edge, vertices, noVertex) != MX_ERROR_none ||
      Edge::AskPrecision(edge, precision) != MX_ERROR_none || precision <= kExactPrecision ||
      Edge::AskTwoFinsSenses(edge, firstFin, secondFin) != MX_ERROR_none ||
      Fin::AskOrientedGeometry(firstFin, first, firstInterval, firstSense) != MX_ERROR_none ||
      Fin::AskOrientedGeometry(secondFin, second, secondInterval, secondSense) != MX_ERROR_none ||
      Edge::IsFinsType3650(edge, twoVertices) != MX_ERROR_none)
    return false;
  bool reverse = false;
  // The fit follows the direction of `first`, which must be that of the edge. If both curves run
  // against their fins, the second one runs along the edge and takes the lead. If only the first
  // does, neither runs along it, so the fit is reversed afterwards.
  if (!firstSense && !secondSense) {
    std::swap(first, second);
    std::swap(firstInterval, secondInterval);
  } else if (!firstSense) {
    reverse = true;
  }
  double deviation = 0.0;
  if (RefitCurveBetweenFinCurves(first, firstInterval, second, secondInterval, !twoVertices,
                                 kStepShare * precision, curve, deviation, version) &&
      reverse)
    Reverse(curve);
  if (curve != MX_ENTITY_null && !noVertex && ExtendsToVertices(version))
    ExtendToVertices(curve, vertices);
  return curve != MX_ENTITY_null;
}

bool RefitCurveBetweenFinCurves(MX_CURVE_t first, const MX_INTERVAL_t& firstInterval,
                                MX_CURVE_t second, const MX_INTERVAL_t& secondInterval, bool closed,
                                double step, MX_CURVE_t& curve, double& deviation, int version) {
  curve = MX_ENTITY_null;
  deviation = 0.0;
  const double sampling =
      std::clamp(kSampleShareOfStep * step, kLeastSampleTolerance, kLargestSampleTolerance);
  Points onFirst, onSecond, nearestOnSecond, nearestOnFirst;
  double fromFirst = 0.0, fromSecond = 0.0;
  if (!SampleByChords(first, firstInterval, sampling, onFirst) ||
      !SampleByChords(second, secondInterval, sampling, onSecond) ||
      Geom::RangeVectorManyPoints(second, onFirst, nearestOnSecond, fromFirst) != MX_ERROR_none ||
      Geom::RangeVectorManyPoints(first, onSecond, nearestOnFirst, fromSecond) != MX_ERROR_none ||
      nearestOnSecond.size() != onFirst.size() || nearestOnFirst.size() != onSecond.size())
    return false;
  const double halfGap = kFitShareOfGap * std::max(fromFirst, fromSecond);
  // With a gap of 8e-6 and a step of 2.5e-6 the tolerance is 4.4e-6; with a gap of 1e-6 the step
  // is the larger and is used.
  const double tolerance =
      std::max(halfGap >= kLeastFitTolerance ? halfGap : kLeastFitTolerance, step);
  Points midpoints = MidpointsTo(onFirst, nearestOnSecond);
  const Points others = MidpointsTo(onSecond, nearestOnFirst);
  // Midpoints from both sides are used, so that detail sampled on only one of the curves still
  // shapes the fit.
  midpoints.insert(midpoints.end(), others.begin(), others.end());
  ScopedSingleGeomTag fit;
  if (!FitSplineThroughPoints(midpoints, closed, tolerance, fit.Out(), version, &deviation))
    return false;

  const double middle = 0.5 * (firstInterval.low + firstInterval.high);
  MX_VECTOR_t position{}, tangent{}, closest{}, fitted{};
  double param = 0.0;
  if (Curve::EvalWithTangent(first, middle, position, tangent) != MX_ERROR_none ||
      Curve::RangeVector(fit.Get(), position, param, closest) != MX_ERROR_none ||
      Curve::EvalTangent(fit.Get(), param, fitted) != MX_ERROR_none)
    return false;
  const double alignment = Dot(tangent, fitted);
  // A fit nearly square to the first curve at its middle has no reliable direction and is dropped.
  // A clearly negative product only means that it runs backwards, which the reversal below cures.
  if (std::abs(alignment) < kLeastAlignment) return false;
  curve = fit.Release();
  if (alignment < 0) Reverse(curve);
  return curve != MX_ENTITY_null;
}

// True means that the kernel's reset was kept. False does not mean an untouched edge, since the
// optimisation at the end may still have altered its precision.
bool TryLowerEdgePrecision(MX_EDGE_t edge, double threshold, double tolerance) {
  double precision = kExactPrecision;
  if (Edge::AskPrecision(edge, precision) != MX_ERROR_none || precision <= threshold) return false;
  MX_CURVE_t old = MX_ENTITY_null;
  MX_INTERVAL_t oldInterval{};
  if (!CopyOldCurve(edge, old, oldInterval)) return false;
  ScopedMark mark;
  bool lowered = Edge::ResetPrecisionGuarded(edge, /*requireReset=*/false) == MX_ERROR_none;
  if (lowered && MovedBeyond(edge, old, oldInterval, tolerance)) {
    mark.RollBack();
    lowered = false;
  }
  // The copy was made before the mark, so a rollback does not remove it, and the comparison needs
  // it until here.
  Geom::DeleteWithOwners(old);
  if (!lowered) Edge::OptimisePrecisionByVersion(edge, tolerance, /*force=*/false);
  return lowered;
}

}  // namespace mendrix
