// Giving a vertex a precision that covers the geometry meeting there, after a curve or surface at
// it was replaced.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// A vertex that passes the kernel's geometry check is grown as far as half the distance to its
// nearest neighbour and optimised; one that fails it is moved to the centre of its curve ends
// within the tolerance. `force` lets the kernel's optimisation set the precision that it finds.
bool RepairVertexTolerance(MX_VERTEX_t vertex, double tolerance, bool force);

// The growth and optimisation; a vertex that cannot be optimised so has short edges at it merged
// first. From release 38 a failure is rolled back.
bool RepairVertexToleranceByNeighbours(MX_VERTEX_t vertex, bool force);
// As before release 16, with the neighbours' distances capped at 1e8 and no mark.
bool RepairVertexToleranceLegacy(MX_VERTEX_t vertex, bool force);

}  // namespace mendrix
