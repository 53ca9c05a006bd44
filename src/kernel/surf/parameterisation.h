// The parameter ranges of a surface and what happens at their ends.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "kernel/existing.h"

namespace mendrix::ToMXApi::Surf {

int AskPeriodicity(MX_SURF_t surf, bool& inU, bool& inV, MX_INTERVAL_t* uRange = nullptr,
                   MX_INTERVAL_t* vRange = nullptr);

// The positions to which sides of the surface collapse.
int AskDegeneratePoints(MX_SURF_t surf, std::vector<MX_VECTOR_t>& points,
                        Existing existing = Existing::kClear);

}  // namespace mendrix::ToMXApi::Surf
