/*
 * Judges and repairs edges whose curves close on themselves. One check samples a periodic edge
 * curve, measures it against the surfaces of the edge's faces and can give the length of the
 * stretch that the edge leaves out. The repair samples a nominal curve, fits a spline through the
 * samples and attaches it inside a mark, so that a failed swap is rolled back. The reversal test
 * must run with the spline already attached, because it judges the loops as they stand; its answer
 * decides whether the spline is attached again with the opposite sense.
 */
#include "core/bodyheal/closed_edge_curves.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/fit/sampling/chordal_sampling.h"
#include "core/healutil/loops/fin_sampling.h"
#include "core/healutil/loops/loop_classification.h"
#include "core/healutil/loops/loop_sampling.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/healutil/sampling/edge_sampling.h"
#include "core/util/bounds/non_aligned_box.h"
#include "core/util/params/periodic.h"
#include "core/util/polyline/polyline.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/ownership.h"
#include "kernel/geom/range_many.h"
#include "kernel/loop/topology.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/topol/edits.h"
#include "kernel/values/vector.h"

namespace mendrix {

namespace {

constexpr int kEdgeSamples = 200;
constexpr double kUnmeasured = 1000.0;
// A curve is off its faces when its samples lie farther from the nearest surface, on average,
// than this share of the width of their box, and than kLeastOffDistance.
constexpr double kOffShareOfWidth = 0.1;
constexpr double kLeastOffDistance = 1e-6;
constexpr double kLeastMissingGap = 1e-11;

// The chord tolerance of the samples of a nominal curve: this share of the tolerance, within the
// bounds.
constexpr double kChordShare = 0.05;
constexpr double kLeastChord = 5e-8;
constexpr double kLargestChord = 1e-6;
constexpr double kChordLength = 1000.0;
constexpr int kLeastSegments = 4;
// A curve closes on itself when its ends are nearer than this share of its length.
constexpr double kClosureShare = 0.05;
constexpr double kSplineTolerance = 0.1;
constexpr double kSplineAcceptance = 0.5;

constexpr int kFinSamples = 50;

bool RequiresFaceSurfaces(int version) { return IsVersionAtLeast(version, Release(33, 1, 4)); }

}  // namespace

bool PeriodicEdgeCurveOffFaces(MX_EDGE_t edge, bool& offFaces, int version, double* missingLength) {
  offFaces = false;
  MX_CURVE_t curve = MX_ENTITY_null;
  if (ToMXApi::Edge::AskCurve(edge, curve) != MX_ERROR_none) return false;
  if (curve == MX_ENTITY_null) return true;
  bool periodic = false;
  if (ToMXApi::Curve::IsPeriodic(curve, periodic) != MX_ERROR_none) return false;
  if (!periodic) return true;
  std::vector<MX_VECTOR_t> points;
  std::set<int> surfs;
  if (!SampleEdgeCurve(edge, kEdgeSamples - 1, points) ||
      ToMXApi::Edge::AskFaceSurfsSet(edge, surfs) != MX_ERROR_none) {
    return false;
  }
  // Without surfaces the loop below does not run and `nearest` stays at 1000. Versions that get
  // past this line then find the curve off its faces unless its box is 10000 or more wide.
  if (surfs.empty() && RequiresFaceSurfaces(version)) return false;
  double nearest = kUnmeasured;
  for (const MX_SURF_t surf : surfs) {
    double largest = 0.0;
    double mean = kUnmeasured;
    if (ToMXApi::Geom::RangeVectorMany(surf, points, largest, &mean) != MX_ERROR_none) {
      return false;
    }
    // The smallest mean wins, so a curve that follows just one of its faces is not off them.
    nearest = std::min(nearest, mean);
  }
  VHL_NonAlignedBox box;
  if (box.FitWithOption(points, true)) {
    // The extent is half a width, hence the factor 2: a half extent of 0.5 gives a limit of 0.1.
    // Below a width of 1e-5 the floor of 1e-6 takes over. When no box can be fitted, `offFaces`
    // stays false and the call still succeeds.
    offFaces = nearest > std::max(kLeastOffDistance, kOffShareOfWidth * 2.0 * box.halfExtents[1]);
  }
  if (!offFaces || missingLength == nullptr) return true;
  MX_CURVE_t own = MX_ENTITY_null;
  MX_INTERVAL_t edgeInterval{};
  MX_INTERVAL_t curveInterval{};
  bool sense = true;
  if (ToMXApi::Edge::AskGeometryAndSense(edge, own, edgeInterval, sense) != MX_ERROR_none ||
      ToMXApi::Curve::AskInterval(own, curveInterval) != MX_ERROR_none) {
    return false;
  }
  // The part of the period that the edge leaves out, in parameters: a curve over 0 to 10 and an
  // edge from 5 to 12 leave 10 - 7 = 3.
  const double gap =
      (curveInterval.high - curveInterval.low) - (edgeInterval.high - edgeInterval.low);
  if (gap < kLeastMissingGap) {
    *missingLength = 0.0;
    return true;
  }
  double start = edgeInterval.high;
  // The missing stretch begins where the edge ends. In the example the end at 12 wraps to 2, and
  // the stretch runs from 2 to 5, where the edge starts.
  WrapPeriodicParam(curveInterval.low, curveInterval.high, start);
  return CurvePolylineLength(own, {start, start + gap}, *missingLength, kEdgeSamples);
}

// Samples a fin's loop twice, once as it is and once with this edge's fin run backwards, and
// compares how the two wind round the surface. The first fin that calls for a reversal settles the
// answer. The model is only queried.
bool NominalCurveNeedsReversal(MX_EDGE_t edge, double, int version, bool& reverse) {
  reverse = false;
  std::vector<int> fins;
  if (ToMXApi::Edge::AskFinsVector(edge, fins) != MX_ERROR_none) return false;
  for (const MX_FIN_t edgeFin : fins) {
    MX_SURF_t surf = MX_ENTITY_null;
    bool orientation = true;
    double uPeriod = 0.0;
    double vPeriod = 0.0;
    if (ToMXApi::Fin::AskOrientedSurf(edgeFin, surf, orientation) != MX_ERROR_none ||
        ToMXApi::Surf::AskParamRanges(surf, uPeriod, vPeriod) != MX_ERROR_none) {
      return false;
    }
    // A surface that is periodic in neither direction has nothing for a loop to wind round.
    if (uPeriod == 0.0 && vPeriod == 0.0) continue;
    MX_LOOP_t loop = MX_ENTITY_null;
    std::vector<int> siblings;
    if (ToMXApi::Fin::AskLoop(edgeFin, loop) != MX_ERROR_none ||
        ToMXApi::Loop::AskSiblingLoops(loop, siblings) != MX_ERROR_none) {
      return false;
    }
    // Only a loop without siblings is judged. On a tube bounded by two loops each of them rightly
    // winds round, so winding there says nothing about the sense.
    if (!siblings.empty()) continue;
    std::vector<int> loopFins;
    if (ToMXApi::Loop::AskFinsVector(loop, loopFins) != MX_ERROR_none ||
        !ClassifyLoopFins(loopFins)) {
      return false;
    }
    // Each fin's loop is measured on its own surface.
    std::vector<MX_VECTOR_t> asIs;
    std::vector<MX_VECTOR_t> turned;
    for (const MX_FIN_t fin : loopFins) {
      std::vector<MX_VECTOR_t> points;
      // A fin that cannot be sampled is left out of both lists, so they still differ only in the
      // direction of `edgeFin`.
      if (!SampleFinPoints(fin, kFinSamples - 1, points, false)) continue;
      asIs.insert(asIs.end(), points.begin(), points.end());
      if (fin == edgeFin) {
        turned.insert(turned.end(), points.rbegin(), points.rend());
      } else {
        turned.insert(turned.end(), points.begin(), points.end());
      }
    }
    std::vector<MX_UV_t> uvs;
    LoopWindings windingsAsIs;
    LoopWindings windingsTurned;
    if (!LoopSamplesToParamSpace(surf, asIs, uvs, windingsAsIs, version)) return false;
    if (!LoopSamplesToParamSpace(surf, turned, uvs, windingsTurned, version)) return false;
    // Turning the fin must cure the winding. When both readings wind, or neither does, the sense
    // stays.
    if (windingsAsIs.Any() && !windingsTurned.Any()) {
      reverse = true;
      return true;
    }
  }
  return true;
}

bool ReplaceClosedNominalCurveBySpline(MX_EDGE_t edge, int version, double tolerance) {
  MX_CURVE_t nominal = MX_ENTITY_null;
  bool sense = true;
  MX_INTERVAL_t range{};
  bool periodic = false;
  if (ToMXApi::Edge::AskGeometryNominalSense(edge, nominal, nullptr, &sense) != MX_ERROR_none ||
      nominal == MX_ENTITY_null ||
      ToMXApi::Curve::AskParam(nominal, range, periodic) != MX_ERROR_none || periodic) {
    return false;
  }
  std::vector<MX_VECTOR_t> points;
  // A tolerance of 1e-5 gives a chord tolerance of 5e-7; 1e-7 is raised from 5e-9 to 5e-8, and
  // 1e-3 is cut from 5e-5 to 1e-6.
  const ChordLimits limits{
      .tolerance = std::clamp(kChordShare * tolerance, kLeastChord, kLargestChord),
      .maxChord = kChordLength};
  if (!SampleCurveChordal(nominal, range, limits, {.points = points},
                          {.thin = false, .maxSegments = 0, .minSegments = kLeastSegments}) ||
      points.size() < 2) {
    return false;
  }
  // Samples with a total length of 100 may have their ends up to 5 apart.
  if (Distance(points.front(), points.back()) > kClosureShare * PolylineLength(points)) {
    return false;
  }
  std::vector<double> params;
  MX_BCURVE_t spline = MX_ENTITY_null;
  const auto parameterise = [&] {
    if (ToMXApi::Curve::RangeVectorMany(nominal, points, params) != MX_ERROR_none ||
        params.size() != points.size()) {
      return false;
    }
    // The samples start and end at the ends of the interval, where the curve closes and its
    // points therefore have two parameters.
    params.front() = range.low;
    params.back() = range.high;
    return true;
  };
  if (!parameterise() ||
      ToMXApi::Curve::CreateSplineFromPositions(points, params, true, kSplineTolerance * tolerance,
                                                kSplineAcceptance * tolerance,
                                                spline) != MX_ERROR_none ||
      spline == MX_ENTITY_null) {
    return false;
  }
  // The spline is measured again at the samples, against the whole tolerance. Until it is attached
  // it belongs to this function, so each failure from here on has to delete it.
  double largest = 0.0;
  if (ToMXApi::Geom::RangeVectorMany(spline, points, largest) != MX_ERROR_none ||
      largest > tolerance) {
    ToMXApi::Geom::DeleteSingle(spline);
    return false;
  }
  bool attached = false;
  {
    // The old geometry is detached before the spline is known to attach, so a failure in between
    // needs the mark to bring it back.
    ScopedMark mark;
    MX_INTERVAL_t interval{};
    bool reverse = false;
    attached =
        ToMXApi::Topol::DetachGeom(edge, true) == MX_ERROR_none &&
        ToMXApi::Curve::AskInterval(spline, interval) == MX_ERROR_none &&
        ToMXApi::Edge::AttachCurveOverInterval(edge, spline, sense, interval) == MX_ERROR_none;
    // When the test itself fails, the spline keeps its first sense and the replacement still
    // counts as done.
    if (attached && NominalCurveNeedsReversal(edge, tolerance, version, reverse) && reverse) {
      attached =
          ToMXApi::Topol::DetachGeom(edge, false) == MX_ERROR_none &&
          ToMXApi::Edge::AttachCurveOverInterval(edge, spline, !sense, interval) == MX_ERROR_none;
    }
    if (!attached) mark.RollBack();
  }
  // The spline was made before the mark, so the rollback does not remove it.
  if (!attached) ToMXApi::Geom::DeleteSingle(spline);
  return attached;
}

}  // namespace mendrix
