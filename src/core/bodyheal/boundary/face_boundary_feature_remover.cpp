// The boundary passes over the loops of a sheet body: gaps, small loops, runs of short fins,
// small edges, spikes and hairpins.
#include "core/bodyheal/boundary/face_boundary_feature_remover.h"

#include <cmath>

#include <vormel/deletion.h>

#include "api/scoped_mark.h"
#include "core/bodyheal/features/loop_feature_remover.h"
#include "core/bodyheal/features/loop_walker.h"
#include "core/fit/curve_deviation.h"
#include "core/healutil/precision/edge_vertex_repair.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/inspect/unfixed_faults.h"
#include "kernel/body/topology.h"
#include "kernel/common/entity.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/projection.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/deviation.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/imprint.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/checks.h"
#include "kernel/face/queries.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/glue.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/range.h"
#include "kernel/loop/edits.h"
#include "kernel/loop/topology.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

// A curve whose smallest radius is above this has no hairpin tip.
constexpr double kHairpinMaxRadius = 1e-6;
// How far the tip may lie from the middle of the two passes, as a share of the parameter interval.
constexpr double kHairpinCentreShare = 0.05;
constexpr double kExactFitTolerance = 1e-8;
constexpr int kDeviationSamples = 10;
constexpr double kFinCurveTolerance = 1e-4;

}  // namespace

FaceBoundaryFeatureRemover::FaceBoundaryFeatureRemover(MX_BODY_t body, double tolerance,
                                                       bool useRepairTolerance,
                                                       double repairTolerance,
                                                       double angularTolerance, double minLength,
                                                       double spikeTolerance, bool reportFaults,
                                                       bool removeSpikes)
    : reportFaults_(reportFaults),
      body_(body),
      tolerance_(tolerance),
      useRepairTolerance_(useRepairTolerance),
      repairTolerance_(repairTolerance),
      angularTolerance_(angularTolerance),
      minLength_(minLength),
      spikeTolerance_(spikeTolerance),
      removeSpikes_(removeSpikes) {}

// With a single tolerance given, it also serves as the smallest length, the spike tolerance and
// the repair tolerance. The last is needed even with useRepairTolerance off, because
// RemoveSmallEdges reads it regardless.
FaceBoundaryFeatureRemover::FaceBoundaryFeatureRemover(MX_BODY_t body, double tolerance,
                                                       bool reportFaults, bool removeSpikes)
    : FaceBoundaryFeatureRemover(body, tolerance, false, tolerance, 1e-5, tolerance, tolerance,
                                 reportFaults, removeSpikes) {}

// Defined here, where the loop remover's header is included, because the unique_ptrs in
// loopRemovers_ need a complete type to destroy what they hold.
FaceBoundaryFeatureRemover::~FaceBoundaryFeatureRemover() = default;

// The loop removers still belong to the former body after this. The passes that use them rebuild
// them first.
bool FaceBoundaryFeatureRemover::SetBody(MX_BODY_t body) {
  body_ = body;
  return true;
}

// Run at the start of each pass that uses the removers, since earlier passes may have deleted
// loops or changed their edges.
void FaceBoundaryFeatureRemover::RebuildLoopRemovers() {
  loopRemovers_.clear();
  std::vector<int> loops;
  ToMXApi::Body::AskLoopsVector(body_, loops);
  for (const MX_LOOP_t loop : loops) {
    loopRemovers_.push_back(std::make_unique<VHL_LoopFeatureRemover>(loop, tolerance_));
  }
}

bool FaceBoundaryFeatureRemover::CloseLoopGaps() {
  std::vector<int> loops;
  ToMXApi::Body::AskLoopsVector(body_, loops);
  for (const MX_LOOP_t loop : loops) {
    std::vector<int> returned;
    ToMXApi::Loop::CloseGaps(loop, {.thorough = true}, &returned);
    int fins = 0;
    // Counted after the gaps are closed. A loop with two fins or fewer gets no vertex
    // optimisation, and its face is not tracked.
    if (ToMXApi::Loop::CountFins(loop, fins) != MX_ERROR_none || fins <= 2) continue;
    // Without a report of the gaps the kernel hands back nothing; what it may hand back are
    // fins, which no vertex optimisation takes.
    for (const int entity : returned) {
      if (ToMXApi::Common::AskEntityClass(entity) == MX_CLASS_vertex) {
        ToMXApi::Vertex::OptimisePrecision(entity, tolerance_);
      }
    }
    MX_FACE_t face = MX_ENTITY_null;
    if (reportFaults_ && ToMXApi::Loop::AskFace(loop, face) == MX_ERROR_none &&
        face != MX_ENTITY_null) {
      ThreadTrackedEntities().insert(face);
    }
  }
  return true;
}

// Deletes small loops, smooths runs of short fins if no face then shows a fault, and ends with the
// small edges, whose result it returns.
bool FaceBoundaryFeatureRemover::DeleteSmallLoops() {
  // The loop walkers get three times the angular tolerance, for example 3e-5 with the short
  // constructor's 1e-5.
  const double angleLimit = 3 * angularTolerance_;
  std::vector<int> loops;
  ToMXApi::Body::AskLoopsVector(body_, loops);
  for (MX_LOOP_t loop : loops) {
    LoopWalker walker(loop, minLength_, angleLimit);
    bool small = false;
    if (walker.IsSmallLoop(small) == MX_ERROR_none && small) {
      MX_LOOP_delete_from_sheet_body(1, &loop);
    }
  }
  std::vector<int> faces;
  ToMXApi::Body::AskFacesVector(body_, faces);
  bool faultless = true;
  for (const MX_FACE_t face : faces) {
    int count = 0;
    // A check that fails counts as a fault, so the smoothing below runs only when every face was
    // checked and had none.
    if (ToMXApi::Face::CountFaultsByVersion(face, count, false) != MX_ERROR_none || count > 0) {
      faultless = false;
      break;
    }
  }
  if (faultless) {
    // Listed again because the first step may have deleted some of the loops in the old list.
    ToMXApi::Body::AskLoopsVector(body_, loops);
    for (const MX_LOOP_t loop : loops) {
      // Smoothing works with ten times the smallest length: with 1e-5, the walker is given 1e-4.
      LoopWalker walker(loop, 10 * minLength_, angleLimit);
      walker.SmoothShortFinRuns();
    }
    SetVertexPrecisionsFromEdgeFaults(body_);
  }
  return RemoveSmallEdges();
}

// Goes through the loops until one remover returns false, which ends the pass and becomes its
// result. A body without loops gives true.
bool FaceBoundaryFeatureRemover::RemoveSmallEdges() {
  RebuildLoopRemovers();
  bool going = true;
  for (const auto& loop : loopRemovers_) {
    if (!going) break;
    going = loop->RemoveSmallEdges(minLength_, repairTolerance_);
  }
  return going;
}

// Stops at the first loop whose remover returns false, as RemoveSmallEdges does, but works with
// the spike tolerance.
bool FaceBoundaryFeatureRemover::RemoveLoopSpikes() {
  RebuildLoopRemovers();
  bool going = true;
  for (const auto& loop : loopRemovers_) {
    if (!going) break;
    going = loop->RemoveSpikes(spikeTolerance_);
  }
  return going;
}

// Hairpins.

bool FaceBoundaryFeatureRemover::FindMinRadiusPoint(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                                                    MX_INTERVAL_t& kept, double tolerance) {
  int count = 0;
  double radius = 0.0;
  double tipParam = 0.0;
  // The point of least radius is taken as the tip of the hairpin, and only a radius of at most
  // 1e-6 counts as sharp enough.
  if (ToMXApi::Curve::FindMinRadius(curve, interval, count, radius, tipParam) != MX_ERROR_none ||
      count < 1 || radius > kHairpinMaxRadius) {
    return false;
  }
  MX_VECTOR_t ends[2]{};
  if (ToMXApi::Curve::Eval(curve, interval.low, ends[0]) != MX_ERROR_none ||
      ToMXApi::Curve::Eval(curve, interval.high, ends[1]) != MX_ERROR_none) {
    return false;
  }
  const double span = interval.high - interval.low;
  // A hairpin at an end shows when the curve comes back past its own end point. The low end is
  // tried first, and the first end that fits decides what is kept.
  for (const MX_VECTOR_t& end : ends) {
    std::vector<MX_VECTOR_t> points;
    std::vector<double> distances;
    std::vector<double> parameters;
    // Exactly two near points are wanted, the end itself and the pass on the way back. Their curve
    // parameters are read from places 0 and 2, so four values must be there.
    if (ToMXApi::Geom::RangeLocalVector(curve, end, points, distances, parameters) !=
            MX_ERROR_none ||
        distances.size() != 2 || parameters.size() < 4) {
      continue;
    }
    if (!(distances[0] < tolerance && distances[1] < tolerance)) continue;
    const double first = parameters[0];
    const double second = parameters[2];
    // The tip must lie about halfway between the two passes. On the interval 0 to 10 with the tip
    // at 2 and passes at 0 and 4.1, the middle is 2.05 and the offset 0.005 of the span, well
    // under 0.05.
    if (std::fabs((first + second) / 2 - tipParam) / span >= kHairpinCentreShare) continue;
    // Keeps the part of the curve beyond the second pass, which cuts off the tip. With the tip at
    // 2 and the second pass at 4.1, 4.1 to 10 is kept; with the tip at 8 and the second pass at 6,
    // 0 to 6 is kept.
    kept = second > tipParam ? MX_INTERVAL_t{second, interval.high}
                             : MX_INTERVAL_t{interval.low, second};
    return true;
  }
  return false;
}

// Handles an edge that runs out and back on itself: it is split at its middle parameter, and if
// the halves lie on each other their fins are glued together and the new vertex is deleted.
bool FaceBoundaryFeatureRemover::RemoveHairpinAtEdge(MX_EDGE_t edge) {
  MX_INTERVAL_t interval{};
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_VECTOR_t middle{};
  if (ToMXApi::Edge::FindInterval(edge, interval) != MX_ERROR_none ||
      ToMXApi::Edge::AskOrientedCurve(edge, curve) != MX_ERROR_none || curve == MX_ENTITY_null ||
      ToMXApi::Curve::Eval(curve, (interval.low + interval.high) * 0.5, middle) != MX_ERROR_none) {
    return false;
  }
  // Nothing has changed up to here, so the failures above simply return. From here on a failure
  // has to go through undo, or the body would keep the split edge.
  ScopedMark mark;
  const auto undo = [&] {
    mark.RollBack();
    return false;
  };
  MX_VERTEX_t newVertex = MX_ENTITY_null;
  MX_EDGE_t newEdge = MX_ENTITY_null;
  if (ToMXApi::Edge::ImprintPoint(edge, middle, newVertex, newEdge) != MX_ERROR_none ||
      newEdge == MX_ENTITY_null) {
    return undo();
  }
  double distance = 0.0;
  // The halves must agree within the spike tolerance plus a slack of 1e-8: with 1e-5, a deviation
  // below 1.001e-5 passes. The negated comparison also turns away a distance that is not a number.
  if (ToMXApi::Edge::FindEdgeDeviation(edge, newEdge, distance, false, 1.0) != MX_ERROR_none ||
      !(distance - spikeTolerance_ < 1e-8)) {
    return undo();
  }
  std::vector<int> fins;
  std::vector<int> newFins;
  // Each half must have exactly one fin, as on the open boundary of a sheet. An edge with a second
  // face on it cannot be closed up this way.
  if (ToMXApi::Edge::AskFinsVector(edge, fins) != MX_ERROR_none || fins.size() != 1 ||
      ToMXApi::Edge::AskFinsVector(newEdge, newFins) != MX_ERROR_none || newFins.size() != 1) {
    return undo();
  }
  // Gluing comes first, since it joins the halves that meet at the new vertex; only then is the
  // vertex deleted. If either step fails, the split is rolled back as well.
  if (ToMXApi::Fin::EulerGlueList({fins.front(), newFins.front()}, false) != MX_ERROR_none ||
      ToMXApi::Vertex::EulerDelete(newVertex) != MX_ERROR_none) {
    return undo();
  }
  return true;
}

// Cuts a hairpin off an edge's own curve by putting a B-curve of the kept part in its place. It
// returns false only when the edge cannot be measured or is too short; true can also mean that
// nothing was replaced.
bool FaceBoundaryFeatureRemover::ReplaceEdgeCurveByBCurve(MX_EDGE_t edge, MX_CURVE_t curve) {
  MX_INTERVAL_t interval{};
  double length = 0.0;
  if (ToMXApi::Edge::FindInterval(edge, interval) != MX_ERROR_none ||
      ToMXApi::Curve::FindLength(curve, interval, length) != MX_ERROR_none ||
      length < 4 * spikeTolerance_) {
    return false;
  }
  MX_INTERVAL_t kept{};
  if (!FindMinRadiusPoint(curve, interval, kept, spikeTolerance_)) return true;
  MX_BCURVE_t bcurve = MX_ENTITY_null;
  bool exact = false;
  // A nearly exact fit is tried first, and the body tolerance is used only if that gives no curve.
  // If both fail, the edge keeps its curve.
  if (ToMXApi::Curve::MakeBCurveExact(curve, kept, false, false, kExactFitTolerance, bcurve,
                                      exact) != MX_ERROR_none ||
      bcurve == MX_ENTITY_null) {
    bcurve = MX_ENTITY_null;
    if (ToMXApi::Curve::MakeBCurveExact(curve, kept, false, false, tolerance_, bcurve, exact) !=
            MX_ERROR_none ||
        bcurve == MX_ENTITY_null) {
      return true;
    }
  }
  // Measured against the old curve over the kept part before the replacement, while the edge still
  // has that curve.
  const double deviation = MaxDeviationFromGeom(bcurve, kept, curve, kDeviationSamples, false, 0);
  const double edgeTolerance = useRepairTolerance_ ? repairTolerance_ : tolerance_;
  ReplaceEdgeCurveUnchecked(edge, bcurve, edgeTolerance, true);
  // A fit within 1e-8 needs no repair. A looser one may leave the edge and its vertices off the
  // new curve, so their precision is adjusted to the edge tolerance.
  if (deviation > kExactFitTolerance) RepairEdgeAndVertexPrecision(edge, true, edgeTolerance);
  return true;
}

// The edges are listed once at the start, so edges created while splitting are not visited.
// Failures on single edges are passed over, and the result is true regardless.
bool FaceBoundaryFeatureRemover::RemoveHairpins() {
  std::vector<int> edges;
  ToMXApi::Body::AskEdgesVector(body_, edges);
  for (const MX_EDGE_t edge : edges) {
    MX_CURVE_t oriented = MX_ENTITY_null;
    ToMXApi::Edge::VertexPair vertices{};
    if (ToMXApi::Edge::AskOrientedCurve(edge, oriented) == MX_ERROR_none &&
        ToMXApi::Edge::AskVertices(edge, vertices) == MX_ERROR_none && oriented != MX_ENTITY_null &&
        (vertices[1] == MX_ENTITY_null || vertices[1] == vertices[0])) {
      // Starts as true so that a failed query skips the edge. A closed edge on a periodic curve,
      // such as a full circle, closes naturally; on a curve that is not periodic it may be one
      // that runs out and back.
      bool periodic = true;
      if (ToMXApi::Curve::IsPeriodic(oriented, periodic) == MX_ERROR_none && !periodic) {
        RemoveHairpinAtEdge(edge);
      }
    }
    MX_CURVE_t own = MX_ENTITY_null;
    ToMXApi::Edge::AskCurve(edge, own);
    // An edge with its own curve is finished here. Without one, as on a tolerant edge, the
    // geometry lies on the fins, and each fin is examined separately below.
    if (own != MX_ENTITY_null) {
      ReplaceEdgeCurveByBCurve(edge, own);
      continue;
    }
    std::vector<int> fins;
    ToMXApi::Edge::AskFinsVector(edge, fins);
    for (const MX_FIN_t fin : fins) {
      MX_CURVE_t finCurve = MX_ENTITY_null;
      bool sense = true;
      MX_INTERVAL_t interval{};
      double length = 0.0;
      if (ToMXApi::Fin::AskOrientedCurve(fin, finCurve, sense) != MX_ERROR_none) sense = true;
      if (finCurve == MX_ENTITY_null ||
          ToMXApi::Fin::FindInterval(fin, interval) != MX_ERROR_none ||
          ToMXApi::Curve::FindLength(finCurve, interval, length) != MX_ERROR_none ||
          length < 4 * spikeTolerance_) {
        continue;
      }
      MX_INTERVAL_t kept{};
      if (!FindMinRadiusPoint(finCurve, interval, kept, spikeTolerance_)) continue;
      MX_FACE_t face = MX_ENTITY_null;
      MX_SURF_t surf = MX_ENTITY_null;
      ToMXApi::Fin::AskFace(fin, face);
      // The surface is needed because the fin's new curve is built as an SP-curve lying on it.
      if (face != MX_ENTITY_null) ToMXApi::Face::AskSurf(face, surf);
      if (face == MX_ENTITY_null || surf == MX_ENTITY_null) continue;
      MX_SPCURVE_t spcurve = MX_ENTITY_null;
      MX_INTERVAL_t spInterval{};
      if (ToMXApi::Curve::MakeSPCurves(finCurve, kept, surf, sense, tolerance_, spcurve) ==
              MX_ERROR_none &&
          spcurve != MX_ENTITY_null &&
          ToMXApi::Curve::AskInterval(spcurve, spInterval) == MX_ERROR_none) {
        // The SP-curve's own interval is used, as its parameters need not match the kept range of
        // the old curve. If any step above failed, the fin keeps the curve it had.
        ReplaceFinCurve(fin, spcurve, spInterval);
      }
    }
  }
  return true;
}

}  // namespace mendrix
