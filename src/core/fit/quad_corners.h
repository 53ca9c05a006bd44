// The quadrilateral that best follows a closed run of points.
#pragma once

#include <array>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Four of the points, in their order, such that the largest distance of any point from the side
// of the quadrilateral between the corners around it is least; `deviation` is that distance.
// False for fewer than four points. The last argument is not used.
bool FitQuadCorners(const std::vector<MX_VECTOR_t>& points, std::array<MX_VECTOR_t, 4>& corners,
                    double& deviation, int unused = 0);

}  // namespace mendrix
