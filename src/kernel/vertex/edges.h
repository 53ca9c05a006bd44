// The edges and fins at a vertex, in order round it. A sense is true where the edge ends at the
// vertex; a closed edge comes twice. Outputs are reset first unless a function says otherwise, and
// a failure keeps what was found before it.
#pragma once

#include <set>
#include <vector>

#include <vormel/types.h>

#include "kernel/existing.h"

namespace mendrix::ToMXApi::Vertex {

int CountOrientedEdges(MX_VERTEX_t vertex, int& count);
int AskFirstEdge(MX_VERTEX_t vertex, MX_EDGE_t& edge);
int AskOrientedEdgesVector(MX_VERTEX_t vertex, std::vector<int>& edges,
                           std::vector<bool>* senses = nullptr);
int AskOrientedEdgesAndSenses(MX_VERTEX_t vertex, std::vector<int>& edges,
                              std::vector<bool>& senses);
int AskOrientedEdgesVectors(MX_VERTEX_t vertex, std::vector<int>& edges,
                            std::vector<MX_LOGICAL_t>& senses);
int AskEdgesSet(MX_VERTEX_t vertex, std::set<int>& edges, Existing existing = Existing::kClear);
// Adds to the set.
int AskEdgesOfVerticesSetFrom(const std::set<int>& vertices, std::set<int>& edges);

int AskEdgesOnFace(MX_VERTEX_t vertex, MX_FACE_t face, std::vector<int>& edges);
// The edges whose only face this is. MX_ERROR_unsuitable_entity at the first with none or several.
int AskEdgesOnlyFaced(MX_VERTEX_t vertex, MX_FACE_t face, std::vector<int>& edges);
// Edges with exactly one fin.
int AskEdgesOfType3701(MX_VERTEX_t vertex, std::vector<int>& edges, std::vector<bool>& senses);
int HasEdgeOfType3701(MX_VERTEX_t vertex, bool& found);

// The vertices one edge away.
int AskNeighbourVerticesSet(MX_VERTEX_t vertex, std::set<int>& vertices);
// The first edge at `from` that also meets `to`. Resets nothing, and does not search if `found` is
// true already.
int AskEdgeTowards(MX_VERTEX_t from, MX_VERTEX_t to, bool& found, MX_EDGE_t& edge);

// All fins of the edges, and whether each ends at the vertex. Both are empty after a failure.
int AskFinsAndSenses(MX_VERTEX_t vertex, std::vector<int>& fins, std::vector<bool>& endsHere);
// The fins that end at the vertex.
int AskFinsWithEdgeSense(MX_VERTEX_t vertex, std::vector<int>& fins);
int AskFinsOnFaceBySense(MX_VERTEX_t vertex, MX_FACE_t face, std::vector<int>& arriving,
                         std::vector<int>& leaving);

// Whether it is the loop of a face and has no edge.
int IsIsolated(MX_VERTEX_t vertex, bool& isolated);
// True for exactly one edge that is not open, or exactly two that both are.
int TestFinsTypesAtVertex(MX_VERTEX_t vertex, bool& result);

}  // namespace mendrix::ToMXApi::Vertex
