// Whether two curves or two surfaces are the same point set, whatever their classes.
#pragma once

#include "geometry/surface.h"

namespace standin {

// Direction and extent do not count: one of the two has to lie on the other.
bool AreCoincident(const Curve& first, const Curve& second, double tolerance = kLengthResolution);
bool AreCoincident(const Surface& first, const Surface& second,
                   double tolerance = kLengthResolution);

// The greatest distance from a stretch of the curve to the other geometry.
double GreatestDistance(const Curve& curve, Interval interval, const Curve& other);
double GreatestDistance(const Curve& curve, Interval interval, const Surface& surface);

}  // namespace standin
