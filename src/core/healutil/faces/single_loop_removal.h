// Removing a thin face with one loop into the neighbour it leans on.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "core/util/topology/loop_chain_walker.h"

namespace mendrix {

// Walks the face's only loop in runs of fins between vertices where three or more edges meet, and
// lets the neighbour across the dominant run take the face's place. Anything but kMerged leaves
// the model as it was, and a face without exactly one loop does not qualify. After a removal the
// face's edges that survive go to `keptEdges`.
LoopChainWalker::Outcome CollectFaceLoopFins(MX_FACE_t face, double tolerance,
                                             std::vector<int>* keptEdges = nullptr);

}  // namespace mendrix
