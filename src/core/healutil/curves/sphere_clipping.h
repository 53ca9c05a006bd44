// Cutting samples of a curve back to the tolerance spheres of its end vertices.
#pragma once

#include <array>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Replaces the points inside either sphere by the points where the polyline meets the spheres.
// False, leaving the points alone, when the spheres touch or overlap (within 1e-8).
bool ClipPolylineAtEndSpheres(std::vector<MX_VECTOR_t>& points,
                              const std::array<MX_VECTOR_t, 2>& centres,
                              const std::array<double, 2>& radii);

}  // namespace mendrix
