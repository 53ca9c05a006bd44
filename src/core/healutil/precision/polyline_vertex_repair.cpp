/*
 * Brings the polylines that meet at a mesh vertex to one common point. One path handles the curves
 * of edges, the other the curves of fins. Both collect the polyline ends at the vertex, choose a
 * target, replace each polyline that ends elsewhere by a stretch of the mesh's boundary, and then
 * move the vertex to the target. Collecting changes nothing; the edits come after a mark is set,
 * and a failed replacement or move rolls them back together.
 */
#include "core/healutil/precision/polyline_vertex_repair.h"

#include <algorithm>
#include <array>
#include <optional>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/healutil/precision/edge_precision.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/common/entity.h"
#include "kernel/common/mesh.h"
#include "kernel/common/polyline.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/category.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/precision.h"
#include "kernel/face/queries.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/ownership.h"
#include "kernel/scoped_geom.h"
#include "kernel/topol/edits.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

using namespace ToMXApi;
using Points = std::vector<MX_VECTOR_t>;

bool NeedsTolerantFinEdges() { return BehaviourAtLeast(Release(32, 1, 1)); }
// The least radius round the end of polyline fin curves.
constexpr double kLeastFinEndRadius = 5e-8;

bool IsMeshCategory(GeomCategory category) {
  return category == GeomCategory::kMesh || category == GeomCategory::kMixed;
}

// One polyline end at the vertex, with the curve it belongs to and the entity on which a
// replacement has to be attached.
struct PolylineEnd {
  MX_VECTOR_t position{};
  MX_CURVE_t polyline = MX_ENTITY_null;
  MX_TOPOL_t carrier = MX_ENTITY_null;  // the edge or fin
};

// The vertex's position when an end lies on it, else the start of a closed polyline, else the
// first end.
MX_VECTOR_t TargetOf(MX_VERTEX_t vertex, const std::vector<PolylineEnd>& ends,
                     const std::optional<MX_VECTOR_t>& closedStart = std::nullopt) {
  MX_VECTOR_t position{};
  // Keeping the vertex's own position when some end already lies there spares that polyline from
  // being replaced.
  if (Vertex::AskPosition(vertex, position) == MX_ERROR_none &&
      std::ranges::any_of(ends, [&](const PolylineEnd& end) {
        return DistanceSquared(end.position, position) < kLinearResolutionSquared;
      }))
    return position;
  // `ends` must not be empty here; both callers return earlier when it is.
  return closedStart.value_or(ends.front().position);
}

// The two lists grow in step, so index i names a carrier and its polyline in both. Ends within the
// linear resolution of the target are left out; when that holds for all of them the lists stay as
// they were and only the vertex is moved.
void AppendThoseAway(const std::vector<PolylineEnd>& ends, const MX_VECTOR_t& target,
                     std::vector<int>& carriers, std::vector<int>& polylines) {
  for (const PolylineEnd& end : ends) {
    if (DistanceSquared(end.position, target) < kLinearResolutionSquared) continue;
    carriers.push_back(end.carrier);
    polylines.push_back(end.polyline);
  }
}

// The stretch of the mesh's boundary that replaces the polyline, ending at the target and running
// as the polyline does.
std::optional<MX_CURVE_t> ReplacementFromMesh(MX_CURVE_t polyline, MX_SURF_t mesh,
                                              const MX_VECTOR_t& target) {
  Points points;
  MX_INTERVAL_t interval{};
  if (!HasEntityClass(mesh, MX_CLASS_mesh) ||
      Common::AskPlinePositions(polyline, points) != MX_ERROR_none || points.size() < 2 ||
      Curve::AskInterval(polyline, interval) != MX_ERROR_none)
    return std::nullopt;
  // The end nearer the target is replaced by it; on a tie the last.
  const bool lastStays = Distance(target, points.back()) > Distance(target, points.front());
  // For a polyline from (0,0,0) to (10,0,0) and a target at (10.1,0,0), the last point is the
  // nearer one, so the new stretch runs from (0,0,0) to (10.1,0,0). The far end keeps its place,
  // and with it the connection at the other vertex.
  const MX_VECTOR_t start = lastStays ? target : points.front();
  const MX_VECTOR_t end = lastStays ? points.back() : target;
  MX_VECTOR_t middle{};
  if (Curve::FindVectors(polyline, interval, middle, /*atMidParam=*/false) != MX_ERROR_none)
    return std::nullopt;

  std::vector<MX_CURVE_t> boundaries;
  if (Common::FindMeshLaminarFins(mesh, std::span(&start, 1), boundaries) != MX_ERROR_none)
    return std::nullopt;
  // Without exactly one boundary through the start there is no telling which to follow, so
  // whatever was found is deleted and the polyline stays.
  if (boundaries.size() != 1) {
    Common::DeleteExistingEntities(boundaries);
    return std::nullopt;
  }
  ScopedSingleGeomTag held(boundaries.front());
  const MX_CURVE_t boundary = held.Get();
  double onPolyline = 0.0, onBoundary = 0.0;
  MX_VECTOR_t alongPolyline{}, alongBoundary{};
  MX_CURVE_t piece = MX_ENTITY_null;
  if (Curve::ParameteriseVector(polyline, middle, onPolyline) == MX_ERROR_none &&
      Curve::ParameteriseVector(boundary, middle, onBoundary) == MX_ERROR_none &&
      Curve::EvalTangent(polyline, onPolyline, alongPolyline) == MX_ERROR_none &&
      Curve::EvalTangent(boundary, onBoundary, alongBoundary) == MX_ERROR_none) {
    // Both tangents are taken at the parameters of the same point, so the sign tells whether the
    // curves run the same way: (1,0,0) against (-1,0,0) gives -1, and the stretch is asked for
    // with false. At 0 no direction can be chosen and `piece` stays null.
    const double alignment = Dot(alongPolyline, alongBoundary);
    if (alignment != 0) Common::SubPline(boundary, start, end, alignment > 0, piece);
  }
  held.Reset();
  if (!Common::EntityExists(piece)) return std::nullopt;
  return piece;
}

// The replacement from the mesh, turned to run with a curve of the given sense, and its interval.
bool OrientedReplacement(MX_CURVE_t polyline, MX_SURF_t mesh, const MX_VECTOR_t& target, bool sense,
                         MX_CURVE_t& piece, MX_INTERVAL_t& interval) {
  const std::optional<MX_CURVE_t> found = ReplacementFromMesh(polyline, mesh, target);
  if (!found) return false;
  piece = *found;
  // With a false sense the owner runs against its curve. Reversing the piece lets it be attached
  // in the owner's own direction, and the interval is asked for only afterwards, so that it
  // belongs to the curve as attached.
  return (sense || Curve::ReverseInPlace(piece) == MX_ERROR_none) &&
         Curve::AskInterval(piece, interval) == MX_ERROR_none;
}

// The mesh comes from the face of the edge's positive fin. The old curve is detached only once its
// replacement is ready, so an edge for which none is found keeps its polyline; if the attaching
// fails, the caller's mark has to bring the old curve back.
bool ReplaceEdgePolyline(MX_EDGE_t edge, MX_CURVE_t polyline, const MX_VECTOR_t& target) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_LOGICAL_t sense = true;
  MX_FIN_t fin = MX_ENTITY_null;
  MX_FACE_t face = MX_ENTITY_null;
  MX_SURF_t mesh = MX_ENTITY_null;
  bool positive = true;
  if (Edge::AskOrientedCurveRaw(edge, curve, sense) != MX_ERROR_none ||
      Edge::AskPositiveFin(edge, fin, positive) != MX_ERROR_none ||
      Fin::AskFace(fin, face) != MX_ERROR_none || Face::AskSurf(face, mesh) != MX_ERROR_none)
    return false;
  MX_CURVE_t piece = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  return OrientedReplacement(polyline, mesh, target, sense, piece, interval) &&
         Topol::DetachGeom(edge, /*deleteDetached=*/false) == MX_ERROR_none &&
         Edge::AttachCurveOverInterval(edge, piece, /*sense=*/true, interval) == MX_ERROR_none;
}

// Works as for an edge, but takes the mesh from the fin's own face, since the two fins of an edge
// can lie on different surfaces.
bool ReplaceFinPolyline(MX_FIN_t fin, MX_CURVE_t polyline, const MX_VECTOR_t& target) {
  MX_CURVE_t curve = MX_ENTITY_null;
  bool sense = true;
  MX_FACE_t face = MX_ENTITY_null;
  MX_SURF_t mesh = MX_ENTITY_null;
  if (Fin::AskOrientedCurve(fin, curve, sense) != MX_ERROR_none ||
      Fin::AskFace(fin, face) != MX_ERROR_none || Face::AskSurf(face, mesh) != MX_ERROR_none)
    return false;
  MX_CURVE_t piece = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  return OrientedReplacement(polyline, mesh, target, sense, piece, interval) &&
         Topol::DetachGeom(fin, /*deleteDetached=*/false) == MX_ERROR_none &&
         Fin::AttachCurves(fin, piece, interval, /*suspendContinuityCheck=*/true) == MX_ERROR_none;
}

// The end at the vertex of the fin's curve, and the other fin of its edge (0 for none) with the
// start of that fin's curve.
bool AskFinEnds(MX_FIN_t fin, MX_VECTOR_t& end, MX_FIN_t& other, MX_VECTOR_t& otherStart) {
  std::array<MX_VECTOR_t, 2> ends{}, otherEnds{};
  if (Fin::AskEndPositions(fin, ends, /*allowNominal=*/false) != MX_ERROR_none ||
      Fin::AskNextOfEdge(fin, other) != MX_ERROR_none)
    return false;
  // The fin arrives at the vertex, so its second end is the one there; its partner runs the other
  // way and has its first end there.
  end = ends[1];
  // On an edge with a single fin the next fin is the fin itself.
  if (other == fin) other = MX_ENTITY_null;
  // A failed query of the partner's ends is no failure of the whole: `otherStart` then keeps the
  // value it came with.
  if (other != MX_ENTITY_null && Fin::AskEndPositions(other, otherEnds, false) == MX_ERROR_none)
    otherStart = otherEnds[0];
  return true;
}

// Sorts one fin that arrives at the vertex: the polyline end of its curve, or else of its
// partner's, goes to `ends`, and the end of a curve that meets that polyline there to `others`, as
// does that of a fin on other geometry when they are included. False when a query fails or neither
// curve is a polyline.
bool SortFinAtVertex(MX_FIN_t fin, bool includeOtherFins, std::vector<PolylineEnd>& ends,
                     Points& others) {
  MX_EDGE_t edge = MX_ENTITY_null;
  bool tolerant = true;
  if (Fin::AskEdge(fin, edge) != MX_ERROR_none) return false;
  const GeomCategory category = Edge::CategoriseGeom(edge);
  // An edge that cannot tell whether its fins are tolerant is treated as if they were.
  if (Edge::AreFinsTolerant(edge, tolerant) != MX_ERROR_none) tolerant = true;
  // From release 32.1.1 a fin on mesh geometry whose edge has no tolerant fins is handled like one
  // on other geometry: it is left out, or only its end is noted.
  if (!IsMeshCategory(category) || (!tolerant && NeedsTolerantFinEdges())) {
    if (!includeOtherFins) return true;
    std::array<MX_VECTOR_t, 2> finEnds{};
    if (Fin::AskEndPositions(fin, finEnds, false) != MX_ERROR_none) return false;
    others.push_back(finEnds[1]);
    return true;
  }
  MX_VECTOR_t end{}, otherStart{};
  MX_FIN_t other = MX_ENTITY_null;
  MX_CURVE_t curve = MX_ENTITY_null, otherCurve = MX_ENTITY_null;
  bool sense = true, otherSense = true;
  if (!AskFinEnds(fin, end, other, otherStart) ||
      Fin::AskOrientedCurve(fin, curve, sense) != MX_ERROR_none ||
      (other != MX_ENTITY_null &&
       Fin::AskOrientedCurve(other, otherCurve, otherSense) != MX_ERROR_none))
    return false;
  // The fin's own polyline takes precedence, even when the partner has one too. The partner's
  // start is noted only when it lies on an SP-curve.
  if (HasEntityClass(curve, MX_CLASS_pline)) {
    ends.push_back({end, curve, fin});
    if (HasEntityClass(otherCurve, MX_CLASS_spcurve)) others.push_back(otherStart);
    return true;
  }
  if (!HasEntityClass(otherCurve, MX_CLASS_pline)) return false;
  // Here the partner carries the polyline, so it is the partner that is recorded for replacement,
  // while this fin's end only has to be covered by the radius.
  ends.push_back({otherStart, otherCurve, other});
  others.push_back(end);
  return true;
}

}  // namespace

// Collects the polyline ends that lie away from the target, each with its edge. Every edge at the
// vertex has to be a mesh edge on a polyline; a single other one makes the result false, and then
// `target` and the lists are not written.
bool CollectPolylineEndsAtVertex(MX_VERTEX_t vertex, MX_VECTOR_t& target, std::vector<int>& edges,
                                 std::vector<int>& polylines) {
  std::vector<int> atVertex;
  std::vector<bool> endsHere;
  if (Vertex::AskOrientedEdgesAndSenses(vertex, atVertex, endsHere) != MX_ERROR_none) return false;
  bool failed = false;
  std::optional<MX_VECTOR_t> closedStart;
  std::vector<PolylineEnd> ends;
  for (std::size_t i = 0; i < atVertex.size(); ++i) {
    const MX_EDGE_t edge = atVertex[i];
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_LOGICAL_t sense = true;
    MX_VECTOR_t start{}, end{};
    bool closed = false;
    if (Edge::CategoriseGeom(edge) != GeomCategory::kMesh ||
        Edge::AskOrientedCurveRaw(edge, curve, sense) != MX_ERROR_none ||
        !HasEntityClass(curve, MX_CLASS_pline) ||
        Common::AskPlineValues(curve, start, end, closed) != MX_ERROR_none) {
      failed = true;
      continue;
    }
    // A closed polyline has no loose end to move. Its start only serves as a possible target, and
    // a vertex with nothing but closed polylines gives false.
    if (closed) {
      closedStart = start;
      continue;
    }
    // The curve's end is at the vertex when the edge ends here and runs with its curve, or starts
    // here and runs against it; in the two mixed cases it is the curve's start.
    ends.push_back({endsHere[i] == (sense != 0) ? end : start, curve, edge});
  }
  if (failed || ends.empty()) return false;
  target = TargetOf(vertex, ends, closedStart);
  AppendThoseAway(ends, target, edges, polylines);
  return true;
}

// Does the same for the curves of the fins arriving at the vertex, and also finds the radius round
// the target that covers the ends which are not moved.
bool CollectPolylineFinEndsAtVertex(MX_VERTEX_t vertex, bool includeOtherFins, MX_VECTOR_t& target,
                                    double& radius, std::vector<int>& fins,
                                    std::vector<int>& polylines) {
  std::vector<int> arriving;
  if (Vertex::AskFinsWithEdgeSense(vertex, arriving) != MX_ERROR_none) return false;
  bool failed = false;
  std::vector<PolylineEnd> ends;
  Points others;
  for (const MX_FIN_t fin : arriving)
    if (!SortFinAtVertex(fin, includeOtherFins, ends, others)) failed = true;
  if (failed) return false;
  // No polyline end is a success, but target and radius are not written, so the caller must have
  // set them beforehand.
  if (ends.empty()) return true;
  target = TargetOf(vertex, ends);
  AppendThoseAway(ends, target, fins, polylines);
  double precision = 0.0;
  if (Vertex::AskPrecision(vertex, precision) != MX_ERROR_none) precision = 0.0;
  radius = std::max(kLeastFinEndRadius, precision);
  // The radius grows to the farthest of the other ends: with a vertex precision of 1e-8 and ends
  // at 7e-7 and 2e-6 from the target it becomes 2e-6; without other ends it is 5e-8.
  for (const MX_VECTOR_t& point : others) radius = std::max(radius, Distance(target, point));
  return true;
}

// Replaces the curves of all edges that end away from the target, or of none. The vertex follows
// last, and with `setExact` a tolerant one is made exact in the same step as it is moved.
bool RepairVertexPolylineEdges(MX_VERTEX_t vertex, bool setExact) {
  MX_VECTOR_t target{};
  std::vector<int> edges, polylines;
  if (!CollectPolylineEndsAtVertex(vertex, target, edges, polylines)) return false;
  ScopedMark mark;
  if (!mark.Exists()) return false;
  bool succeeded = true;
  for (std::size_t i = 0; i < edges.size() && succeeded; ++i)
    succeeded = ReplaceEdgePolyline(edges[i], polylines[i], target);
  double precision = 0.0;
  succeeded = succeeded && Vertex::AskPrecision(vertex, precision) == MX_ERROR_none &&
              (setExact && precision > kExactPrecision
                   ? Vertex::SetPrecisionAndMove(vertex, target, kExactPrecision)
                   : Vertex::MoveTo(vertex, target)) == 0;
  if (!succeeded) mark.RollBack();
  return succeeded;
}

// Repairs the fin curves at the vertex in the same way. With `useRadius` the vertex also takes the
// radius that covers the remaining ends as its precision; otherwise it is only moved and the
// radius plays no part.
bool RepairPolylineEdgeTolerance(MX_VERTEX_t vertex, double tolerance, bool setEdgePrecisions,
                                 bool useRadius, bool allFins) {
  // Without any polyline end these stay as the vertex is.
  MX_VECTOR_t target{};
  double radius = kExactPrecision;
  if (Vertex::AskPrecisionAndPosition(vertex, target, radius) != MX_ERROR_none) return false;
  std::vector<int> fins, polylines;
  if (!CollectPolylineFinEndsAtVertex(vertex, allFins, target, radius, fins, polylines))
    return false;
  ScopedMark mark;
  if (!mark.Exists()) return false;
  bool succeeded = true;
  for (std::size_t i = 0; i < fins.size() && succeeded; ++i)
    succeeded = ReplaceFinPolyline(fins[i], polylines[i], target);
  if (succeeded && useRadius) {
    // A radius above the tolerance fails the whole repair: 2e-6 against a tolerance of 1e-6 rolls
    // back the fin curves already replaced.
    succeeded =
        radius <= tolerance && Vertex::SetPrecisionAndMove(vertex, target, radius) == MX_ERROR_none;
  } else if (succeeded) {
    succeeded = Vertex::MoveTo(vertex, target) == MX_ERROR_none;
  }
  if (succeeded) {
    // These last adjustments come only after the repair has succeeded, and their results are not
    // looked at, so a failure here does not undo it. Exact edges keep their precision.
    Vertex::OptimisePrecision(vertex, tolerance);
    std::vector<int> edges;
    if (setEdgePrecisions && Vertex::AskOrientedEdgesVector(vertex, edges) == MX_ERROR_none) {
      for (const MX_EDGE_t edge : edges)
        SetEdgePrecision(edge, tolerance, {.keepExactEdges = true});
    }
  }
  if (!succeeded) mark.RollBack();
  return succeeded;
}

}  // namespace mendrix
