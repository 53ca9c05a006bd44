// Least-squares circles in the plane z = 0; the points' own z is ignored.
#pragma once

#include <array>

#include "core/fit/shapes/shapes.h"

namespace mendrix {

struct PlaneCircle {
  MX_VECTOR_t centre;
  double radius;
};

bool FitPlaneCircle(PointSpan points, PlaneCircle& circle, double& largest);
bool FitPlaneCircleCore(PointSpan points, PlaneCircle start, PlaneCircle& fitted, double& largest);

// Through one given point.
bool FitCircleThroughPoint2D(PointSpan points, const MX_VECTOR_t& fixed, MX_VECTOR_t startCentre,
                             PlaneCircle& fitted, double& largest);
// Through two; false if they coincide.
bool FitCircleThroughChord(PointSpan points, const std::array<MX_VECTOR_t, 2>& ends,
                           MX_VECTOR_t startCentre, PlaneCircle& fitted, double& largest);

}  // namespace mendrix
