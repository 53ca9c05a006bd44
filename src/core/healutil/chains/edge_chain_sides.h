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

// The faces on either side of an open chain: first those along its edges, the face of the fin that
// runs with the chain on the first side, then on each side those that join on round the chain's
// inner vertices. False for a chain that is not simple and open, or when a query fails.
bool CollectFacesBesideEdgeChain(const std::vector<int>& chain, std::vector<int>& firstSide,
                                 std::vector<int>& secondSide);

}  // namespace mendrix
