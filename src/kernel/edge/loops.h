// The loops that edges lie in. Outputs are reset first.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Edge {

// Distinct loops.
int CountLoops(MX_EDGE_t edge, int& count);
// One entry per fin, so a loop may repeat.
int AskLoopsVector(MX_EDGE_t edge, std::vector<int>& loops);
// The loops in which every edge has a fin, ascending. After a failure: those common to the edges
// before it.
int AskCommonLoops(const std::vector<int>& edges, std::vector<int>& loops);
// For each edge its fin in the loop, or 0; MX_ERROR_no_unique_answer for an edge with two.
int AskFinsInLoopsVector(const std::vector<int>& edges, MX_LOOP_t loop, std::vector<int>& fins);

// The longest run of edges through this one that lie between the same loops, in the order of its
// first fin's loop.
int AskChainOfSameLoops(MX_EDGE_t edge, std::vector<int>& chain);

}  // namespace mendrix::ToMXApi::Edge
