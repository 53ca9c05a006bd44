// Axes, right-handed frames, and the transforms that keep shapes: rotation, translation, scaling.
#pragma once

#include "geometry/vector.h"

namespace standin {

struct Axis {
  Vec3 location;
  Vec3 direction{0, 0, 1};  // unit

  constexpr double HeightOf(Vec3 point) const { return Dot(point - location, direction); }
  // From the axis to the point, at right angles.
  constexpr Vec3 RadialTo(Vec3 point) const { return Across(point - location, direction); }
};

// Local z is `axis` and local x is `reference`; both are unit and at right angles.
struct Frame {
  Vec3 location;
  Vec3 axis{0, 0, 1};
  Vec3 reference{1, 0, 0};

  // With an arbitrary reference direction. `axis` need not be unit.
  static Frame About(Vec3 location, Vec3 axis) {
    return {location, Unit(axis), AnyPerpendicular(axis)};
  }

  constexpr Vec3 Second() const { return Cross(axis, reference); }  // local y
  constexpr Axis MainAxis() const { return {location, axis}; }
  // The unit vector at `angle` about the axis, from the reference direction.
  Vec3 Radial(double angle) const {
    return std::cos(angle) * reference + std::sin(angle) * Second();
  }
  constexpr Vec3 ToLocal(Vec3 point) const {
    const Vec3 offset = point - location;
    return {Dot(offset, reference), Dot(offset, Second()), Dot(offset, axis)};
  }
  constexpr Vec3 ToModel(Vec3 local) const {
    return location + (local.x * reference + local.y * Second() + local.z * axis);
  }
};

// `vector` turned by `angle` about the unit vector `axis`.
inline Vec3 Rotated(Vec3 vector, Vec3 axis, double angle) {
  const Vec3 across = Across(vector, axis);
  return (vector - across) + std::cos(angle) * across + std::sin(angle) * Cross(axis, across);
}

// Takes a position p to scale * (rotation * p) + translation.
struct Transform {
  Vec3 rotation[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // rows
  Vec3 translation;
  double scale = 1;  // positive

  static Transform Translation(Vec3 shift);
  static Transform Rotation(const Axis& axis, double angle);
  static Transform Scaling(Vec3 centre, double factor);

  constexpr Vec3 OfDirection(Vec3 direction) const {
    return {Dot(rotation[0], direction), Dot(rotation[1], direction), Dot(rotation[2], direction)};
  }
  constexpr Vec3 OfPoint(Vec3 point) const { return scale * OfDirection(point) + translation; }
  constexpr Axis Of(const Axis& axis) const {
    return {OfPoint(axis.location), OfDirection(axis.direction)};
  }
  constexpr Frame Of(const Frame& frame) const {
    return {OfPoint(frame.location), OfDirection(frame.axis), OfDirection(frame.reference)};
  }
};

}  // namespace standin
