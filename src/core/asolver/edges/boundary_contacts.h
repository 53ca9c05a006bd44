// Kernel repairs of a bad edge that must not leave the faces round it crossing themselves.
#pragma once

#include <functional>
#include <set>

#include <vormel/types.h>

namespace mendrix {

// The boundary contacts of the faces that still exist, or -1 when they cannot be counted.
int CountBoundaryContactsOf(const std::set<int>& faces);

// Runs `repair` on the edge under a mark, and undoes it when the faces of the edge and those at
// its vertices then have more boundary contacts than before. Gives what `repair` gave, or false
// when it was undone. Where the contacts cannot be counted, the repair stands.
bool RepairUnlessFacesCross(MX_EDGE_t edge, const std::function<bool()>& repair);

}  // namespace mendrix
