/*
 * Finds the ball in two passes, first the plain centroid, then a mean weighted by distance from
 * it.
 */
#include "core/healutil/queries/point_set.h"

#include "core/util/vector/measures.h"
#include "kernel/values/vector.h"

namespace mendrix {

bool PointSetCentroidAxis(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centre,
                          double& radius) {
  centre = Centroid(points);
  radius = 0.0;
  if (points.empty()) return false;
  MX_VECTOR_t weighted{};
  double totalWeight = 0.0;
  for (const MX_VECTOR_t& point : points) {
    // For points at 0, 0 and 3 on a line the centroid is 1, the weights are 1, 1 and 2, and the
    // centre moves to 6 / 4 = 1.5.
    const double weight = Distance(point, centre);
    weighted += weight * point;
    totalWeight += weight;
  }
  if (totalWeight < kLinearResolution) {
    radius = kLinearResolution;
  } else {
    centre = weighted / totalWeight;
    radius = MaxDistanceToPoints(centre, points);
  }
  return true;
}

}  // namespace mendrix
