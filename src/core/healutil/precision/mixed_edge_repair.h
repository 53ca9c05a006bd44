// Repairing the edges between mesh and ordinary geometry.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Repairs those at the vertex in one protected call. False also when there are none.
bool RepairEdgesAtVertex(MX_VERTEX_t vertex, double tolerance);

}  // namespace mendrix
