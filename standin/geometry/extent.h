// How far curves and surfaces reach: tight boxes, aligned or not.
#pragma once

#include <span>

#include "geometry/surface.h"

namespace standin {

// The least and greatest value of Dot(position, direction).
Interval ExtentAlong(const Curve& curve, Interval interval, Vec3 direction);
Interval ExtentAlong(const Surface& surface, const UvBox& box, Vec3 direction);

Box TightBox(const Curve& curve, Interval interval);
Box TightBox(const Surface& surface, const UvBox& box);

struct OrientedBox {
  Vec3 centre;
  Vec3 axes[3];  // a right-handed frame
  double halfExtents[3] = {0, 0, 0};
};

// Along the principal axes of the points, the direction of their widest spread first.
OrientedBox OrientedBoxAround(std::span<const Vec3> points);
OrientedBox OrientedBoxAround(const Surface& surface, const UvBox& box);

}  // namespace standin
