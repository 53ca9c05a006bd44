// Samples of shapes about a frame in general position.
#pragma once

#include "core/fit/solver/model_geometry.h"
#include "support/library/samples.h"

namespace mendrix {

class PosedSamples : public testing::Test {
 protected:
  // The point at a height along the axis, and a radius and angle about it.
  MX_VECTOR_t At(double height, double radius = 0.0, double angle = 0.0) const {
    return pose_.ModelPoint({height, radius * std::cos(angle), radius * std::sin(angle)});
  }

  // point(t) for t from 0 to 1.
  template <class Curve>
  static Points Run(const Curve& point, int count = 20) {
    Points points;
    for (int i = 0; i < count; ++i) points.push_back(point(i / (count - 1.0)));
    return points;
  }

  // A quarter turn of the profile (height, radius) = profile(t).
  template <class Profile>
  Points Patch(const Profile& profile) const {
    Points points;
    for (int i = 0; i < 10; ++i) {
      const auto [height, radius] = profile(i / 9.0);
      for (int j = 0; j < 10; ++j) points.push_back(At(height, radius, 0.17 * j));
    }
    return points;
  }

  Points Shaken(Points points, double noise) {
    for (MX_VECTOR_t& point : points) point += noise * random_.Direction();
    return points;
  }

  MX_VECTOR_t Tilted() const { return UnitVector(axis_ + 0.08 * pose_.y - 0.05 * pose_.z); }
  auto IsAlongAxis(double tolerance = 1e-9) const {
    return testing::AnyOf(IsAt(axis_, tolerance), IsAt(-axis_, tolerance));
  }

  Random random_;
  const LocalFrame pose_ = LocalFrame::AlongAxis(random_.Point(), random_.Direction());
  const MX_VECTOR_t axis_ = pose_.x;
};

}  // namespace mendrix
