// The precisions of the vertices and edges round a crossing of a face's boundary: widened to the
// fault point, reset where the fault edges are small against the fault, and tightened again once
// the crossing itself has been worked on.
#include <algorithm>
#include <cmath>
#include <list>

#include <vormel/entity.h>
#include <vormel/euler.h>
#include <vormel/face_geometry.h>

#include "api/trace.h"
#include "api/version.h"
#include "core/bodyheal/repairbody/repair_body.h"
#include "core/healutil/precision/edge_precision_lowering.h"
#include "core/healutil/precision/vertex_optimisation.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/healutil/vertices/vertex_point_recomputation.h"
#include "core/inspect/tracked_entity_sets.h"
#include "core/inspect/unfixed_faults.h"
#include "core/kw/face.h"
#include "core/smallent/small_entities.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/imprint.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/neighbours.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/change.h"
#include "kernel/face/checks.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/kernel_array.h"
#include "kernel/throwing/topology.h"
#include "kernel/topol/range.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

constexpr double kResetRatio = 3.0;  // fault edges this much longer than their precisions stay
constexpr double kLoweredEdgePrecision = 1e-6;
constexpr double kFacePairIntersection = 1e-5;

bool Contains(const std::vector<int>& tags, int tag) {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

MX_EDGE_t EdgeOf(MX_FIN_t fin) {
  MX_EDGE_t edge = MX_ENTITY_null;
  if (fin != MX_ENTITY_null) ToMXApi::Fin::AskEdge(fin, edge);
  return edge;
}

}  // namespace

// Works in stages, each relying on the one before: widen vertices towards the fault point, try to
// collapse short fault edges, reset precisions where the fault edges are small, then recheck the
// face. Returns 0 when a fault edge was collapsed, when there is no fault edge, or when nothing is
// left to report; -1 when a fault edge is in the second tracked set; and 1 when the face still has
// faults at the end.
int KW_RepairBody::RepairVertexPrecisions() {
  SetVertexPrecisionsOfFace();
  std::vector<int> edges;
  std::vector<double> precisions, distances;
  if (CollapseShortFaultEdges(edges, precisions, distances)) return 0;
  if (trackedSets != nullptr && trackedSets->AnyInSecondSet(edges)) return -1;
  if (edges.empty()) return 0;

  // The empty case has returned above, so max_element has an element to point to.
  const double largest = *std::max_element(precisions.begin(), precisions.end());
  bool small = false;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    // An edge is small when three times its own precision plus the largest one uses up its length.
    // With precisions 0.01 and 0.02, the first edge at length 0.08 gives 0.08 - 3 * 0.03 = -0.01
    // and counts as small. One small edge is enough to reset both and their neighbours.
    small = small || distances[i] - kResetRatio * (precisions[i] + largest) < kLinearResolution;
  }
  if (small) {
    std::vector<int> neighbours;
    for (const int edge : edges) ToMXApi::Edge::OptimisePrecisionByVersion(edge, tolerance, false);
    ToMXApi::Edge::AskVertexNeighbourEdgesOfEdges(edges, neighbours);
    for (const int edge : neighbours) {
      ToMXApi::Edge::OptimisePrecisionByVersion(edge, tolerance, false);
    }
    std::vector<int> vertices, more;
    ToMXApi::Edge::AskVerticesOfEdgesVector(edges, vertices);
    ToMXApi::Edge::AskVerticesOfEdgesVector(neighbours, more);
    for (const int vertex : more) {
      // Neighbouring edges share vertices with the fault edges, so the check keeps each vertex
      // from being optimised twice.
      if (!Contains(vertices, vertex)) vertices.push_back(vertex);
    }
    for (const int vertex : vertices) {
      ToMXApi::Vertex::OptimisePrecision(vertex, tolerance);
      std::vector<int> vertexEdges;
      ToMXApi::Vertex::AskOrientedEdgesVector(vertex, vertexEdges);
      // The edges are checked only after their vertex has been optimised, and what is found is
      // recorded as unfixed instead of being worked on here. An edge joining two listed vertices
      // is checked once from each end.
      for (const int edge : vertexEdges) {
        std::vector<FaultRecord> faults;
        ToMXApi::Edge::CheckFaultsByVersion(edge, faults);
        for (const FaultRecord& found : faults) AddUnfixedFault({false, found, 0});
      }
    }
  }
  return OptimiseFaultsNearEdges(edges);
}

// Picks vertices of the face by their distance to the fault point, recomputes their points and
// edge tolerances, and widens the precision of a lone pick so that its sphere reaches the fault
// point. repair_tolerance limits both the recomputation and the widening. If the vertices cannot
// be listed or ranged, nothing is changed.
void KW_RepairBody::SetVertexPrecisionsOfFace() {
  const double largestMove = repair_tolerance;
  std::list<int> candidates;
  if (ToMXApi::Face::AskVerticesList(face, candidates) != MX_ERROR_none || candidates.empty()) {
    return;
  }
  MX_RANGE_record_t nearest{};
  if (ToMXApi::Topol::RangeListToPosition(candidates, fault.point, nearest) != MX_ERROR_none) {
    return;
  }
  std::vector<int> chosen;
  double precision = 0.0;
  MX_VERTEX_t vertex = nearest.end.entity;
  ToMXApi::Vertex::AskPrecision(vertex, precision);
  // A point outside the nearest vertex's precision selects that vertex alone, however far away it
  // is; the limit is applied later, before widening. If the precision could not be asked it stays
  // 0, which leads here for any distance above 0.
  if (nearest.distance > precision) {
    chosen.push_back(vertex);
  } else {
    // Nearest first, the vertices whose precision and the repair tolerance both reach the point.
    while (nearest.distance < largestMove && nearest.distance < precision) {
      chosen.push_back(vertex);
      // Taking the vertex out makes the next range query return the next nearest one. The loop
      // stops at the first vertex that fails the test, even if one further away has a larger
      // precision.
      candidates.remove(vertex);
      if (candidates.empty() ||
          ToMXApi::Topol::RangeListToPosition(candidates, fault.point, nearest) != MX_ERROR_none)
        break;
      vertex = nearest.end.entity;
      if (ToMXApi::Vertex::AskPrecision(vertex, precision) != MX_ERROR_none) break;
    }
  }

  for (const int v : chosen) {
    if (trackedSets != nullptr && trackedSets->Vertices().contains(v)) continue;
    RecomputeVertexPoint(v, version, largestMove);
    RepairEdgeTolerance(v, largestMove, false, true, false);
    // When several were chosen, each already had the point inside its precision, so only a lone
    // choice can need widening.
    if (chosen.size() != 1) continue;
    double p = 0.0, d = 0.0;
    // Distance and precision are asked afresh because the recomputation above can have changed
    // them. Widening happens only for p < d <= largestMove: with p = 0.01 and a limit of 0.05, d =
    // 0.03 widens the vertex to 0.03, while d = 0.06 leaves it alone.
    if (ToMXApi::Vertex::AskPrecision(v, p) != MX_ERROR_none ||
        !VertexPointDistance(v, fault.point, d) || !(p < d && d <= largestMove))
      continue;
    // A neighbouring vertex within reach of the widened sphere keeps it as it is.
    bool blocked = false;
    for (const int edge : MXCall::VertexAskOrientedEdges(v)) {
      const auto ends = MXCall::EdgeAskVertices(edge);
      const MX_VERTEX_t other = ends[0] == v ? ends[1] : ends[0];
      // An edge without a second vertex, or one that closes on v itself, has no neighbour to run
      // into.
      if (other == MX_ENTITY_null || other == v) continue;
      const double q = MXCall::VertexAskPrecision(other);
      MX_RANGE_pair_record_t apart{};
      // Tests whether the sphere of radius d would touch the neighbour's sphere of radius q. With
      // d = 0.03 and q = 0.01, a neighbour 0.035 away blocks the change, while one 0.05 away does
      // not.
      if (ToMXApi::Topol::Range(v, other, apart) == MX_ERROR_none && apart.distance <= q + d) {
        blocked = true;
        break;
      }
    }
    if (blocked) continue;
    DebugTrace("Setting vertex %d  precision as %f\n", v, d);
    ToMXApi::Vertex::SetPrecision(v, d);
  }
}

// Tries to collapse the edges of the two crossing fins and lists those that stay, with precision
// and length at the same index in the three vectors. Stops at the first collapse and returns true;
// the vectors then hold only what was looked at before it, so they are complete only when the
// result is false.
bool KW_RepairBody::CollapseShortFaultEdges(std::vector<int>& edges,
                                            std::vector<double>& precisions,
                                            std::vector<double>& distances) {
  edges.clear();
  precisions.clear();
  distances.clear();
  MX_FIN_t fin1 = MX_ENTITY_null, fin2 = MX_ENTITY_null;
  bool adjacent = false;
  MX_VECTOR_t point = fault.point;
  if (!ChooseFinPair(fault, fin1, fin2, adjacent, point)) return false;
  bool collapsed = false;
  for (const MX_EDGE_t edge : {EdgeOf(fin1), EdgeOf(fin2)}) {
    if (edge == MX_ENTITY_null) continue;
    double distance = 0.0;
    // A length below kExactPrecision is not collapsed, nor is an edge whose length could not be
    // measured; both go on as fault edges.
    const int code = EdgeEndVertexDistance(edge, distance);
    const bool collapsible =
        code == 0 && std::abs(distance) >= kExactPrecision && distance < tolerance;
    // Only an edge that is gone counts: one whose collapse was refused stays a fault edge, to be
    // worked on like the others, so that it is not reported as repaired.
    if (collapsible && CollapseSmallEdge(edge) == 0) {
      collapsed = true;
      break;
    }
    double precision = kExactPrecision;
    if (ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none) {
      // Set again after a failed query, so that a value written by the failing call is not carried
      // into the ratio test.
      precision = kExactPrecision;
    }
    edges.push_back(edge);
    precisions.push_back(precision);
    distances.push_back(distance);
  }
  if (!collapsed) {
    // With both fault edges still there, short edges next to them are tried instead. Such a
    // collapse does not change the result, so the caller still goes on to work on the fault edges.
    std::vector<int> neighbours;
    ToMXApi::Edge::AskVertexNeighbourEdgesOfEdges(edges, neighbours);
    for (const int edge : neighbours) {
      double distance = 0.0;
      if (EdgeEndVertexDistance(edge, distance) == 0 && std::abs(distance) >= kExactPrecision &&
          std::abs(distance) < tolerance)
        CollapseSmallEdge(edge);
    }
  }
  return collapsed;
}

// Checks the face again, takes the first fault whose crossing uses one of the given edges, and
// runs a second repair object on it. Returns 0 if there is no such fault; otherwise the result
// depends on the whole face, so a fault far from these edges also gives 1.
int KW_RepairBody::OptimiseFaultsNearEdges(const std::vector<int>& edges) {
  std::vector<FaultRecord> faults;
  KW_Face(face).CheckState13804(faults);
  const FaultRecord* chosen = nullptr;
  for (const FaultRecord& found : faults) {
    MX_FIN_t fin1 = MX_ENTITY_null, fin2 = MX_ENTITY_null;
    bool adjacent = false;
    MX_VECTOR_t point{};
    // A missing fin gives a null edge, which cannot match, because CollapseShortFaultEdges never
    // lists a null edge.
    if (ChooseFinPair(found, fin1, fin2, adjacent, point) &&
        (Contains(edges, EdgeOf(fin1)) || Contains(edges, EdgeOf(fin2)))) {
      // Points into faults, which must therefore stay unchanged until the second repair object has
      // been built from it.
      chosen = &found;
      break;
    }
  }
  if (chosen == nullptr) return 0;
  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  options.tolerance = tolerance;
  options.use_repair_tolerance = use_repair_tolerance ? MX_LOGICAL_true : MX_LOGICAL_false;
  options.repair_tolerance = repair_tolerance;
  options.preserve_nominal_geom = preserve_nominal_geom ? MX_LOGICAL_true : MX_LOGICAL_false;
  // Runs with the same version, tolerances and tracked sets as this object, so that both follow
  // the same limits.
  KW_RepairBody nearby(version, *chosen, options, trackedSets);
  nearby.OptimiseFaultEdgePrecisions();
  std::vector<FaultRecord> remaining;
  ToMXApi::Face::CheckFaultsByVersion2(face, remaining);
  return remaining.empty() ? 0 : 1;
}

// Works on the crossing first, then lowers precisions round it. The lowering goes ahead whether or
// not the crossing could be resolved, since the results of both repairs are ignored.
void KW_RepairBody::OptimiseFaultEdgePrecisions() {
  MX_FIN_t fin1 = MX_ENTITY_null, fin2 = MX_ENTITY_null;
  bool adjacent = false;
  MX_VECTOR_t point{};
  if (ChooseFinPair(fault, fin1, fin2, adjacent, point)) {
    fault.point = point;
    if (adjacent) {
      RepairIntersectedFins(fin1, fin2);
    } else {
      // Both fins and the fault point are passed by reference: the split can replace them, and the
      // steps below use the new values.
      SplitFaceAtFacePairPoint(fin1, fin2, fault.point);
    }
  }
  DebugTrace("Optimise the faults nearby edges precision.\n");
  // Asked only now, because the split imprints new vertices that may be the nearest to the fault
  // point.
  std::vector<int> faceVertices;
  if (ToMXApi::Face::AskVerticesVector(face, faceVertices) != MX_ERROR_none || faceVertices.empty())
    return;
  MX_RANGE_record_t nearest{};
  if (ToMXApi::Topol::RangeArrayVectorRecord(static_cast<int>(faceVertices.size()),
                                             faceVertices.data(), fault.point,
                                             nearest) != MX_ERROR_none)
    return;
  const MX_VERTEX_t nearestVertex = nearest.end.entity;
  OptimiseVertex(nearestVertex, repair_tolerance);
  std::vector<int> vertices{nearestVertex};
  const auto add = [&](int vertex) {
    if (vertex != MX_ENTITY_null && !Contains(vertices, vertex)) vertices.push_back(vertex);
  };
  for (const MX_FIN_t fin : {fin1, fin2}) {
    std::vector<int> ends;
    if (fin != MX_ENTITY_null &&
        ToMXApi::Fin::AskVerticesInDirectionVector(fin, ends) == MX_ERROR_none) {
      for (const int vertex : ends) add(vertex);
    }
  }
  // Vertices anywhere on the face that are looser than the tolerance are included too, not only
  // those at the crossing.
  for (const int vertex : faceVertices) {
    double precision = 0.0;
    if (ToMXApi::Vertex::AskPrecision(vertex, precision) == MX_ERROR_none && precision > tolerance)
      add(vertex);
  }
  std::set<int> lowered;
  for (const int vertex : vertices) {
    std::vector<int> vertexEdges;
    ToMXApi::Vertex::AskOrientedEdgesVector(vertex, vertexEdges);
    for (const int edge : vertexEdges) {
      // Two collected vertices can share an edge; the set makes sure it is tried only once.
      if (lowered.insert(edge).second) {
        TryLowerEdgePrecision(edge, kLoweredEdgePrecision, repair_tolerance);
      }
    }
  }
}

// Cuts the face in two where its neighbours across fin1 and fin2 meet. It needs a face with one
// loop, a neighbour across each fin, and a single intersection point without curves. Returns 1
// when the split does not apply, otherwise the code of the loop cut or of attaching the surface.
int KW_RepairBody::SplitFaceAtFacePairPoint(MX_FIN_t& fin1, MX_FIN_t& fin2, MX_VECTOR_t& point) {
  constexpr int kSplitDoesNotApply = 1;
  int loopCount = 0;
  if (ToMXApi::Face::CountLoops(face, loopCount) != MX_ERROR_none || loopCount != 1) {
    return kSplitDoesNotApply;
  }
  MX_FACE_t other1 = MX_ENTITY_null, other2 = MX_ENTITY_null;
  AskOtherFaceOfFin(fin1, other1);
  AskOtherFaceOfFin(fin2, other2);
  if (other1 == MX_ENTITY_null || other2 == MX_ENTITY_null) return kSplitDoesNotApply;

  const MX_FACE_intersect_face_o_t options{.o_t_version = 3,
                                           .method = MX_FACE_intersect_method_usual,
                                           .tolerance = kFacePairIntersection};
  KernelArray<MX_VECTOR_t> points;
  KernelArray<MX_CURVE_t> curves;
  KernelArray<MX_INTERVAL_t> intervals;
  KernelArray<MX_LOGICAL_t> tangent;
  int curveCount = 0;
  if (MX_FACE_intersect_face(other1, other2, &options, points.CountOut(), points.DataOut(),
                             &curveCount, curves.DataOut(), intervals.DataOut(),
                             tangent.DataOut()) != MX_ERROR_none)
    return kSplitDoesNotApply;
  // The curve count comes back in a separate variable, so the array has to be told its size. Only
  // the number of curves matters, and they are deleted before the test so that no return below
  // leaves them behind.
  curves.SetCount(curveCount);
  if (!curves.empty()) MX_ENTITY_delete(curves.Count(), curves.data());
  if (points.size() != 1 || curveCount != 0) return kSplitDoesNotApply;
  // From here the caller's point is the intersection, even if a later step gives up.
  point = points[0];

  if (ImprintPointOnFinEdge(fin1, point) != 0 || ImprintPointOnFinEdge(fin2, point) != 0) {
    return kSplitDoesNotApply;
  }
  MX_SURF_t surf = MX_ENTITY_null;
  bool sense = true;
  MX_LOOP_t loop = MX_ENTITY_null;
  // Surface and sense are read before the cut, since the new face is given the same ones
  // afterwards.
  if (ToMXApi::Face::AskOrientedSurf(face, surf, sense) != MX_ERROR_none ||
      ToMXApi::Fin::AskLoop(fin1, loop) != MX_ERROR_none)
    return kSplitDoesNotApply;
  MX_FACE_t newFace = MX_ENTITY_null;
  MX_EDGE_t newEdge = MX_ENTITY_null;
  if (const int code = MX_LOOP_euler_make_edge_face(loop, fin1, fin2, &newFace, &newEdge)) {
    return code;
  }
  // Both ends of the new edge come from the one imprinted point.
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  ToMXApi::Edge::AskVertexPair(newEdge, start, end);
  ToMXApi::Edge::MergeVertices(newEdge, end);
  OptimiseVertex(start, repair_tolerance);
  const int attached = ToMXApi::Face::AttachSurfs(newFace, surf, sense);
  ReplaceSurfOfFaultyFace(face);
  ReplaceSurfOfFaultyFace(newFace);
  return attached;
}

// Splits the fin's edge at the point; returns 0 on success and -1 on failure. A positive fin is
// kept, while one running against its edge is replaced by a fin of the new piece of edge, so
// callers must use the fin as it stands after the call.
int KW_RepairBody::ImprintPointOnFinEdge(MX_FIN_t& fin, const MX_VECTOR_t& point) {
  MX_EDGE_t edge = MX_ENTITY_null;
  bool positive = false;
  MX_POINT_t entity = MX_ENTITY_null;
  // The point is created last, so a failure of the earlier queries leaves nothing to delete.
  if (ToMXApi::Fin::AskEdge(fin, edge) != MX_ERROR_none ||
      ToMXApi::Fin::IsPositiveBool(fin, positive) != MX_ERROR_none ||
      ToMXApi::Common::CreatePoint(point, entity) != MX_ERROR_none)
    return -1;
  MX_VERTEX_t newVertex = MX_ENTITY_null;
  MX_EDGE_t newEdge = MX_ENTITY_null;
  if (ToMXApi::Edge::ImprintPointRaw(edge, entity, newVertex, newEdge) != MX_ERROR_none) {
    DebugTrace("Failed Imprint point on edge %d\n", edge);
    // The imprint did not take the point, so it has to be removed here.
    ToMXApi::Common::DeleteEntity(entity);
    return -1;
  }
  DebugTrace("Imprinted point on edge %d\n", edge);
  if (!positive && newEdge != MX_ENTITY_null) {
    std::vector<int> fins;
    if (ToMXApi::Edge::AskFinsVector(newEdge, fins) == MX_ERROR_none && !fins.empty()) {
      MX_FACE_t finFace = MX_ENTITY_null;
      ToMXApi::Fin::AskFace(fins.front(), finFace);
      // Prefers the fin lying on the face under repair; with a single fin there is no choice.
      fin = finFace == face || fins.size() < 2 ? fins.front() : fins[1];
    }
  }
  return 0;
}

// Leaves otherFace null when a query fails or the edge does not have exactly two faces, so callers
// need only test for null.
void KW_RepairBody::AskOtherFaceOfFin(MX_FIN_t fin, MX_FACE_t& otherFace) {
  otherFace = MX_ENTITY_null;
  MX_EDGE_t edge = MX_ENTITY_null;
  MX_FACE_t own = MX_ENTITY_null;
  std::vector<int> faces;
  if (ToMXApi::Fin::AskEdge(fin, edge) != MX_ERROR_none ||
      ToMXApi::Fin::AskFace(fin, own) != MX_ERROR_none ||
      ToMXApi::Edge::AskFacesVector(edge, faces) != MX_ERROR_none || faces.size() != 2)
    return;
  otherFace = faces[0] == own ? faces[1] : faces[0];
}

int KW_RepairBody::ReplaceSurfOfFaultyFace(MX_FACE_t faultyFace) {
  int count = 0;
  // A face without faults keeps its surface and gives 0; a failed count gives its error code.
  if (const int code = ToMXApi::Face::CountFaults(faultyFace, count); code != 0 || count == 0) {
    return code;
  }
  MX_SURF_t surf = MX_ENTITY_null;
  bool sense = true;
  if (const int code = ToMXApi::Face::AskOrientedSurf(faultyFace, surf, sense)) return code;
  int code = MX_ERROR_none;
  ReplaceFaceSurf(
      faultyFace, surf, tolerance, code, sense,
      {.useSecondTolerance = use_repair_tolerance, .secondTolerance = repair_tolerance});
  return code;
}

}  // namespace mendrix
