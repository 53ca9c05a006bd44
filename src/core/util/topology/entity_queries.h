// Small questions about entities, for callers that have no use for an error code.
#pragma once

#include <array>
#include <vector>

#include <vormel/types.h>

#include "kernel/common/entity.h"

namespace mendrix {

using ToMXApi::Common::EntityExists;

// Whether the tag names an entity of the class. The kernel is not asked about the null tag, which
// answers false as a failed query does.
bool HasEntityClass(MX_ENTITY_t entity, MX_CLASS_t entityClass);
inline bool IsBCurve(MX_ENTITY_t entity) { return HasEntityClass(entity, MX_CLASS_bcurve); }
inline bool IsBSurf(MX_ENTITY_t entity) { return HasEntityClass(entity, MX_CLASS_bsurf); }
inline bool IsSPCurve(MX_ENTITY_t entity) { return HasEntityClass(entity, MX_CLASS_spcurve); }

bool CreatePoint(const MX_VECTOR_t& position, MX_POINT_t& point);

// The edge's own curve, else its first fin's, which may be 0. False with neither curve nor fin.
bool GetEdgeCurve(MX_EDGE_t edge, MX_CURVE_t& curve);
// The fin's own curve, else its edge's, which may be 0.
void GetFinCurve(MX_FIN_t fin, MX_CURVE_t& curve);
// In the fin's direction.
bool GetFinVertices(MX_FIN_t fin, std::array<MX_VERTEX_t, 2>& vertices);
// 0 after a failure.
double GetEdgePrecision(MX_EDGE_t edge);
// The origin for a vertex without a point.
MX_VECTOR_t VertexPosition(MX_VERTEX_t vertex);

// The fin of the face at which its loop turns from one edge to the next at the vertex.
bool FindFinEndingAtVertex(MX_VERTEX_t vertex, MX_FACE_t face, MX_FIN_t& fin);

// The second surface is 0 for an edge with one face. kGoalNotReached for none, or more than two.
int EdgeFaceSurfaces(MX_EDGE_t edge, MX_SURF_t& first, MX_SURF_t& second);

// Append the faces at the vertex that lie on planes, cylinders, cones, spheres or tori, or those
// surfaces, up to the first face that cannot be asked.
void AnalyticFacesAtVertex(MX_VERTEX_t vertex, std::vector<int>& faces);
void AnalyticSurfacesAtVertex(MX_VERTEX_t vertex, std::vector<int>& surfs);

// The vertices at which more than three faces meet.
int CountVerticesWithManyFaces(MX_BODY_t body);

std::vector<int> ConcatenateTagLists(std::vector<int> first, const std::vector<int>& second);

}  // namespace mendrix
