// Overlap tests and distances for axis-aligned boxes.
#pragma once

#include <algorithm>
#include <span>

#include <vormel/types.h>

#include "kernel/values/box.h"

namespace mendrix {

// The size of the common part along each axis; negative where the boxes are apart.
constexpr MX_VECTOR_t CommonExtents(const MX_BOX_t& a, const MX_BOX_t& b) {
  return {std::min(a.xmax, b.xmax) - std::max(a.xmin, b.xmin),
          std::min(a.ymax, b.ymax) - std::max(a.ymin, b.ymin),
          std::min(a.zmax, b.zmax) - std::max(a.zmin, b.zmin)};
}

// Whether the gap along every axis is below tolerance; by default, touching boxes overlap.
constexpr bool BoxesOverlap(const MX_BOX_t& a, const MX_BOX_t& b, double tolerance = kNullLength) {
  const MX_VECTOR_t common = CommonExtents(a, b);
  return -std::min(std::min(common.x, common.y), common.z) < tolerance;
}

// Shrinks box to its part inside other; a gap below tolerance becomes a flat box in the middle of
// that gap. False, with box unchanged, for a wider gap.
bool IntersectBoxesWithTolerance(MX_BOX_t& box, const MX_BOX_t& other, double tolerance);

// The squared distances between the nearest and between the farthest points of two boxes.
double MinDistanceSquaredBoxBox(const MX_BOX_t& a, const MX_BOX_t& b);
double MaxDistanceSquaredBoxBox(const MX_BOX_t& a, const MX_BOX_t& b);

// The distances to the nearest point of the box (0 inside it) and to its farthest corner.
double MinDistancePointBox(const MX_BOX_t& box, const MX_VECTOR_t& point);
double MaxDistancePointBox(const MX_BOX_t& box, const MX_VECTOR_t& point);

// Inside the box, minus the distance to its nearest side, but never below -kModelSize.
double SignedDistancePointBox(const MX_BOX_t& box, const MX_VECTOR_t& point);

// False, with box unwritten, for no points.
bool BoundingBox2D(std::span<const MX_UV_t> points, MX_UVBOX_t& box);

// The same box in the plane z = 0; unwritten for no points.
void UVPointsBox(std::span<const MX_UV_t> points, MX_BOX_t& box);

}  // namespace mendrix
