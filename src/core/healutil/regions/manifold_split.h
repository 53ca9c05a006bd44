// Splitting a body that the kernel's own manifold split cannot take.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Cuts the body into its face-connected pieces, each a sheet; the body itself holds the first. A
// failure is rolled back.
bool SplitBodyIntoManifolds(MX_BODY_t body, std::vector<int>& bodies);

}  // namespace mendrix
