// Replacing one chain of short edges by a single kept edge whose curve spans the whole run.
#pragma once

#include <map>
#include <vector>

#include <vormel/types.h>

#include "core/narrow/chains/small_edge_chain_finder.h"

namespace mendrix {

// Collapses the record's chain onto a stop edge or onto its own longest edge. On success the
// record's surviving edges are the edges that the kernel reported for the kept edge, then the kept
// edge; on failure they are empty and the caller rolls the model back.
bool RemoveChain(ChainRecord& record, SmallEdgeChainFinder& finder);

// Collapses every edge of the ordered run other than `keep`, so that the run's outer vertices
// survive. Fewer than two edges: nothing to do. A failure leaves partial work to the caller's mark.
bool CollapseChainEdges(const std::vector<int>& run, MX_EDGE_t keep);

// A straight curve in the parameter space of each face for each fin of the kept edge, over the run
// from its outer start to its outer end vertex: fin to curve, 0 for a fin without one. Empty when
// no fin got a curve; after a failure every curve made is deleted and the map is empty.
bool BuildFinCurves(const ChainRecord& record, const std::vector<int>& run, MX_EDGE_t kept,
                    double tol, std::map<int, int>& finCurves);

}  // namespace mendrix
