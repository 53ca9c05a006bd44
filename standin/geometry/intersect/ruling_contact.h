// Cones that touch a cylinder or another cone all along a straight line: the line, and the conic in
// which the two part again.
#pragma once

#include <optional>

#include "geometry/analytic_surfaces.h"
#include "geometry/intersect/surface_surface.h"

namespace standin {

// The whole intersection, or nothing if the surfaces do not touch along a line through the cone's
// apex.
std::optional<SurfaceIntersection> IntersectAlongRuling(const Cylinder& cylinder, const Cone& cone);
// The same for cones whose apexes both lie on the line.
std::optional<SurfaceIntersection> IntersectAlongRuling(const Cone& first, const Cone& second);

}  // namespace standin
