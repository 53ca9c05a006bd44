/*
 * Builds and replaces single pieces of geometry around an edge or a vertex: planes, cylinders,
 * swept surfaces, intersection branches and moved copies. A surface through an edge starts from
 * the mean normal along it, tries the plane of a circle or ellipse and falls back on sweeping the
 * curve. The two intersection functions look inside a tiny box round a vertex and accept a result
 * by its distance from that vertex. Where something is replaced, the new piece or a snapshot
 * exists before the old one is given up.
 */
#include "core/util/topology/construction.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <vormel/errors.h>

#include "api/attrib_snapshot.h"
#include "core/util/relations/comparators.h"
#include "core/util/topology/closest_params.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/body/geometry.h"
#include "kernel/codes.h"
#include "kernel/common/analytic.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/intersection.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/face/queries.h"
#include "kernel/geom/range.h"
#include "kernel/surf/intersection.h"
#include "kernel/values/box.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/position.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

// Serves both as the growth of the search box and as the greatest distance at which a result still
// belongs to the vertex.
constexpr double kReachOfVertex = 1e-6;

MX_BOX_t BoxRound(const MX_VECTOR_t& position) {
  return GrownBox(BoxFromCorners(position, position), kReachOfVertex);
}

// The class is checked before the form is asked for, so the kernel is not asked for a circle's
// form of some other curve. Any class but circle and ellipse gives no placement.
std::optional<MX_PLACEMENT_t> PlacementOfConic(MX_CURVE_t curve) {
  const MX_CLASS_t curveClass = Common::AskEntityClass(curve);
  if (MX_CIRCLE_form_t circle;
      curveClass == MX_CLASS_circle && Common::AskCircleForm(curve, circle) == MX_ERROR_none)
    return circle.placement;
  if (MX_ELLIPSE_form_t ellipse;
      curveClass == MX_CLASS_ellipse && Common::AskEllipseForm(curve, ellipse) == MX_ERROR_none)
    return ellipse.placement;
  return std::nullopt;
}

}  // namespace

MX_SURF_t CreateCylinderFromBasis(double radius, const MX_VECTOR_t& axis,
                                  const MX_VECTOR_t& location, const MX_VECTOR_t& refDirection) {
  MX_SURF_t cylinder = MX_ENTITY_null;
  return Common::CreateCyl({{location, axis, refDirection}, radius}, cylinder) == MX_ERROR_none
             ? cylinder
             : MX_ENTITY_null;
}

// Steps back along the axis from the location, where the cone has its given radius, to where the
// radius is zero. With radius 2 and a half angle of 45 degrees the tangent is 1, so the apex lies
// 2 behind the location.
MX_VECTOR_t ConeApex(const MX_CONE_form_t& cone) {
  return cone.placement.location - cone.radius / std::tan(cone.half_angle) * cone.placement.axis;
}

// A cone that cannot be read gives the zero vector, the same value as an apex at the origin.
MX_VECTOR_t ConeApex(MX_CONE_t cone) {
  MX_CONE_form_t form{};
  return Common::AskCone(cone, form) == MX_ERROR_none ? ConeApex(form) : MX_VECTOR_t{};
}

bool MakePlaneOfCircularEdge(MX_EDGE_t edge, MX_FACE_t face, const MX_VECTOR_t& direction,
                             MX_SURF_t& plane) {
  MX_CURVE_t curve = MX_ENTITY_null;
  Edge::AskCurve(edge, curve);
  const std::optional<MX_PLACEMENT_t> placement = PlacementOfConic(curve);
  // A direction lies in the plane when it is perpendicular to the plane's axis, so the dot product
  // of the two must be near 0. For unit vectors it is the sine of the tilt out of the plane: 30
  // degrees gives 0.5 and is refused.
  if (!placement || std::abs(Dot(placement->axis, direction)) > ThreadRelationTolerances().angular)
    return false;
  ScopedGeomTag made;
  MX_BODY_t body = MX_ENTITY_null;
  if (Common::CreatePlaneFromBasisSet(*placement, made.Out()) != MX_ERROR_none ||
      Face::AskBody(face, body) != MX_ERROR_none)
    return false;
  if (Body::AddGeomToPart(body, made.Get()) != MX_ERROR_none) return false;
  // Released from its holder only once the body has taken the plane. The output is untouched on
  // failure, so the caller can go on to another construction with the same variable.
  plane = made.Release();
  return true;
}

int MakeSurfaceThroughEdgeAlongDirection(MX_EDGE_t edge, MX_SURF_t& surf) {
  MX_FACE_t face = MX_ENTITY_null;
  MX_VECTOR_t direction{};
  if (Edge::AskOnlyFace(edge, face) != MX_ERROR_none ||
      AverageSurfNormalAlongEdge(edge, face, direction) != MX_ERROR_none)
    return kGoalNotReached;
  // The plane is tried first and is already attached to the face's body when it comes back. A
  // curve that is no conic, or a normal that leaves the conic's plane, leads to the sweep.
  if (MakePlaneOfCircularEdge(edge, face, direction, surf)) return MX_ERROR_none;
  MX_CURVE_t curve = MX_ENTITY_null;
  const bool swept = Edge::AskCurve(edge, curve) == MX_ERROR_none &&
                     Curve::Sweep(curve, direction, surf) == MX_ERROR_none;
  return swept ? MX_ERROR_none : kGoalNotReached;
}

bool IntersectionCurveThroughVertex(MX_SURF_t first, MX_SURF_t second, MX_VERTEX_t vertex,
                                    MX_CURVE_t& curve) {
  if (first == MX_ENTITY_null || second == MX_ENTITY_null) return false;
  curve = MX_ENTITY_null;
  const MX_VECTOR_t position = VertexPosition(vertex);
  const MX_BOX_t box = BoxRound(position);
  std::vector<MX_CURVE_t> branches;
  Surf::IntersectSurfsInBox(first, second, &box, branches);
  for (const MX_CURVE_t branch : branches) {
    MX_RANGE_record_t nearest{};
    // A branch that cannot be measured ends the search without a result; one that is merely too
    // far away is passed over.
    if (Geom::RangeVectorTolerant(branch, position, kReachOfVertex, nearest) != MX_ERROR_none)
      break;
    if (nearest.distance > kReachOfVertex) continue;
    // The branch is copied because all branches, the matching one included, are deleted below. The
    // first branch within reach wins.
    Common::CopyEntity(branch, curve);
    break;
  }
  Common::DeleteExistingEntities(branches);
  return curve != MX_ENTITY_null;
}

bool CurveIntersectionAtVertex(MX_CURVE_t first, MX_CURVE_t second, MX_VERTEX_t vertex,
                               MX_VECTOR_t& crossing) {
  if (first == MX_ENTITY_null || second == MX_ENTITY_null) return false;
  const MX_VECTOR_t position = VertexPosition(vertex);
  std::vector<MX_VECTOR_t> crossings;
  Curve::IntersectCurveInBox(first, second, BoxRound(position), crossings);
  // The corners of the box are farther from the vertex than its sides, so being in the box is not
  // enough. Squares are compared to spare the root, and a distance of exactly the reach does not
  // count.
  const auto found = std::ranges::find_if(crossings, [&](const MX_VECTOR_t& candidate) {
    return DistanceSquared(candidate, position) < kReachOfVertex * kReachOfVertex;
  });
  if (found != crossings.end()) crossing = *found;
  return found != crossings.end();
}

void ReplaceVertexPointKeepingAttribs(MX_VERTEX_t vertex, const MX_VECTOR_t& position) {
  MX_POINT_t point = MX_ENTITY_null;
  AttribSnapshots attribs;
  // The snapshot must come before the move, which gives the vertex another point. That is why the
  // point is asked for again afterwards, before the attributes are applied.
  if (Vertex::AskPoint(vertex, point) == MX_ERROR_none && point != MX_ENTITY_null)
    SnapshotEntityAttribs(point, attribs);
  if (Vertex::MoveTo(vertex, position) == MX_ERROR_none &&
      Vertex::AskPoint(vertex, point) == MX_ERROR_none)
    ApplyAttribSnapshots(point, attribs);
}

int TransformSurfaceInPlace(MX_SURF_t& surf, const RigidTransform& transform) {
  MX_SURF_t moved = MX_ENTITY_null;
  // The old surface is deleted only after the copy exists, so on failure the caller still holds a
  // valid one. On success other copies of the old tag are dead.
  if (!transform.TransformSurface(surf, moved)) return MX_ERROR_failed;
  Common::DeleteEntity(surf);
  surf = moved;
  return MX_ERROR_none;
}

}  // namespace mendrix
