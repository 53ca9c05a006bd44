// Removing an edge that has become shorter than the tolerance around it, by merging its vertices.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Which vertex of the edge stays: its start (0) or its end (1).
enum class KeptVertex : int { kStart = 0, kEnd = 1 };

// Collapses the edge unless it bounds a face of at most three edges of which two neighbours run
// within the tolerance, or its samples spread more than 1.2 tolerances, or it lacks two vertices.
// An edge with a twin between the same vertices is left alone (with `checkParallel`, only a twin
// that stays within five enclosing radii), and that gives true. A failed merge is rolled back.
bool CollapseShortEdge(KeptVertex keep, MX_EDGE_t edge, double tolerance, bool checkParallel);

// Collapses the first edge at the vertex, other than `excluded`, whose vertex spheres come closer
// than a separation, keeping the vertex. The separation is 1e-8, or with `useLengths` what the
// tolerance leaves of the vertex's precision when the edge is shorter than that. True when an edge
// was collapsed.
bool CollapseShortEdgesAtVertex(MX_VERTEX_t vertex, double tolerance, MX_EDGE_t excluded,
                                bool useLengths);

// Gives the vertex the position and the tolerance as its precision. When the kernel refuses because
// other vertices are too near, first merges into it the far vertices of its edges that lie wholly
// inside the new sphere (from 26.0 the sphere that also holds the far vertex's own). True when the
// vertex has the new position and precision; a failure leaves the model as it was.
bool MergeEdgeVertices(MX_VERTEX_t vertex, const MX_VECTOR_t& position, double tolerance,
                       int version);

}  // namespace mendrix
