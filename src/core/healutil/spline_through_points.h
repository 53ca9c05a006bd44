// A B-curve through noisy samples.
#pragma once

#include <array>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

using EndDerivatives = std::array<MX_VECTOR_t, 2>;

// A new curve within the tolerance of every point, or false and 0. The points are put in order and
// cleared of repeats and spikes first, so the curve may run against them. From release 28.1 ends
// that nearly meet give a closed curve. The derivatives apply only to an open one.
bool FitSplineThroughPoints(const std::vector<MX_VECTOR_t>& points, bool closed, double tolerance,
                            MX_CURVE_t& curve, int behaviour, double* largestDistance = nullptr,
                            const EndDerivatives* ends = nullptr);

}  // namespace mendrix
