// Vertices and curves of an edge that do not fit together: a chain of repairs, the first that
// succeeds ending it.
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/healutil/merging/vertex_merging.h"
#include "core/healutil/precision/edge_precision.h"
#include "core/healutil/precision/vertex_optimisation.h"
#include "core/healutil/replacement/session_checks.h"
#include "core/inspect/tracked_entity_sets.h"
#include "core/inspect/unfixed_faults.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/curve/creation.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/loops.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/face_lists.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/ownership.h"
#include "kernel/loop/topology.h"
#include "kernel/topol/edits.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/faces.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

// An edge wider than this is tolerant.
constexpr double kWideEdge = 5e-9;
// Slack on the greatest distance at which MergeCloseVertices still merges.
constexpr double kMergeSlack = 1e-8;
// Vertices closer than this are treated as lying at one place.
constexpr double kCoincidentVertices = 1e-8;
// The stepwise widening of older releases.
constexpr double kWideFirstStep = 2.0;
// An exact edge starts from a far smaller precision than a wide one, so its first step is larger.
constexpr double kExactFirstStep = 10.0;
constexpr double kStepFactor = 5.0;

bool TracksUnrepairedEdges(int version) { return IsVersionAtLeast(version, Release(38, 1, 0)); }
bool CollapsesSingleFinEdges(int version) { return IsVersionAtLeast(version, Release(30, 1, 2)); }
bool RepairsLooseVertices(int version) { return IsVersionAtLeast(version, Release(28, 0, 0)); }
// This holds for releases before 33.1.1; later ones leave the search for a precision to
// SetEdgePrecisionChecked.
bool WidensStepwise(int version) { return !IsVersionAtLeast(version, Release(33, 1, 1)); }
bool WidensStrictly(int version) { return IsVersionAtLeast(version, Release(34, 1, 0)); }
bool WidensBeyondTolerance(int version) { return IsVersionAtLeast(version, Release(35, 1, 3)); }
bool DeletesRedundantTopology(int version) { return IsVersionAtLeast(version, Release(16, 0, 0)); }
bool CollapsesSeamEdgesAtOnce(int version) { return IsVersionAtLeast(version, Release(31, 1, 8)); }

}  // namespace

// Takes a vertex or an edge from the current fault and refuses other classes. A vertex goes to its
// own repair; an edge goes through the chain below.
bool RemoveEdgeErrors::RepairEdgeVertices() {
  const MX_ENTITY_t entity = currentFault_.entity1;
  MX_CLASS_t entityClass = 0;
  if (ToMXApi::Common::AskEntityClass(entity, entityClass) != MX_ERROR_none) return false;
  if (entityClass == MX_CLASS_vertex) {
    if (!RepairsLooseVertices(version_)) return RepairVertexPrecision(entity, true);
    return RepairLooseVertex();
  }
  if (entityClass != MX_CLASS_edge) return false;
  MX_EDGE_t edge = entity;
  // The chain needs positions to work with, so a vertex without a point is repaired first. Null
  // vertices are passed over, since an edge may have none.
  const auto verticesHavePoints = [&] {
    ToMXApi::Edge::VertexPair vertices{MX_ENTITY_null, MX_ENTITY_null};
    if (ToMXApi::Edge::AskVertices(edge, vertices) != MX_ERROR_none) return false;
    for (const MX_VERTEX_t vertex : vertices) {
      if (vertex == MX_ENTITY_null) continue;
      MX_POINT_t point = MX_ENTITY_null;
      if (ToMXApi::Vertex::AskPoint(vertex, point) != MX_ERROR_none) return false;
      if (point == MX_ENTITY_null && !RepairVertexPrecision(vertex, true)) return false;
    }
    return true;
  };
  if (verticesHavePoints()) {
    MX_RESET_t outcome = MX_RESET_not_done;
    // The order of the conditions is the order of the repairs, and the first that succeeds stops
    // the rest. The first two take the edge by address, so a handle they change is the one that
    // later repairs and the tracking use.
    if (RaiseEdgePrecision(&edge) ||
        ReplaceCurveBySurfaceIntersection(&edge, tolerance_, -1, false) ||
        (ToMXApi::Edge::ResetPrecision(edge, outcome, MX_RESET_METHOD_nominal_first, false) ==
             MX_ERROR_none &&
         outcome == MX_RESET_done) ||
        DeleteRedundantAtCoincidentFaces(edge) || MergeCloseVertices(edge) ||
        (CollapsesSingleFinEdges(version_) && CollapseSingleFinEdge(edge)))
      return true;
  }
  // Reached when the whole chain has failed, and also when a vertex could not be given its point.
  if (TracksUnrepairedEdges(version_)) trackedSets_->AddEdge(edge, false);
  return false;
}

// Deals with an edge that lacks a curve it needs while another curve is there to work from: an
// exact edge without its nominal curve, or a wide edge with a fin that has no curve. Other edges
// are refused, so the chain moves on.
bool RemoveEdgeErrors::RaiseEdgePrecision(MX_EDGE_t* edge) {
  double p = 0.0;
  if (ToMXApi::Edge::AskPrecision(*edge, p) != MX_ERROR_none) return false;
  const bool wide = p > kWideEdge;
  MX_CURVE_t nominal = MX_ENTITY_null;
  std::vector<int> fins;
  if (ToMXApi::Edge::AskCurveNominalRaw(*edge, nominal) != MX_ERROR_none ||
      ToMXApi::Edge::AskFinsVector(*edge, fins) != MX_ERROR_none)
    return false;
  bool someCurve = nominal != MX_ENTITY_null;
  // For an exact edge the nominal curve is what counts. With p = 1e-9, no nominal curve and one
  // fin with a curve, both flags end up true and the repair goes ahead.
  bool missing = !wide && nominal == MX_ENTITY_null;
  for (const MX_FIN_t fin : fins) {
    // Once both flags are set, further fins cannot change the answer.
    if (someCurve && missing) break;
    MX_CURVE_t curve = MX_ENTITY_null;
    if (ToMXApi::Fin::AskCurve(fin, curve) != MX_ERROR_none) return false;
    if (curve != MX_ENTITY_null) someCurve = true;
    if (wide && curve == MX_ENTITY_null) missing = true;
  }
  if (!missing || !someCurve) return false;
  // The exact edge must receive a curve before its precision is raised, as it has none of its own.
  if (!wide && !AttachFinCurveToEdge(*edge)) return false;

  // The repair tolerance can only widen the target; a value below the ordinary tolerance has no
  // effect.
  const double target = options_->use_repair_tolerance
                            ? std::max(options_->repair_tolerance, options_->tolerance)
                            : options_->tolerance;
  const auto set = [&](double precision) {
    return ToMXApi::Edge::SetPrecision(*edge, precision, false) == MX_ERROR_none;
  };
  bool raised = false;
  if (WidensStepwise(version_)) {
    if (wide) set(p);
    double q = wide ? kWideFirstStep * p : kExactFirstStep * p;
    raised = set(q);
    if (!raised && target > q) {
      // The number of factors of 5 between q and the target, rounded down. For a wide edge with p
      // = 1e-6 and a target of 1e-3, q starts at 2e-6 and log 500 / log 5 is 3.86, so three steps
      // try 1e-5, 5e-5 and 2.5e-4. After them come the mean, 6.25e-4, and the target itself. With
      // fewer than two steps the loop is skipped.
      const int steps = static_cast<int>((std::log(target) - std::log(q)) / std::log(kStepFactor));
      for (int step = 0; step < steps && steps > 1 && !raised; ++step)
        raised = set(q *= kStepFactor);
      if (!raised) raised = set((q + target) / 2.0);
      if (!raised) raised = set(target);
    }
  } else {
    const bool strict = WidensStrictly(version_);
    // The strict attempt goes first where the release has it, then the same range without
    // strictness. An edge already wider than the target gets a last attempt up to target + p,
    // since the target alone would be less than it has.
    raised = SetEdgePrecisionChecked(*edge, 0.0, target, version_, strict);
    if (!raised && strict) raised = SetEdgePrecisionChecked(*edge, 0.0, target, version_, false);
    if (!raised && p > target && WidensBeyondTolerance(version_))
      raised = SetEdgePrecisionChecked(*edge, 0.0, target + p, version_, strict);
  }
  // A wide edge whose precision could not be raised can still succeed by getting an SP-curve on
  // its fin. An exact edge fails here.
  if (!raised && !(wide && AttachSPCurveToFin(edge))) return false;

  // The nominal curve is noted before it is detached, because the edge cannot name it afterwards.
  // It is deleted only if nothing else uses it.
  MX_CURVE_t taken = MX_ENTITY_null;
  ToMXApi::Edge::AskCurveNominal(*edge, taken);
  const SessionChecksOff checksOff;
  if (ToMXApi::Edge::DetachNominalCurve(*edge, false) == MX_ERROR_none)
    ToMXApi::Geom::DeleteIfUnused(taken);
  return true;
}

// Gives the edge a copy of a fin's curve, so the fin keeps its own. The first fin is preferred; if
// it has no usable curve, the others are searched in order.
bool RemoveEdgeErrors::AttachFinCurveToEdge(MX_EDGE_t edge) {
  const auto finCurve = [](MX_FIN_t fin, MX_CURVE_t& curve, bool& curveSense,
                           MX_LOGICAL_t& finSense) {
    return fin != MX_ENTITY_null &&
           ToMXApi::Fin::AskOrientedCurve(fin, curve, curveSense) == MX_ERROR_none &&
           ToMXApi::Fin::IsPositive(fin, finSense) == MX_ERROR_none && curve != MX_ENTITY_null;
  };
  MX_FIN_t fin = MX_ENTITY_null;
  MX_CURVE_t curve = MX_ENTITY_null;
  bool curveSense = true;
  MX_LOGICAL_t finSense = MX_LOGICAL_true;
  ToMXApi::Edge::AskFirstFin(edge, fin);
  if (!finCurve(fin, curve, curveSense, finSense)) {
    std::vector<int> fins;
    ToMXApi::Edge::AskFinsVector(edge, fins);
    const auto found = std::ranges::find_if(
        fins, [&](MX_FIN_t each) { return finCurve(each, curve, curveSense, finSense); });
    if (found == fins.end()) return false;
  }
  MX_ENTITY_t copy = MX_ENTITY_null;
  // Equal senses mean that the curve runs along the edge: either both agree, or two reversals
  // cancel. A curve with sense false on a positive fin runs against the edge, so a reversed copy
  // is made.
  const int made = curveSense == static_cast<bool>(finSense)
                       ? ToMXApi::Common::CopyEntity(curve, copy)
                       : ToMXApi::Curve::MakeReversed(curve, copy);
  if (made != MX_ERROR_none || copy == MX_ENTITY_null) return false;
  if (ToMXApi::Edge::ReverseAndReattach(edge, copy, true) == MX_ERROR_none) return true;
  // The edge did not take the copy, so it must be deleted here or it would be left without an
  // owner.
  ToMXApi::Common::DeleteEntity(copy);
  return false;
}

// Applies where the surfaces of the faces at the edge coincide. The faces' edges outside this
// edge's chain are passed on as the ones to keep, which leaves the chain open to removal.
bool RemoveEdgeErrors::DeleteRedundantAtCoincidentFaces(MX_EDGE_t edge) {
  if (!DeletesRedundantTopology(version_)) return false;
  bool coincident = false;
  std::vector<int> faces;
  if (ToMXApi::Edge::HasCoincidentFaceSurfs(edge, coincident, faces) != MX_ERROR_none ||
      !coincident)
    return false;
  std::vector<int> edges, walk;
  ToMXApi::Face::AskEdgesOfFacesVector(faces, edges);
  ToMXApi::Edge::AskChainOfSameLoops(edge, walk);
  // set_difference needs both ranges in order. With edges 3, 5, 8, 9 and a chain of 5, 8, the kept
  // ones are 3 and 9.
  std::ranges::sort(edges);
  std::ranges::sort(walk);
  std::vector<int> kept;
  std::ranges::set_difference(edges, walk, std::back_inserter(kept));
  ScopedMark mark;
  const int code = ToMXApi::Topol::DeleteRedundantTracked(faces, kept, nullptr);
  // A deletion that fails may have changed something already, so the body goes back to the mark
  // before the next repair in the chain.
  if (code != MX_ERROR_none) mark.RollBack();
  return code == MX_ERROR_none;
}

// Precisions and positions of both vertices are read before the merge, because v1 is the one that
// goes and cannot be asked later.
bool RemoveEdgeErrors::MergeCloseVertices(MX_EDGE_t edge) {
  ToMXApi::Edge::VertexPair vertices{MX_ENTITY_null, MX_ENTITY_null};
  if (ToMXApi::Edge::AskVertices(edge, vertices) != MX_ERROR_none) return false;
  const auto [v0, v1] = vertices;
  double p0 = 0.0, p1 = 0.0;
  MX_VECTOR_t x0{}, x1{};
  if (v0 == MX_ENTITY_null || v1 == MX_ENTITY_null ||
      ToMXApi::Vertex::AskPrecision(v0, p0) != MX_ERROR_none ||
      ToMXApi::Vertex::AskPrecision(v1, p1) != MX_ERROR_none || !GetVertexPosition(v0, x0) ||
      !GetVertexPosition(v1, x1))
    return false;
  const double d = Distance(x0, x1);
  // The gap may be as large as the wider vertex precision plus the tolerance. With precisions of
  // 1e-6 and 3e-6 and a tolerance of 1e-5, vertices up to about 1.3e-5 apart are merged.
  if (d - (std::max(p0, p1) + options_->tolerance) >= kMergeSlack) return false;
  if (ToMXApi::Edge::MergeVertices(edge, v1) != MX_ERROR_none) return false;
  // For vertices at practically one place, v0 stays where it is and takes the larger precision.
  // This also keeps the division by d below away from zero.
  double precision = std::max(p0, p1);
  bool placed = true;
  if (d >= kCoincidentVertices) {
    // The centre of the smallest ball that holds both tolerance balls.
    const MX_VECTOR_t u = (x1 - x0) / d;
    placed = ToMXApi::Vertex::MoveTo(v0, Midpoint(x0 - p0 * u, x1 + p1 * u)) == MX_ERROR_none;
    precision = (p0 + p1 + d) / 2.0;
  }
  // The precision is set only if v0 reached its new place, as it was worked out for that place.
  const bool set = placed && ToMXApi::Vertex::SetPrecision(v0, precision) == MX_ERROR_none;
  // The merge has already happened at this point, so the edges are tracked even if placing the
  // vertex failed.
  if (options_->clean_report != MND_clean_report_no) {
    std::vector<int> edges;
    ToMXApi::Vertex::AskOrientedEdgesVector(v0, edges);
    AddTrackedEntities(edges);
  }
  return set;
}

// Needs an edge with a single fin and one vertex, in a loop of at least two fins, so that the loop
// still has a fin when this edge is gone.
bool RemoveEdgeErrors::CollapseSingleFinEdge(MX_EDGE_t edge) {
  MX_FIN_t fin = MX_ENTITY_null;
  bool positive = true, oneVertex = false;
  MX_LOOP_t loop = MX_ENTITY_null;
  int finsInLoop = 0;
  if (ToMXApi::Edge::AskOnlyFinSense(edge, fin, positive) != MX_ERROR_none ||
      ToMXApi::Edge::IsFinsType3651(edge, oneVertex) != MX_ERROR_none || !oneVertex ||
      ToMXApi::Fin::AskLoop(fin, loop) != MX_ERROR_none ||
      ToMXApi::Loop::CountFins(loop, finsInLoop) != MX_ERROR_none || finsInLoop < 2)
    return false;
  // Since 31.1.8 an edge whose curves are degenerate in this way skips the tests on its
  // surroundings.
  bool onSeam = false;
  const bool atOnce = CollapsesSeamEdgesAtOnce(version_) &&
                      ToMXApi::Edge::AreCurvesDegenerate(edge, onSeam) == MX_ERROR_none && onSeam;
  if (!atOnce) {
    MX_FIN_t next = MX_ENTITY_null;
    MX_EDGE_t nextEdge = MX_ENTITY_null;
    // Starts as true, so the edge is accepted only after the kernel has said that the next edge is
    // not laminar.
    bool laminar = true;
    MX_VERTEX_t start = MX_ENTITY_null;
    MX_FACE_t face = MX_ENTITY_null;
    bool atDegeneracy = false;
    if (ToMXApi::Fin::AskNextInLoop(fin, next) != MX_ERROR_none ||
        ToMXApi::Fin::AskEdge(next, nextEdge) != MX_ERROR_none ||
        ToMXApi::Edge::IsLaminar(nextEdge, laminar) != MX_ERROR_none || laminar ||
        ToMXApi::Edge::AskEndVertex(edge, false, start) != MX_ERROR_none ||
        ToMXApi::Loop::AskFace(loop, face) != MX_ERROR_none ||
        ToMXApi::Vertex::IsAtSurfDegeneracy(start, face, atDegeneracy) != MX_ERROR_none ||
        !atDegeneracy)
      return false;
  }
  return RemakeClosedEdge(edge, nullptr, true);
}

// A vertex already in the tracked set is refused at once, which keeps a vertex that failed before
// from being tried again.
bool RemoveEdgeErrors::RepairLooseVertex() {
  const MX_VERTEX_t vertex = currentFault_.entity1;
  if (trackedSets_->Vertices().contains(vertex)) return false;
  const auto repaired = [&] {
    int edges = 0;
    if (ToMXApi::Vertex::CountOrientedEdges(vertex, edges) != MX_ERROR_none) return false;
    // A vertex that still has edges is repaired in place. One without edges can only be deleted,
    // and that requires it to be isolated and to lie on exactly one face.
    if (edges > 0) return RepairVertexPrecision(vertex, true);
    bool isolated = false;
    int faces = 0;
    if (ToMXApi::Vertex::IsIsolated(vertex, isolated) != MX_ERROR_none || !isolated ||
        ToMXApi::Vertex::CountFaces(vertex, faces) != MX_ERROR_none || faces != 1)
      return false;
    return ToMXApi::Topol::DeleteRedundantGuarded({vertex}, nullptr, true) == MX_ERROR_none;
  };
  if (repaired()) return true;
  // Adding the vertex makes the test at the top refuse it next time. Before 38.1.0 this method
  // does not add it, so it may be tried again.
  if (TracksUnrepairedEdges(version_)) trackedSets_->AddVertex(vertex, true, false);
  return false;
}

}  // namespace mendrix
