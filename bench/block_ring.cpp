/*
 * Builds a closed ring of four-sided blocks as a polyhedron. RingCorners lays the corners out
 * section by section, and BlockRing joins them by index alone, so the two must keep the same
 * order. Midpoint works on those same indices.
 */
#include "block_ring.h"

#include <cmath>
#include <vector>

namespace bench {

support::Polygon RingCorners(int segments, double turn) {
  constexpr double kRadius = 0.1, kHalf = 0.005;
  const double offsets[4][2] = {{-kHalf, -kHalf}, {kHalf, -kHalf}, {kHalf, kHalf}, {-kHalf, kHalf}};
  support::Polygon corners;
  for (int k = 0; k < segments; ++k) {
    const double angle = 2 * 3.141592653589793 * k / segments;
    for (const auto& offset : offsets) {
      // The offset is turned about the section's centre, then moved out by the radius.
      const double r = kRadius + std::cos(turn) * offset[0] - std::sin(turn) * offset[1];
      const double z = std::sin(turn) * offset[0] + std::cos(turn) * offset[1];
      corners.push_back({r * std::cos(angle), r * std::sin(angle), z});
    }
  }
  return corners;
}

MX_BODY_t BlockRing(int segments, double turn) {
  std::vector<std::vector<int>> faces;
  for (int k = 0; k < segments; ++k) {
    // The last section joins the first: of 20, section 19 wraps to 0, so the ring needs no end
    // faces.
    const int next = (k + 1) % segments;
    for (int j = 0; j < 4; ++j) {
      const int jj = (j + 1) % 4;
      // Anticlockwise seen from outside: k = 0, j = 0 gives 0, 4, 5, 1, the underside.
      faces.push_back({k * 4 + j, next * 4 + j, next * 4 + jj, k * 4 + jj});
    }
  }
  return support::Polyhedron(RingCorners(segments, turn), faces);
}

MX_VECTOR_t Midpoint(const support::Polygon& corners, int a, int b) {
  return {(corners[a].x + corners[b].x) / 2, (corners[a].y + corners[b].y) / 2,
          (corners[a].z + corners[b].z) / 2};
}

}  // namespace bench
