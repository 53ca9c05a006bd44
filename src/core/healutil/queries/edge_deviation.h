// How far apart two edges run: whether one strays from the other's curve, and whether the two keep
// within a distance.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// True when one of three points of the second edge's curve lies farther than the tolerance from the
// first edge's curve: its ends and middle, or for an edge without vertices its start and thirds.
// A point that cannot be measured is passed over, and any other failed query gives false, so a
// caller goes on to its own distance test.
bool EdgeDeviatesFromEdge(MX_EDGE_t first, MX_EDGE_t second, double tolerance);

// Whether the second edge keeps within the tolerance of the first edge's curve and the kernel's
// greatest distance between the two is within it too. The order of the edges matters.
bool EdgesWithinDistance(MX_EDGE_t first, MX_EDGE_t second, double tolerance);

}  // namespace mendrix
