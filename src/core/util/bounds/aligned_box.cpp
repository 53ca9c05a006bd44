/*
 * Compares axis-aligned boxes one coordinate at a time, then joins the three results into a
 * tolerant intersection or a distance. The unsigned point distances treat the point as a box of
 * zero size and reuse the box functions; the signed one works from the corners itself, since it
 * also needs the depth inside.
 */
#include "core/util/bounds/aligned_box.h"

#include <cmath>

namespace mendrix {
namespace {

MX_VECTOR_t LargerCoordinates(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// Narrows [low, high] to the common part, overwriting both even when it returns false. With
// tolerance 1, [0, 1] against [1.5, 2] gives low 1.5 and high 1, and both become 1.25.
bool IntersectRanges(double& low, double& high, double otherLow, double otherHigh,
                     double tolerance) {
  low = std::max(low, otherLow);
  high = std::min(high, otherHigh);
  if (high > low) return true;
  if (!(high + tolerance > low)) return false;
  low = high = (low + high) / 2;
  return true;
}

}  // namespace

bool IntersectBoxesWithTolerance(MX_BOX_t& box, const MX_BOX_t& other, double tolerance) {
  // The copy keeps box intact when a later axis fails after an earlier one has been narrowed.
  MX_BOX_t common = box;
  const bool meet = IntersectRanges(common.xmin, common.xmax, other.xmin, other.xmax, tolerance) &&
                    IntersectRanges(common.ymin, common.ymax, other.ymin, other.ymax, tolerance) &&
                    IntersectRanges(common.zmin, common.zmax, other.zmin, other.zmax, tolerance);
  if (meet) box = common;
  return meet;
}

double MinDistanceSquaredBoxBox(const MX_BOX_t& a, const MX_BOX_t& b) {
  // Negated, a gap is positive and an overlap negative, so the zero vector drops the overlapping
  // axes: common extents (2, -3, -4) become (0, 3, 4), and the result is 25.
  return LengthSquared(LargerCoordinates(-CommonExtents(a, b), {}));
}

double MaxDistanceSquaredBoxBox(const MX_BOX_t& a, const MX_BOX_t& b) {
  return LengthSquared(LargerCoordinates(MaxCorner(a) - MinCorner(b), MaxCorner(b) - MinCorner(a)));
}

double MinDistancePointBox(const MX_BOX_t& box, const MX_VECTOR_t& point) {
  return std::sqrt(MinDistanceSquaredBoxBox(box, BoxFromCorners(point, point)));
}

double MaxDistancePointBox(const MX_BOX_t& box, const MX_VECTOR_t& point) {
  return std::sqrt(MaxDistanceSquaredBoxBox(box, BoxFromCorners(point, point)));
}

double SignedDistancePointBox(const MX_BOX_t& box, const MX_VECTOR_t& point) {
  const MX_VECTOR_t outside = LargerCoordinates(MinCorner(box) - point, point - MaxCorner(box));
  // Inside the box no component is positive, and the one closest to zero belongs to the nearest
  // side.
  const double farthestOut = std::max({outside.x, outside.y, outside.z});
  return farthestOut > 0.0 ? Length(LargerCoordinates(outside, {}))
                           : std::max(farthestOut, -kModelSize);
}

bool BoundingBox2D(std::span<const MX_UV_t> points, MX_UVBOX_t& box) {
  if (points.empty()) return false;
  box = {points[0].u, points[0].v, points[0].u, points[0].v};
  for (const auto& [u, v] : points) {
    box = {std::min(box.umin, u), std::min(box.vmin, v), std::max(box.umax, u),
           std::max(box.vmax, v)};
  }
  return true;
}

void UVPointsBox(std::span<const MX_UV_t> points, MX_BOX_t& box) {
  MX_UVBOX_t flat{};
  if (BoundingBox2D(points, flat)) box = {flat.umin, flat.vmin, 0.0, flat.umax, flat.vmax, 0.0};
}

}  // namespace mendrix
