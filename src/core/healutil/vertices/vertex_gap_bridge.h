// Closing a real gap that a tolerant vertex hides.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// For a vertex with one face and two edges whose precision is at least twenty tolerances: splits a
// new edge off the first edge at the vertex and gives it an SP-curve on the face that runs from the
// first edge's end to the second's, tangent to both, so that both vertices can take the tolerance
// as their precision. True when the new edge was kept; anything else leaves the model as it was.
bool BridgeVertexGap(MX_VERTEX_t vertex, double tolerance, int version);

}  // namespace mendrix
