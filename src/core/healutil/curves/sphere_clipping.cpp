#include "core/healutil/curves/sphere_clipping.h"

#include <utility>

#include "core/util/geometry/clipping.h"
#include "kernel/codes.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

enum class Place { kNone, kInA, kInB, kOutside };

}  // namespace

bool ClipPolylineAtEndSpheres(std::vector<MX_VECTOR_t>& points,
                              const std::array<MX_VECTOR_t, 2>& centres,
                              const std::array<double, 2>& radii) {
  if (radii[0] + radii[1] + kLinearResolution > Distance(centres[0], centres[1])) return false;
  const std::vector<MX_VECTOR_t> given = std::exchange(points, {});
  const auto cross = [&](const MX_VECTOR_t& from, const MX_VECTOR_t& to, int sphere) {
    MX_VECTOR_t crossing{};
    if (SegmentSphereCrossing(from, to, centres[sphere], radii[sphere], crossing))
      points.push_back(crossing);
  };
  const auto placeOf = [&](const MX_VECTOR_t& point) {
    if (DistanceSquared(point, centres[0]) < radii[0] * radii[0]) return Place::kInA;
    if (DistanceSquared(point, centres[1]) < radii[1] * radii[1]) return Place::kInB;
    return Place::kOutside;
  };
  Place previous = Place::kNone;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const MX_VECTOR_t& point = given[i];
    const Place place = placeOf(point);
    if (i > 0) {
      const MX_VECTOR_t& before = given[i - 1];
      const bool fromA = previous == Place::kInA;
      const bool fromB = previous == Place::kInB;
      if (place == Place::kOutside) {
        if (fromA) cross(before, point, 0);
        if (fromB) cross(before, point, 1);
      } else if (place == Place::kInA) {
        if (previous == Place::kOutside) cross(before, point, 0);
        if (fromB) cross(before, point, 1), cross(before, point, 0);
      } else {
        if (previous == Place::kOutside) cross(before, point, 1);
        if (fromA) cross(before, point, 0), cross(before, point, 1);
      }
    }
    if (place == Place::kOutside) points.push_back(point);
    previous = place;
  }
  return true;
}

}  // namespace mendrix
