// How far figures reach.
#pragma once

#include "geometry/extent.h"
#include "topology/measure/figure.h"

namespace standin {

// The least and greatest value of Dot(position, direction), for a unit direction.
Interval ExtentAlong(const Figure& figure, Vec3 direction);

// Empty for an empty figure.
Box TightBox(const Figure& figure);

// The tight box in the coordinates of a frame.
Box BoxInFrame(const Figure& figure, const Frame& frame);

// Axes, through the origin, along which the figure's box is small: longest along the reference
// direction and shortest along the axis. The figure must not be empty.
Frame SnugFrame(const Figure& figure);

}  // namespace standin
