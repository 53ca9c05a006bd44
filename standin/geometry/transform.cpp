#include "geometry/transform.h"

namespace standin {

Transform Transform::Translation(Vec3 shift) {
  Transform transform;
  transform.translation = shift;
  return transform;
}

Transform Transform::Rotation(const Axis& axis, double angle) {
  Transform transform;
  // The rows of a rotation are the images of the coordinate axes under its inverse.
  for (Vec3& row : transform.rotation) row = Rotated(row, axis.direction, -angle);
  transform.translation = axis.location - transform.OfDirection(axis.location);
  return transform;
}

Transform Transform::Scaling(Vec3 centre, double factor) {
  Transform transform = Translation((1 - factor) * centre);
  transform.scale = factor;
  return transform;
}

}  // namespace standin
