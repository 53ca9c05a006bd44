/*
 * Projects the samples onto the cone's axis and picks a new reference point and radius from the
 * near end of the stretch they cover, so the anchor moves while the cone keeps its shape. The near
 * end is compared with the apex first, because beyond it the radius formula turns negative.
 */
#include "core/simplify/cone_anchor.h"

#include <algorithm>
#include <cmath>

#include "api/version.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr double kBeyondApex = 1e-11;
constexpr double kApexRadius = 1e-7;
constexpr double kLeastSlope = 1e-15;

bool AnchorsBeyondApex(int version) { return IsVersionAtLeast(version, Release(33, 1, 0)); }

}  // namespace

bool ReanchorConeOnSamples(std::span<const MX_VECTOR_t> points, const MX_VECTOR_t& point,
                           const MX_VECTOR_t& direction, double halfAngle, double radius,
                           int version, MX_VECTOR_t& newPoint, double& newRadius,
                           double* farRadius) {
  newPoint = {};
  newRadius = 0.0;
  if (points.empty()) return false;
  double nearest = Dot(points.front() - point, direction);
  double farthest = nearest;
  for (const MX_VECTOR_t& p : points) {
    const double t = Dot(p - point, direction);
    nearest = std::min(nearest, t);
    farthest = std::max(farthest, t);
  }
  const double slope = std::tan(halfAngle);
  if (farRadius) *farRadius = slope * farthest + radius;
  // The floor on the slope keeps the division finite for a half angle of zero. With radius 2 and
  // slope 0.5 the apex is at -4: a nearest sample at -2 has radius 1, and one at -6 lies beyond
  // the apex.
  const double apex = -radius / std::max(slope, kLeastSlope);
  const MX_VECTOR_t apexPoint = point + direction * apex;
  if (apex - nearest > kBeyondApex) {
    if (!AnchorsBeyondApex(version)) return false;
    newPoint = apexPoint;
    return true;
  }
  const double nearRadius = slope * nearest + radius;
  if (nearRadius > kApexRadius) {
    newPoint = point + direction * nearest;
    newRadius = nearRadius;
  } else {
    newPoint = apexPoint;
  }
  return true;
}

}  // namespace mendrix
