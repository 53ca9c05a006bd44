// One sound B-curve from a chain of curve pieces.
#pragma once

#include <span>

#include <vormel/types.h>

namespace mendrix {

// Takes one interval for each curve. The result is the caller's; 0 when none could be made.
MX_CURVE_t MakeHealedBCurve(std::span<const MX_CURVE_t> curves,
                            std::span<const MX_INTERVAL_t> intervals);

}  // namespace mendrix
