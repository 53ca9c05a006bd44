// Where a vertex should lie, and how large its precision must be there, judged from the curves
// that meet at it. Nothing here changes the model.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// The centre of the curve ends at the vertex (as CollectVertexCurveEnds gives them, not by
// parameter) and the radius that holds them. False without any.
bool VertexTargetPoint(MX_VERTEX_t vertex, MX_EDGE_t excludedEdge, MX_VECTOR_t& centre,
                       double& radius, bool useNominal);

// For a vertex of one edge: where that edge's curve ends at it; for a tolerant edge, halfway
// between that and the nearest point of the second fin's curve. False for an end parameter beyond
// 1000 in size.
bool OnlyEdgeEndPoint(MX_VERTEX_t vertex, MX_VECTOR_t& position);

// The centre and radius of the closest points of the curve pairs at the vertex
// (CollectCurvePairClosestPoints).
bool VertexCentreFromCurvePairs(MX_VERTEX_t vertex, MX_EDGE_t excludedEdge, MX_VECTOR_t& centre,
                                double& radius, bool firstOnly);

// A second opinion: the middle of the oriented box round the closest points of the edge curves in
// pairs (only neighbours round a vertex of more than 30 edges; two edges between the same vertices
// over their halves here). The radius holds those points and is no less than 5e-8 and the edges'
// precisions.
bool VertexPointFromCurvePairs(MX_VERTEX_t vertex, int version, MX_VECTOR_t& centre,
                               double& radius);

// The position for the vertex: its edge's end for a vertex of one edge, which leaves the radius as
// it was; the curves' meeting points for an exact vertex; else the centre of the curve ends.
bool ChooseVertexPosition(MX_VERTEX_t vertex, MX_EDGE_t excludedEdge, MX_VECTOR_t& position,
                          double& radius, bool firstPairOnly);
inline bool ChooseVertexPositionAll(MX_VERTEX_t vertex, MX_VECTOR_t& position, double& radius,
                                    bool firstPairOnly) {
  return ChooseVertexPosition(vertex, MX_ENTITY_null, position, radius, firstPairOnly);
}

// ChooseVertexPosition for each vertex, the outputs parallel to the input; a vertex of one edge
// gets the radius 1e-8 of a single point. Both are empty after the first vertex that fails.
bool ComputeVertexPositions(const std::vector<int>& vertices, MX_EDGE_t excludedEdge,
                            std::vector<MX_VECTOR_t>& positions, std::vector<double>& radii,
                            bool firstPairOnly);

}  // namespace mendrix
