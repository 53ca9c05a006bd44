// Seeded random geometry and a matcher for points.
#pragma once

#include <ostream>
#include <random>
#include <vector>

#include <gmock/gmock.h>

#include "kernel/values/box.h"

namespace mendrix {

using Points = std::vector<MX_VECTOR_t>;
using Ids = std::vector<int>;

inline constexpr MX_VECTOR_t kOrigin{0, 0, 0};
inline constexpr MX_VECTOR_t kX{1, 0, 0};
inline constexpr MX_VECTOR_t kY{0, 1, 0};
inline constexpr MX_VECTOR_t kZ{0, 0, 1};

// The seed is fixed, so each new instance repeats the same sequence, and adding or moving a draw
// changes the values of those after it.
class Random {
 public:
  double Real(double low, double high) {
    return std::uniform_real_distribution(low, high)(engine_);
  }
  // From 0 to limit - 1, both included; the limit must be at least 1.
  int Below(int limit) { return std::uniform_int_distribution(0, limit - 1)(engine_); }
  MX_VECTOR_t Point(double reach = 1.0) {
    // Braces fix the order of the draws as x, y, z; function arguments would leave it open.
    return {Real(-reach, reach), Real(-reach, reach), Real(-reach, reach)};
  }
  MX_VECTOR_t Direction() { return UnitVector(Point()); }
  // The reach bounds only the step from start to end; the start stays within 1 of the origin on
  // each axis.
  MX_BOX_t Segment(double reach = 1.0) {
    const MX_VECTOR_t start = Point();
    return BoxFromCorners(start, start + Point(reach));
  }

 private:
  std::mt19937 engine_{20};
};

inline MX_VECTOR_t Along(const MX_BOX_t& segment, double fraction) {
  return (1 - fraction) * MinCorner(segment) + fraction * MaxCorner(segment);
}

// The tolerance holds for each coordinate by itself, so a matching point may be up to 1.7 times as
// far away.
inline auto IsAt(const MX_VECTOR_t& point, double tolerance = 1e-12) {
  return testing::FieldsAre(testing::DoubleNear(point.x, tolerance),
                            testing::DoubleNear(point.y, tolerance),
                            testing::DoubleNear(point.z, tolerance));
}

}  // namespace mendrix
