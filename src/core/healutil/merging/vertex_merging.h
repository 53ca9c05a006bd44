// Joining vertices and loops with the kernel's Euler operations.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Shrinks the edge to a point halfway between its ends, keeping the vertex with the smaller tag.
// Where only one end's position can be asked the kept vertex goes there; where neither, it stays.
// Makes no mark: MergeCode::kFailed leaves what the kernel left. A point that the kept vertex
// cannot be given leaves it its old one, and is no failure.
int CollapseEdgeToMidpoint(MX_EDGE_t edge);

// Joins two vertices that each end an edge with one fin, under a mark that a failure rolls back.
// `out`, if given, receives the vertex that is left. `unused` is read by nothing.
bool MergeTwoVertices(MX_VERTEX_t first, MX_VERTEX_t second, int unused,
                      MX_VERTEX_t* out = nullptr);

// Rebuilds a one-fin edge that starts and ends at one vertex; `out`, if given, receives that
// vertex. With `underMark` a failure is rolled back.
bool RemakeClosedEdge(MX_EDGE_t edge, MX_VERTEX_t* out, bool underMark);

// Joins two loops of a face that touch at the vertex into one. A merge code: kTooMuchShared for one
// loop twice, kNotOneFinAtVertex unless each loop has exactly one fin ending at the vertex. Makes
// no mark.
int JoinLoopsAtVertex(MX_LOOP_t first, MX_LOOP_t second, MX_VERTEX_t vertex);

}  // namespace mendrix
