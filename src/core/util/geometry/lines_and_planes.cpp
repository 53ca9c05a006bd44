/*
 * Solves distances and intersections of lines and planes in closed form from dot and cross
 * products. Whether two lines meet is decided by finding their closest points first and comparing
 * the gap with the resolution. Nearly parallel input is sorted out before the divisions it would
 * spoil, and takes a branch of its own.
 */
#include "core/util/geometry/lines_and_planes.h"

#include <algorithm>
#include <cmath>

namespace mendrix {

double PointLineDistance(const MX_VECTOR_t& point, const MX_VECTOR_t& origin,
                         const MX_VECTOR_t& direction) {
  const MX_VECTOR_t offset = point - origin;
  const double along = Dot(offset, direction);
  // Rounding can bring the difference slightly below zero for a point on the line; the clamp keeps
  // the root from giving NaN.
  return std::sqrt(std::max(LengthSquared(offset) - along * along, 0.0));
}

double MeanDistanceFromLine(std::span<const MX_VECTOR_t> points, const MX_VECTOR_t& origin,
                            const MX_VECTOR_t& direction) {
  double sum = 0.0;
  for (const MX_VECTOR_t& p : points) sum += PointLineDistance(p, origin, direction);
  return points.empty() ? 0.0 : sum / static_cast<double>(points.size());
}

bool IsPointOnLine(const MX_VECTOR_t& point, const MX_VECTOR_t& origin,
                   const MX_VECTOR_t& direction) {
  const MX_VECTOR_t foot = ProjectPointOnLine(point, origin, direction);
  return DistanceSquared(foot, point) < kLinearResolutionSquared;
}

bool IsFootAtLinePoint(const MX_VECTOR_t& origin, const MX_VECTOR_t& point,
                       const MX_VECTOR_t& direction) {
  const MX_VECTOR_t foot = ProjectPointOnLine(point, origin, direction);
  return DistanceSquared(foot, origin) < kLinearResolutionSquared;
}

// Sets the derivatives of the squared distance to zero and solves the two equations for the
// parameters. Origins (0, 0, 0) and (2, 3, 0) with directions x and y give parameters 2 and -3, so
// both points are (2, 0, 0).
double LineLineClosestPoints(const MX_VECTOR_t& origin0, const MX_VECTOR_t& direction0,
                             const MX_VECTOR_t& origin1, const MX_VECTOR_t& direction1,
                             MX_VECTOR_t& closest0, MX_VECTOR_t& closest1, bool& parallel) {
  const MX_VECTOR_t offset = origin0 - origin1;
  const double square0 = LengthSquared(direction0);
  const double square1 = LengthSquared(direction1);
  const double mixed = Dot(direction0, direction1);
  const double along0 = Dot(direction0, offset);
  const double along1 = Dot(direction1, offset);
  const double determinant = square1 * square0 - mixed * mixed;

  double param0 = 0.0;
  double param1 = 0.0;
  // The determinant is the squared length of the directions' cross product. The negated test
  // counts NaN as parallel too.
  parallel = !(std::abs(determinant) > kNullLengthSquared);
  if (!parallel) {
    param0 = (along1 * mixed - along0 * square1) / determinant;
    param1 = (along1 * square0 - along0 * mixed) / determinant;
  } else if (square1 != 0.0) {
    // Both quotients give the foot of origin0 on the second line; the one with the larger divisor
    // is taken. Directions (2, 0, 0) and (1, 0, 0) with offset (3, 1, 0) give 6 / 2 = 3.
    param1 = std::abs(mixed) > square1 ? along0 / mixed : along1 / square1;
  }
  closest0 = origin0 + direction0 * param0;
  closest1 = origin1 + direction1 * param1;
  return Distance(closest0, closest1);
}

bool LineLineIntersection(const MX_VECTOR_t& origin0, const MX_VECTOR_t& direction0,
                          const MX_VECTOR_t& origin1, const MX_VECTOR_t& direction1,
                          MX_VECTOR_t& point, bool& parallel) {
  MX_VECTOR_t closest0{};
  MX_VECTOR_t closest1{};
  const bool meet = LineLineClosestPoints(origin0, direction0, origin1, direction1, closest0,
                                          closest1, parallel) < kLinearResolution;
  point = meet ? Midpoint(closest0, closest1) : MX_VECTOR_t{};
  // Parallel lines that stay apart report parallel as false, just like skew ones.
  parallel = parallel && meet;
  return meet;
}

bool LinePlaneIntersection(const MX_VECTOR_t& lineOrigin, const MX_VECTOR_t& direction,
                           const MX_VECTOR_t& planeOrigin, const MX_VECTOR_t& normal,
                           MX_VECTOR_t& point, bool& parallel) {
  const double approach = Dot(normal, direction);
  const double gap = Dot(planeOrigin - lineOrigin, normal);
  parallel = std::abs(approach) < kAngularResolution;
  // From (0, 0, 5) along -z to the plane z = 0, gap -5 over approach -1 is 5 steps. A parallel
  // line gets lineOrigin even when it lies off the plane and the result is false.
  point = parallel ? lineOrigin : lineOrigin + direction * (gap / approach);
  return !parallel || std::abs(gap) < kParamResolution;
}

bool PlanePlaneIntersection(const MX_VECTOR_t& origin0, const MX_VECTOR_t& normal0,
                            const MX_VECTOR_t& origin1, const MX_VECTOR_t& normal1,
                            MX_VECTOR_t& point, MX_VECTOR_t& direction) {
  MX_VECTOR_t along = Cross(normal0, normal1);
  if (LengthSquared(along) < kAngularResolutionSquared) {
    point = direction = {};
    return false;
  }
  // The cross product of nearly parallel normals is mostly rounding error; put it back in both
  // planes.
  along -= normal0 * Dot(normal0, along);
  along -= normal1 * Dot(normal1, along);
  MakeUnit(along);

  const MX_VECTOR_t across = Cross(along, normal0);
  // Walks from origin0 within the first plane, square to the common line, until it reaches the
  // second plane. For z = 0 through the origin and x = 4 through (4, 0, 0), across is (1, 0, 0)
  // and the point (4, 0, 0).
  point = origin0 + across * (Dot(normal1, origin1 - origin0) / Dot(normal1, across));
  direction = along;
  return true;
}

}  // namespace mendrix
