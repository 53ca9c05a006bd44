// The small pieces of geometry that the repair of an edge or a vertex needs. What is made belongs
// to the caller.
#pragma once

#include <vormel/analytic.h>

namespace mendrix {

class RigidTransform;

// 0 if the kernel refuses.
MX_SURF_t CreateCylinderFromBasis(double radius, const MX_VECTOR_t& axis,
                                  const MX_VECTOR_t& location, const MX_VECTOR_t& refDirection);

MX_VECTOR_t ConeApex(const MX_CONE_form_t& cone);
MX_VECTOR_t ConeApex(MX_CONE_t cone);

// The plane of an edge on a circle or an ellipse, if `direction` lies in it within the angular
// tolerance of the relation tests. It is added to the face's body as construction geometry.
bool MakePlaneOfCircularEdge(MX_EDGE_t edge, MX_FACE_t face, const MX_VECTOR_t& direction,
                             MX_SURF_t& plane);

// A surface that stands on an edge with one face, along that face's mean normal: the edge's plane,
// or its curve swept. kGoalNotReached for every failure.
int MakeSurfaceThroughEdgeAlongDirection(MX_EDGE_t edge, MX_SURF_t& surf);

// The branch of the intersection, or the crossing, within 1e-6 of the vertex.
bool IntersectionCurveThroughVertex(MX_SURF_t first, MX_SURF_t second, MX_VERTEX_t vertex,
                                    MX_CURVE_t& curve);
bool CurveIntersectionAtVertex(MX_CURVE_t first, MX_CURVE_t second, MX_VERTEX_t vertex,
                               MX_VECTOR_t& crossing);

// Moves the vertex; its new point has the attributes of the old.
void ReplaceVertexPointKeepingAttribs(MX_VERTEX_t vertex, const MX_VECTOR_t& position);

// Replaces an orphan surface by its moved copy; MX_ERROR_failed if none can be made.
int TransformSurfaceInPlace(MX_SURF_t& surf, const RigidTransform& transform);

}  // namespace mendrix
