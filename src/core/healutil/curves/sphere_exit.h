// Where a curve leaves the tolerance sphere of a vertex.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Moves the parameter to a little beyond where the curve's tangent line at it crosses the sphere:
// the crossing ahead when going forward (towards rising parameter), else the one behind. The
// default vertex precision leaves the parameter as it is. False when the line misses the sphere or
// the curve cannot be evaluated.
bool ParameterAtSphereExit(MX_CURVE_t curve, double param, const MX_VECTOR_t& centre, double radius,
                           bool forward, double& result);

}  // namespace mendrix
