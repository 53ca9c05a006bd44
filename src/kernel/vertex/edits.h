// Moving and deleting vertices.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Vertex {

// Both delete the old point, test no fit, and leave the vertex as it was after a failure.
int MoveTo(MX_VERTEX_t vertex, const MX_VECTOR_t& position);
int ReplacePoint(MX_VERTEX_t vertex, MX_POINT_t point);

// Deletes a vertex that has one edge, with that edge.
int EulerDelete(MX_VERTEX_t vertex);
// Deletes a vertex between two edges, or the only vertex of a closed edge; `kept` stays.
int EulerMergeEdges(MX_VERTEX_t vertex, MX_EDGE_t kept);
// Deletes vertices that have neither edges nor loops.
int DeleteAcorn(const std::vector<int>& vertices);
// Deletes the loops that consist of this vertex alone, up to the first failure.
int DeleteIsolatedLoops(MX_VERTEX_t vertex);

}  // namespace mendrix::ToMXApi::Vertex
