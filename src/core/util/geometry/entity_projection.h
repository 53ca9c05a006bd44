// Nearest points on the kernel's lines, planes and cones. Each is false, with its output untouched,
// when the tag is not of that class.
#pragma once

#include <vormel/types.h>

namespace mendrix {

bool ProjectPointOnLineEntity(const MX_VECTOR_t& point, MX_CURVE_t line, MX_VECTOR_t& foot);
bool ProjectPointOnPlaneEntity(const MX_VECTOR_t& point, MX_SURF_t plane, MX_VECTOR_t& foot);

// Also false for a point on the axis inside the cone, which has a whole circle of nearest points.
bool ClosestPointOnCone(const MX_VECTOR_t& point, MX_SURF_t cone, MX_VECTOR_t& closest);

}  // namespace mendrix
