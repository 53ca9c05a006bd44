// Points, tangents and angles of edges.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// At a fraction of the edge's parameter interval.
bool EvalEdgeAtFraction(MX_EDGE_t edge, double fraction, MX_VECTOR_t& point);

// The unsigned angle at the vertex that two open edges share: 0 at a spike, π where one continues
// the other.
int EdgeAngleAtVertex(MX_EDGE_t first, MX_EDGE_t second, double& angle);

}  // namespace mendrix
