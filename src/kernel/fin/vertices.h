// The vertices of a fin, in the fin's own direction: start, then end. A fin of a ring edge has
// none, and one of a closed edge the same twice. Outputs are reset first.
#pragma once

#include <array>
#include <set>
#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Fin {

int AskVerticesInDirection(MX_FIN_t fin, MX_VERTEX_t& start, MX_VERTEX_t& end);
int AskVerticesInDirectionPair(MX_FIN_t fin, std::array<MX_VERTEX_t, 2>& vertices);
// The distinct vertices: two, one or none.
int AskVerticesInDirectionVector(MX_FIN_t fin, std::vector<int>& vertices);
int AskEndVertex(MX_FIN_t fin, bool atEnd, MX_VERTEX_t& vertex);
int AskVerticesSet(const std::vector<int>& fins, std::set<int>& vertices);
// The points of the distinct vertices; 0 for one that has none.
int AskVertexPoints(MX_FIN_t fin, std::vector<int>& points);
// In the first fin's order; 0 for those that they lack.
int AskCommonVertices(MX_FIN_t first, MX_FIN_t second, MX_VERTEX_t& common,
                      MX_VERTEX_t& secondCommon);

// A ring leaves zero positions and exact precisions.
int AskEndVertexData(MX_FIN_t fin, std::array<MX_VECTOR_t, 2>& positions,
                     std::array<double, 2>& precisions, bool& isRing);
// Whether both ends are one vertex, or else whether the gap between their spheres is at most
// `tolerance`.
int AreEndVerticesWithin(MX_FIN_t fin, bool& sameVertex, bool& within, double tolerance);
// Whether the vertex's sphere touches the tube of the fin's edge.
int IsVertexWithinEdgePrecision(MX_FIN_t fin, MX_VERTEX_t vertex, bool& within);

// One step round a vertex of the fin: crosses the edge by which the loop leaves the vertex, to the
// fin there that ends at the vertex. 0 where that edge has none, as on a free boundary.
// MX_ERROR_unsuitable_entity for a ring.
int AskVertexWithNeighbour(MX_FIN_t fin, MX_VERTEX_t vertex, MX_FIN_t& neighbour);
// Takes such steps from a fin that ends at the vertex until the fan ends or closes, and gives the
// fin by which the last loop leaves the vertex.
int AskVertexToNext(MX_FIN_t fin, MX_VERTEX_t vertex, MX_FIN_t& last);

}  // namespace mendrix::ToMXApi::Fin
