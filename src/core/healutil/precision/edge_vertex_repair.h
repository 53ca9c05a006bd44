// Making an edge and everything round it consistent again after its curve was replaced or its
// vertices moved.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Lets the kernel repair an exact edge, sets the edge's precision from its gaps, with
// `resetLargePrecision` lets the kernel reset one that came out too large, repairs the precisions
// of its vertices and, round each vertex that changed, collapses edges that its tolerance spheres
// have swallowed and repairs the others. The code of a failed query of the edge or its vertices, or
// for an edge that was exact that of setting its precision; no mark is made.
int RepairEdgeAndVertexPrecision(MX_EDGE_t edge, bool resetLargePrecision, double tolerance);

}  // namespace mendrix
