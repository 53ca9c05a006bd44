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
// Whether that greatest distance is at most `distance`; a stretch that strays stops the search
// where it is found.
bool LiesWithin(const Curve& curve, Interval interval, const Surface& surface, double distance);

}  // namespace standin
