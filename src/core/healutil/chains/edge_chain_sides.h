// The run of an open chain of edges, and the faces on either side of it.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Whether each edge runs along the chain: it ends where the next begins, or, for the last, begins
// where the one before ends. False when two neighbours do not share exactly one vertex (both, for
// a chain of two that closes a loop) or a query fails.
bool EdgeChainSenses(const std::vector<int>& chain, std::vector<bool>& senses);

// The vertices met more than once among the edges, a vertex met k times k - 1 times.
bool CollectSharedChainVertices(const std::vector<int>& edges, std::vector<int>& vertices);

}  // namespace mendrix
