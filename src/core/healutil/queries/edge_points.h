// Points, tangents and angles of edges.
#pragma once

#include <vormel/types.h>

namespace mendrix {

inline constexpr int kNoCommonVertex = -1;
inline constexpr int kEdgeIsClosed = -2;

// At a fraction of the edge's parameter interval, counted from the edge's start.
bool EvalEdgeAtFraction(MX_EDGE_t edge, double fraction, MX_VECTOR_t& point);

// The unsigned angle at the vertex that two open edges share: 0 at a spike, π where one continues
// the other. Fails as AskCommonVertex does.
int EdgeAngleAtVertex(MX_EDGE_t first, MX_EDGE_t second, double& angle);

// Returns 0, kEdgeIsClosed when either edge lacks two distinct vertices, kNoCommonVertex, or the
// code of a failed query of the second edge.
int AskCommonVertex(MX_EDGE_t first, MX_EDGE_t second, MX_VERTEX_t& vertex);

}  // namespace mendrix
