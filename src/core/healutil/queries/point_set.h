// A centre and a radius for a cluster of points.
#pragma once

#include <span>

#include <vormel/types.h>

namespace mendrix {

// Despite its name, a ball that holds the points. Its centre leans towards the outlying ones, and
// its radius is exactly kLinearResolution where they coincide. False, with zeros, for no points.
bool PointSetCentroidAxis(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centre, double& radius);

}  // namespace mendrix
