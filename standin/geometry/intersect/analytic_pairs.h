// The lines and conics in which analytic surfaces in special position meet.
#pragma once

#include "geometry/analytic_surfaces.h"
#include "geometry/intersect/surface_surface.h"

namespace standin {

// How far surfaces may be from a special position and still count as being in it.
inline constexpr double kSpecialPositionSlack = 0.4 * kLengthResolution;
// Directions that agree to this keep straight lines within the slack over a few metres.
inline constexpr double kSpecialAngleSlack = 1e-9;

// The result is `complete` if the surfaces have nothing else in common. For other surfaces, and in
// general position, it is empty and not complete.
SurfaceIntersection IntersectByFormula(const Surface& first, const Surface& second);

// Where the plane through `plane.location` at right angles to `plane.direction` cuts the surface.
// The cylinder gives an ellipse or a circle; the cone gives lines through its apex, an ellipse or
// a circle. Nothing for a hyperbola or a parabola, nor for an ellipse too long to evaluate.
std::optional<SurfaceIntersection> CutCylinder(const Axis& plane, const Cylinder& cylinder);
std::optional<SurfaceIntersection> CutCone(const Axis& plane, const Cone& cone);

}  // namespace standin
