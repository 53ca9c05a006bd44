// The edges at a vertex, in order round it. A sense is true where the edge ends at the vertex.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Vertex {

int CountOrientedEdges(MX_VERTEX_t vertex, int& count);
int AskOrientedEdgesVector(MX_VERTEX_t vertex, std::vector<int>& edges,
                           std::vector<bool>* senses = nullptr);
int AskOrientedEdgesVectors(MX_VERTEX_t vertex, std::vector<int>& edges,
                            std::vector<MX_LOGICAL_t>& senses);

// True for exactly one edge that is not open, or exactly two that both are.
int TestFinsTypesAtVertex(MX_VERTEX_t vertex, bool& result);

}  // namespace mendrix::ToMXApi::Vertex
