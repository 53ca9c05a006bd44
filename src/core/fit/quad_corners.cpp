/*
 * Picks four corners from a closed run of points by exhaustive search, scoring each choice by its
 * worst side and keeping the best. Ten points give 210 choices, and each side is measured by
 * walking the points along it, so the cost climbs steeply with the count.
 */
#include "core/fit/quad_corners.h"

#include <algorithm>
#include <limits>

#include "kernel/values/vector.h"

namespace mendrix {

namespace {

double DistanceToSegment(const MX_VECTOR_t& point, const MX_VECTOR_t& start,
                         const MX_VECTOR_t& end) {
  const MX_VECTOR_t along = end - start;
  const double lengthSquared = Dot(along, along);
  // Clamping makes points past an end count by their distance to that end: on a segment from 0 to
  // 4, a point at 6 has t = 1.5, cut to 1, and distance 2. A segment of no length uses its start.
  double t = lengthSquared > 0.0 ? Dot(point - start, along) / lengthSquared : 0.0;
  t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  return Distance(point, start + t * along);
}

// The largest distance of the points from index `from` to `to` (cyclically, both included) from
// the segment between those two.
double SideDeviation(const std::vector<MX_VECTOR_t>& points, std::size_t from, std::size_t to) {
  const std::size_t n = points.size();
  double largest = 0.0;
  // The index wraps, so with six points the side from 4 to 0 visits 4 and 5.
  for (std::size_t i = from; i != to; i = (i + 1) % n) {
    const double distance = DistanceToSegment(points[i], points[from], points[to]);
    if (distance > largest) largest = distance;
  }
  return largest;
}

}  // namespace

bool FitQuadCorners(const std::vector<MX_VECTOR_t>& points, std::array<MX_VECTOR_t, 4>& corners,
                    double& deviation, int) {
  const std::size_t n = points.size();
  if (n < 4) return false;
  // The points are few (a sampled flap), so every choice of four is tried.
  deviation = std::numeric_limits<double>::max();
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = a + 1; b < n; ++b) {
      const double ab = SideDeviation(points, a, b);
      // Further sides can only raise the maximum, so a partial score that is no better than the
      // best ends this branch early.
      if (ab >= deviation) continue;
      for (std::size_t c = b + 1; c < n; ++c) {
        const double abc = std::max(ab, SideDeviation(points, b, c));
        if (abc >= deviation) continue;
        for (std::size_t d = c + 1; d < n; ++d) {
          const double worst =
              std::max({abc, SideDeviation(points, c, d), SideDeviation(points, d, a)});
          if (worst < deviation) {
            deviation = worst;
            corners = {points[a], points[b], points[c], points[d]};
          }
        }
      }
    }
  }
  return true;
}

}  // namespace mendrix
