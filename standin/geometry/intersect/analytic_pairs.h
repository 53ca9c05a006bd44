// The lines, circles and ellipses in which analytic surfaces in special position meet.
#pragma once

#include "geometry/intersect/surface_surface.h"

namespace standin {

// The result is `complete` if the surfaces have nothing else in common. For other surfaces, and in
// general position, it is empty and not complete.
SurfaceIntersection IntersectByFormula(const Surface& first, const Surface& second);

}  // namespace standin
