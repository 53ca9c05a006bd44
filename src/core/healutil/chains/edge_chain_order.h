// Putting a list of edges in the order of the chain that they make.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Orders the edges through their shared vertices into one open chain, from the end whose edge came
// first in the list, and drops the edges that are gone. False, with the list unchanged, for a
// branch, a closed ring or several pieces.
bool OrderEdgesIntoChain(std::vector<int>& edges);

// Orders the edges as one run of consecutive fins of the one loop that they lie in; an edge with
// two fins in it comes twice. False, with the list unchanged, when they lie in several loops or
// make several runs.
bool OrderEdgesAlongLoop(std::vector<int>& edges);

}  // namespace mendrix
