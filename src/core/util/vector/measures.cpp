/*
 * Averages lists, finds the nearest and farthest distance from a point to a list, and limits or
 * compares vectors by length. The distance searches compare squares and take a single root at the
 * end.
 */
#include "core/util/vector/measures.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "kernel/values/vector.h"

namespace mendrix {

MX_VECTOR_t Centroid(std::span<const MX_VECTOR_t> points) {
  MX_VECTOR_t sum{};
  for (const MX_VECTOR_t& point : points) sum += point;
  return points.empty() ? sum : sum / static_cast<double>(points.size());
}

double Mean(std::span<const double> values) {
  if (values.empty()) return 0.0;
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

double MaxDistanceToPoints(const MX_VECTOR_t& point, std::span<const MX_VECTOR_t> points) {
  double largest = 0.0;
  for (const MX_VECTOR_t& other : points)
    largest = std::max(largest, DistanceSquared(point, other));
  return std::sqrt(largest);
}

double MinDistanceToPoints(const MX_VECTOR_t& point, std::span<const MX_VECTOR_t> points) {
  // Starting from the cap, not from the first point, gives an empty list an answer and bounds the
  // result.
  double smallest = kModelSizeSquared;
  for (const MX_VECTOR_t& other : points) {
    smallest = std::min(smallest, DistanceSquared(point, other));
  }
  return std::sqrt(smallest);
}

MX_VECTOR_t ClampedToLength(const MX_VECTOR_t& v, double maxLength) {
  // (3, 4, 0) limited to 2 has 25 > 4 and is scaled by 2 / 5 to (1.2, 1.6, 0). A zero vector fails
  // the strict test, so it is never divided by its length.
  return LengthSquared(v) > maxLength * maxLength ? v * (maxLength / Length(v)) : v;
}

void ClampLength(MX_VECTOR_t& v, double maxLength) { v = ClampedToLength(v, maxLength); }

MX_VECTOR_t OverlapVector(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  const double lengthA = Length(a);
  const double lengthB = Length(b);
  if (lengthA < kLinearResolution || lengthB == 0.0) return {};
  const MX_VECTOR_t unitA = a / lengthA;
  const MX_VECTOR_t unitB = b / lengthB;
  if (!(Dot(unitA, unitB) > kAngularResolution)) return {};
  // For a = (4, 0, 0) and b = (1, 1, 0) the shares are (1, 1, 0), limited by b's own length, and
  // (1, 0, 0), which gives (1, 0.5, 0).
  return Midpoint(std::min(lengthB, Dot(unitB, a)) * unitB,
                  std::min(lengthA, Dot(unitA, b)) * unitA);
}

}  // namespace mendrix
