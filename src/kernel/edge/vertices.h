// The vertices of edges. A closed edge has one vertex at both ends, a ring edge none. Outputs are
// reset first unless a function says otherwise.
#pragma once

#include <array>
#include <set>
#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Edge {

// Start and end.
using VertexPair = std::array<MX_VERTEX_t, 2>;

int AskVertices(MX_EDGE_t edge, VertexPair& vertices);
int AskVertexPair(MX_EDGE_t edge, MX_VERTEX_t& start, MX_VERTEX_t& end);
int AskEndVertex(MX_EDGE_t edge, bool atEnd, MX_VERTEX_t& vertex);
// The first of the edge's vertices that is not the given one; 0 when both are.
int AskOtherVertex(MX_EDGE_t edge, MX_VERTEX_t vertex, MX_VERTEX_t& other);

// The distinct vertices: two, one or none.
int AskVerticesVector(MX_EDGE_t edge, std::vector<int>& vertices);
int AskVerticesSet(MX_EDGE_t edge, std::set<int>& vertices);

// These four list each vertex once, skip an edge that fails and return the last edge's code.
int AskVerticesOfEdgesSet(const std::vector<int>& edges, std::set<int>& vertices);
int AskVerticesOfEdgesSet2(const std::set<int>& edges, std::set<int>& vertices);
int AskVerticesOfEdgesVector(const std::vector<int>& edges, std::vector<int>& vertices);
// Appends.
int AskVerticesOfEdgesVector2(const std::vector<int>& edges, std::vector<int>& vertices);

// The vertices that two edges share, in the first edge's order; 0 for those they lack.
int AskSharedVertex(MX_EDGE_t first, MX_EDGE_t second, MX_VERTEX_t& shared,
                    MX_VERTEX_t& secondShared);
// The same, ascending.
int AskCommonVertices(MX_EDGE_t first, MX_EDGE_t second, std::vector<int>& vertices);
// Whether the edges share a vertex that passes Vertex::TestFinsTypesAtVertex: one where just these
// two open edges meet.
int SharesVertexOfType3650(MX_EDGE_t first, MX_EDGE_t second, bool& shares);

// For a ring edge these three set the flag and leave zero positions and exact precisions.
int AskVertexPositions(MX_EDGE_t edge, std::array<MX_VECTOR_t, 2>& positions, bool& noVertices);
int AskEndVertexData(MX_EDGE_t edge, bool atEnd, MX_VECTOR_t& position, double& precision,
                     bool& noVertex);
int AskVertexPrecisionsAndPositions(MX_EDGE_t edge, std::array<MX_VECTOR_t, 2>& positions,
                                    std::array<double, 2>& precisions, bool& noVertices);

// Whether the edge has two distinct vertices at one place.
int HasCoincidentVertices(MX_EDGE_t edge, bool& coincident);

}  // namespace mendrix::ToMXApi::Edge
