// The edges that meet an edge at its vertices, never the edge itself, each listed once. A vertex
// that cannot be asked is skipped; the code is that of the last query.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Edge {

int AskVertexNeighbourEdges(MX_EDGE_t edge, std::vector<int>& neighbours);
// These two append.
int AppendVertexNeighbourEdges(MX_EDGE_t edge, std::vector<int>& neighbours);
int AskVertexNeighbourEdgesExcept(MX_EDGE_t edge, const std::vector<int>& excluded,
                                  std::vector<int>& neighbours);
// The neighbours of any of the edges that are not among them.
int AskVertexNeighbourEdgesOfEdges(const std::vector<int>& edges, std::vector<int>& neighbours);

// With each neighbour, whether it ends at the common vertex; one that meets the edge with both its
// ends is listed once per sense.
int AskVertexNeighbourEdgesSenses(MX_EDGE_t edge, std::vector<int>& neighbours,
                                  std::vector<MX_LOGICAL_t>& senses);
// Appends.
int AskVertexNeighbourEdgesSensesExcept(MX_EDGE_t edge, const std::vector<int>& excluded,
                                        std::vector<int>& neighbours,
                                        std::vector<MX_LOGICAL_t>& senses);

}  // namespace mendrix::ToMXApi::Edge
