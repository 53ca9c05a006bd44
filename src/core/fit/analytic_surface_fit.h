// The plane, cylinder, sphere or torus that lies closest to a cloud of points.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Chooses on the coarse points, starting each shape from the cloud's oriented box. From release 28
// a winner within the tolerance is refitted to the fine points. The surface is new, or 0 after a
// failure; the deviation is the largest distance, which may exceed the tolerance.
bool FitAnalyticSurface(const std::vector<MX_VECTOR_t>& coarse,
                        const std::vector<MX_VECTOR_t>& fine, double tolerance, MX_SURF_t& surf,
                        double& deviation, int behaviour);

}  // namespace mendrix
