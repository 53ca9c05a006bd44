// The kernel's Euler operations on edges. They test no geometry, and what they make is bare.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Edge {

// Swaps the vertices and flips the senses of the fins.
int Reverse(MX_EDGE_t edge);

// The new edge lies at the end of the old one, or at its start.
int EulerSplit(MX_EDGE_t edge, bool atEnd, MX_VERTEX_t& newVertex, MX_EDGE_t& newEdge);
// Deletes the edge and the given vertex of it; for 0, its start vertex.
int MergeOwnVertices(MX_EDGE_t edge, MX_VERTEX_t vertex);
// Deletes an edge whose fins lie in one loop; the part at the edge's end becomes the new loop.
int EulerDeleteMakeLoop(MX_EDGE_t edge, MX_LOOP_t* newLoop = nullptr);
// Deletes an edge between two loops of a face, and the loop on the given side.
int EulerDeleteWithLoop(MX_EDGE_t edge, bool positiveSide);
// Joins two edges that leave a vertex side by side; the first survives.
int EulerCloseZip(MX_EDGE_t first, MX_EDGE_t second);

}  // namespace mendrix::ToMXApi::Edge
