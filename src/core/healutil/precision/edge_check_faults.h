// Making an edge pass the kernel's checks by growing its precision.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Lets the kernel make the edge exact; failing that, grows its precision towards the tolerance
// until a reset succeeds, grows its vertices to hold its curve's ends and the corners where its
// faces' boundaries then touch. `checkEdgeType` lets an edge of two fins be reset by intersecting
// its faces. `version` is the caller's, 0 for the current. False, with the growth rolled back,
// when the edge could not be made valid. True also when it still has faults of its own: only the
// kernel's later checks tell.
bool FixEdgeCheckFaults(MX_EDGE_t edge, bool checkEdgeType, double tolerance, int version);

}  // namespace mendrix
