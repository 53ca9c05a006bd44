// Where two curves or surfaces come nearest to each other: global minima within the given limits.
#pragma once

#include <optional>

#include "geometry/closest_point.h"

namespace standin {

// Both ends carry the distance between them.
template <class First, class Second>
struct Approach {
  First first;
  Second second;

  double Distance() const { return first.distance; }
};

Approach<CurvePoint, CurvePoint> ClosestApproach(const Curve& first, Interval firstLimits,
                                                 const Curve& second, Interval secondLimits);
// The same, but among equally near solutions the one that a search from the hints reaches is
// preferred. A curve without a hint starts nearest to the other's hinted point.
Approach<CurvePoint, CurvePoint> ClosestApproachPreferring(const Curve& first, Interval firstLimits,
                                                           std::optional<double> firstHint,
                                                           const Curve& second,
                                                           Interval secondLimits,
                                                           std::optional<double> secondHint);
Approach<CurvePoint, SurfacePoint> ClosestApproach(const Curve& curve, Interval curveLimits,
                                                   const Surface& surface,
                                                   const UvBox& surfaceLimits);
Approach<SurfacePoint, SurfacePoint> ClosestApproach(const Surface& first, const UvBox& firstLimits,
                                                     const Surface& second,
                                                     const UvBox& secondLimits);

}  // namespace standin
