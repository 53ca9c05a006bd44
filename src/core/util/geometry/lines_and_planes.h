// Projections onto, distances to and intersections of unbounded lines and planes. A line is an
// origin and a direction, a plane an origin and a normal; both must be unit unless said otherwise.
#pragma once

#include <span>

#include <vormel/types.h>

#include "kernel/values/vector.h"

namespace mendrix {

constexpr MX_VECTOR_t ProjectPointOnLine(const MX_VECTOR_t& point, const MX_VECTOR_t& origin,
                                         const MX_VECTOR_t& direction) {
  return origin + direction * Dot(point - origin, direction);
}

constexpr MX_VECTOR_t ProjectPointOnPlane(const MX_VECTOR_t& point, const MX_VECTOR_t& origin,
                                          const MX_VECTOR_t& normal) {
  return point - normal * Dot(point - origin, normal);
}

// Subtracts squares, so a small distance far from the origin has only half the digits.
double PointLineDistance(const MX_VECTOR_t& point, const MX_VECTOR_t& origin,
                         const MX_VECTOR_t& direction);
// The mean of those distances; 0 for no points.
double MeanDistanceFromLine(std::span<const MX_VECTOR_t> points, const MX_VECTOR_t& origin,
                            const MX_VECTOR_t& direction);

// Within kLinearResolution.
bool IsPointOnLine(const MX_VECTOR_t& point, const MX_VECTOR_t& origin,
                   const MX_VECTOR_t& direction);

// Whether the foot of point on the line is within kLinearResolution of the line's origin.
bool IsFootAtLinePoint(const MX_VECTOR_t& origin, const MX_VECTOR_t& point,
                       const MX_VECTOR_t& direction);

// The nearest points of two lines, whose directions may have any length, and their distance.
// Parallel lines give origin0 and its foot on the second line.
double LineLineClosestPoints(const MX_VECTOR_t& origin0, const MX_VECTOR_t& direction0,
                             const MX_VECTOR_t& origin1, const MX_VECTOR_t& direction1,
                             MX_VECTOR_t& closest0, MX_VECTOR_t& closest1, bool& parallel);

// False, with zeroed outputs, unless the lines pass within kLinearResolution of each other.
// Coincident lines meet, with parallel set.
bool LineLineIntersection(const MX_VECTOR_t& origin0, const MX_VECTOR_t& direction0,
                          const MX_VECTOR_t& origin1, const MX_VECTOR_t& direction1,
                          MX_VECTOR_t& point, bool& parallel);

// A line lying in the plane meets it at lineOrigin, with parallel set.
bool LinePlaneIntersection(const MX_VECTOR_t& lineOrigin, const MX_VECTOR_t& direction,
                           const MX_VECTOR_t& planeOrigin, const MX_VECTOR_t& normal,
                           MX_VECTOR_t& point, bool& parallel);

// The common line, running along normal0 x normal1. False, with zeroed outputs, for parallel
// planes.
bool PlanePlaneIntersection(const MX_VECTOR_t& origin0, const MX_VECTOR_t& normal0,
                            const MX_VECTOR_t& origin1, const MX_VECTOR_t& normal1,
                            MX_VECTOR_t& point, MX_VECTOR_t& direction);

}  // namespace mendrix
