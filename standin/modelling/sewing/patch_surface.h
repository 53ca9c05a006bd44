// Surfaces that span a boundary.
#pragma once

#include <span>

#include "geometry/surface.h"
#include "topology/curve_use.h"

namespace standin {

// Each is within the tolerance of the stretches, in either sense, or is null.

SurfacePtr PlaneThrough(std::span<const CurveUse> boundary, double tolerance);

// For stretches that follow each other round one loop.
SurfacePtr PatchThrough(std::span<const CurveUse> boundary, double tolerance);

// The greatest distance of the stretch from the surface.
double GapToSurface(const CurveUse& stretch, const Surface& surface);

}  // namespace standin
