/*
 * Moves a vertex to the place where the curves of its edges meet. RecomputeVertexPoint gathers one
 * meeting per pair of edges through Meetings, which asks IntersectEdgeCurveSets for each pair;
 * that in turn looks for a shared surface, collects the curves of both edges and tries them
 * against each other. The mean of the meetings becomes the new point, provided it lies near enough
 * to the old one. Only after the point has been replaced are the tolerances repaired, and last of
 * all the precision may be widened to cover the scatter of the meetings.
 */
#include "core/healutil/vertices/vertex_point_recomputation.h"

#include <algorithm>
#include <utility>

#include "api/attrib_snapshot.h"
#include "api/trace.h"
#include "api/version.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "kernel/codes.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/curve/intersection.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/face/queries.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/scoped_geom.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

// From this many edges only the curves of neighbours round the vertex are intersected.
constexpr std::size_t kManyEdges = 10;
// Of several meetings, the nearest is taken only this close to the vertex.
constexpr double kLargestMeetingDistance = 0.001;
// A spread is taken as the precision only up to this many times the present one.
constexpr double kLargestSpreadRatio = 10.0;

// The number of pairs grows with the square of the edge count: 12 edges make 66 pairs, but only
// one pair per fin in the neighbour scheme. Older behaviour versions keep to all pairs, so their
// results do not change.
bool IntersectsNeighboursOnly(int version, std::size_t edgeCount) {
  return edgeCount >= kManyEdges && IsVersionAtLeast(version, Release(32, 1, 1));
}

std::vector<MX_VECTOR_t> Meetings(MX_VERTEX_t vertex, const std::vector<int>& edges, int version) {
  std::vector<MX_VECTOR_t> points;
  // A pair that does not meet, or whose queries fail, adds no point and does not stop the others.
  const auto meet = [&](MX_EDGE_t first, MX_EDGE_t second) {
    MX_VECTOR_t point{};
    if (IntersectEdgeCurveSets(vertex, first, second, point) == MX_ERROR_none)
      points.push_back(point);
  };
  if (!IntersectsNeighboursOnly(version, edges.size())) {
    for (std::size_t i = 0; i < edges.size(); ++i)
      for (std::size_t j = i + 1; j < edges.size(); ++j) meet(edges[i], edges[j]);
    return points;
  }
  std::vector<int> fins;
  ToMXApi::Vertex::AskFinsWithEdgeSense(vertex, fins);
  // A fin and its successor in the loop belong to edges that follow each other round a face, so
  // their curves are expected to meet at the vertex. A fin whose neighbour cannot be found is
  // passed over.
  for (const MX_FIN_t fin : fins) {
    MX_FIN_t next = MX_ENTITY_null;
    MX_EDGE_t edge = MX_ENTITY_null;
    MX_EDGE_t nextEdge = MX_ENTITY_null;
    if (ToMXApi::Fin::AskNextInLoop(fin, next) != MX_ERROR_none ||
        ToMXApi::Fin::AskEdge(fin, edge) != MX_ERROR_none ||
        ToMXApi::Fin::AskEdge(next, nextEdge) != MX_ERROR_none) {
      continue;
    }
    meet(edge, nextEdge);
  }
  return points;
}

// Gives the vertex the new point with the attributes of the old one. False, keeping the old point,
// when it cannot be attached.
bool ReplacePointKeepingAttribs(MX_VERTEX_t vertex, MX_POINT_t point) {
  MX_POINT_t old = MX_ENTITY_null;
  if (ToMXApi::Vertex::AskPoint(vertex, old) != MX_ERROR_none) return false;
  AttribSnapshots snapshots;
  // The attributes must be taken off before the swap, since the old point is deleted once the new
  // one is in place.
  SnapshotGeometryAttribsAndDetach(vertex, snapshots);
  if (ToMXApi::Vertex::ReplacePoint(vertex, point) != MX_ERROR_none) {
    if (old != MX_ENTITY_null) ToMXApi::Vertex::ReplacePoint(vertex, old);
    return false;
  }
  ApplyAttribSnapshots(point, snapshots);
  // Deleted only now, when the vertex has let go of it; until the replacement succeeds the old
  // point is needed for going back.
  if (old != MX_ENTITY_null) ToMXApi::Common::DeleteEntity(old);
  return true;
}

}  // namespace

bool RecomputeVertexPoint(MX_VERTEX_t vertex, int version, double largestMove) {
  std::vector<int> edges;
  if (ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges) != MX_ERROR_none || edges.size() < 2)
    return false;
  const std::vector<MX_VECTOR_t> points = Meetings(vertex, edges, version);
  // Without a meeting there is nothing to move to, which counts as success and leaves the vertex
  // as it is.
  if (points.empty()) return true;

  MX_VECTOR_t target = points.front();
  double spread = 0.0;
  // Two edges form a single pair and so give at most one meeting, which is the target itself with
  // a spread of 0. With more edges the spread is the largest distance from the mean: meetings at
  // 0, 0.001 and 0.005 along a line give a mean of 0.002 and a spread of 0.003.
  if (edges.size() != 2) {
    MX_VECTOR_t sum{};
    for (const MX_VECTOR_t& point : points) sum = sum + point;
    target = sum * (1.0 / static_cast<double>(points.size()));
    for (const MX_VECTOR_t& point : points) spread = std::max(spread, Distance(target, point));
  }
  double move = 0.0;
  // A distance that cannot be measured counts as no move, so the limit below does not stop it.
  if (!VertexPointDistance(vertex, target, move)) move = 0.0;
  if (move > largestMove) {
    DebugTrace("\nCompute point is far away from Original point !!! ");
    DebugTrace("Distance is %f \n", move);
    return false;
  }

  ScopedEntity point;
  if (ToMXApi::Common::CreatePointRaw(target, point.Out()) == MX_ERROR_none &&
      ReplacePointKeepingAttribs(vertex, point.Get())) {
    // The vertex now holds the point, so the scoped owner has to give it up. If the replacement
    // failed, it stays with the scoped owner.
    point.Release();
    RepairEdgeTolerance(vertex, largestMove, false, true, false);
  }
  double precision = 0.0;
  // The precision is read after the repair, which may have changed it. With a precision of 1e-5, a
  // spread of 5e-5 is taken, or 3e-5 if that is largestMove; a spread of 2e-4 is over ten times
  // the precision and is ignored. For two edges the spread of 0 never passes.
  if (ToMXApi::Vertex::AskPrecision(vertex, precision) == MX_ERROR_none && precision < spread &&
      spread < kLargestSpreadRatio * precision) {
    ToMXApi::Vertex::SetPrecision(vertex, std::min(spread, largestMove));
  }
  return true;
}

int IntersectEdgeCurveSets(MX_VERTEX_t vertex, MX_EDGE_t first, MX_EDGE_t second,
                           MX_VECTOR_t& point) {
  MX_SURF_t surf = MX_ENTITY_null;
  // The result may be ignored: surf is null when the edges share no surface, and the curves are
  // then intersected without one.
  FindCommonFaceSurf(first, second, surf);
  std::vector<MX_CURVE_t> firstCurves;
  std::vector<MX_CURVE_t> secondCurves;
  if (const int code = CollectEdgeOrFinCurves(first, false, firstCurves)) return code;
  if (const int code = CollectEdgeOrFinCurves(second, false, secondCurves)) return code;
  // The first pair of curves that meets decides, so the order in which they were collected
  // matters. A pair with an unknown interval is skipped.
  for (const MX_CURVE_t a : firstCurves) {
    for (const MX_CURVE_t b : secondCurves) {
      MX_INTERVAL_t aInterval{};
      MX_INTERVAL_t bInterval{};
      if (ToMXApi::Curve::AskInterval(a, aInterval) != MX_ERROR_none ||
          ToMXApi::Curve::AskInterval(b, bInterval) != MX_ERROR_none) {
        continue;
      }
      if (IntersectCurvesAtVertex(vertex, a, aInterval, b, bInterval, surf, point))
        return MX_ERROR_none;
    }
  }
  return 1;
}

bool IntersectCurvesAtVertex(MX_VERTEX_t vertex, MX_CURVE_t first,
                             const MX_INTERVAL_t& firstInterval, MX_CURVE_t second,
                             const MX_INTERVAL_t& secondInterval, MX_SURF_t surf,
                             MX_VECTOR_t& point) {
  std::vector<MX_VECTOR_t> meetings;
  if (ToMXApi::Curve::IntersectCurveWithCurveOf(first, firstInterval, second, secondInterval, surf,
                                                meetings) != MX_ERROR_none ||
      meetings.empty()) {
    return false;
  }
  // A single meeting is accepted at whatever distance; RecomputeVertexPoint limits the move later.
  // The distance limit here only guards the choice among several.
  if (meetings.size() == 1) {
    point = meetings.front();
    return true;
  }
  MX_VECTOR_t position{};
  if (ToMXApi::Vertex::AskPosition(vertex, position) != MX_ERROR_none) return false;
  const auto nearest = std::ranges::min_element(
      meetings, {},
      [&position](const MX_VECTOR_t& meeting) { return DistanceSquared(meeting, position); });
  // The limit itself is excluded: a nearest meeting 0.0004 away is taken, one exactly 0.001 away
  // is refused.
  if (Distance(*nearest, position) >= kLargestMeetingDistance) return false;
  point = *nearest;
  return true;
}

int CollectEdgeOrFinCurves(MX_EDGE_t edge, bool addNominal, std::vector<MX_CURVE_t>& curves) {
  MX_CURVE_t curve = MX_ENTITY_null;
  if (const int code = ToMXApi::Edge::AskOrientedCurve(edge, curve)) return code;
  // An edge with a curve of its own yields just that one; fins and nominal curve are looked at
  // only for an edge without.
  if (curve != MX_ENTITY_null) {
    curves.push_back(curve);
    return MX_ERROR_none;
  }
  std::vector<int> fins;
  int code = ToMXApi::Edge::AskFinsVector(edge, fins);
  if (code != MX_ERROR_none) return code;
  bool usable = true;
  if (fins.size() == 2) {
    bool positive = true;
    code = ToMXApi::Fin::IsPositiveBool(fins[0], positive);
    usable = code == MX_ERROR_none;
    // Of two fins one is positive, so if the first is not, swapping puts the positive one in
    // front. When the sense cannot be asked, no fin curve is added.
    if (usable && !positive) std::swap(fins[0], fins[1]);
  }
  for (const MX_FIN_t fin : usable ? fins : std::vector<int>{}) {
    MX_CURVE_t finCurve = MX_ENTITY_null;
    bool sense = true;
    code = ToMXApi::Fin::AskOrientedCurve(fin, finCurve, sense);
    if (code == MX_ERROR_none && finCurve != MX_ENTITY_null) curves.push_back(finCurve);
  }
  if (addNominal) {
    MX_CURVE_t nominal = MX_ENTITY_null;
    code = ToMXApi::Edge::AskCurveNominal(edge, nominal);
    if (code == MX_ERROR_none && nominal != MX_ENTITY_null) curves.push_back(nominal);
  }
  return code;
}

bool FindCommonFaceSurf(MX_EDGE_t first, MX_EDGE_t second, MX_SURF_t& surf) {
  surf = MX_ENTITY_null;
  std::vector<int> firstFaces;
  std::vector<int> secondFaces;
  if (ToMXApi::Edge::AskFacesVector(first, firstFaces) != MX_ERROR_none ||
      ToMXApi::Edge::AskFacesVector(second, secondFaces) != MX_ERROR_none) {
    return false;
  }
  std::vector<MX_SURF_t> secondSurfs;
  for (const MX_FACE_t face : secondFaces) {
    MX_SURF_t other = MX_ENTITY_null;
    // A failed query leaves a null placeholder. It can never match, because null surfaces of the
    // first edge's faces are skipped below.
    secondSurfs.push_back(ToMXApi::Face::AskSurf(face, other) == MX_ERROR_none ? other
                                                                               : MX_ENTITY_null);
  }
  for (const MX_FACE_t face : firstFaces) {
    MX_SURF_t own = MX_ENTITY_null;
    if (ToMXApi::Face::AskSurf(face, own) != MX_ERROR_none || own == MX_ENTITY_null) continue;
    // Surfaces are compared by tag, so two different faces on the same surface entity count as a
    // match, while equal shapes in separate entities do not.
    if (std::ranges::find(secondSurfs, own) != secondSurfs.end()) {
      surf = own;
      return true;
    }
  }
  return false;
}

}  // namespace mendrix
