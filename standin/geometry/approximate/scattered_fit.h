// B-surfaces fitted to points that come in no order.
#pragma once

#include <span>

#include "geometry/function_fit.h"

namespace standin {

// A fair bicubic surface within the tolerance of the points, or as near as it gets; it reaches a
// little beyond them and spans any gaps smoothly. The points take their parameters, and the
// surface its sense, from `seed`; without one, from the plane that fits them best. The surface is
// null if the points span no area.
SurfaceFit FitScatteredPoints(std::span<const Vec3> points, const Surface* seed, double tolerance);

}  // namespace standin
