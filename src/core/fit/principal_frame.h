// The oriented frame that bounds a point set.
#pragma once

#include <array>
#include <span>

#include <vormel/types.h>

namespace mendrix {

// The middle of the set, its principal axes and its half extents along them, the largest first.
// False, with a zero box in the identity frame, for no points or when no axes can be found.
bool PrincipalFrame(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centre,
                    std::array<MX_VECTOR_t, 3>& axes, std::array<double, 3>& halfExtents);

// The same with the axes taken from segments weighed by length: those of one polyline when chained
// is set, else the points in pairs. Needs two points.
bool PrincipalFrameWeighted(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centre,
                            std::array<MX_VECTOR_t, 3>& axes, std::array<double, 3>& halfExtents,
                            bool chained);

}  // namespace mendrix
