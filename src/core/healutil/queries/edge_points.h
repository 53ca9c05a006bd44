// Points, tangents and angles of edges.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// At a fraction of the edge's parameter interval.
bool EvalEdgeAtFraction(MX_EDGE_t edge, double fraction, MX_VECTOR_t& point);

// The unsigned angle at the vertex that two open edges share: 0 at a spike, π where one continues
// the other.
int EdgeAngleAtVertex(MX_EDGE_t first, MX_EDGE_t second, double& angle);

// -2 when either edge is a ring, -1 when they share no vertex.
int AskCommonVertex(MX_EDGE_t first, MX_EDGE_t second, MX_VERTEX_t& vertex);

}  // namespace mendrix
