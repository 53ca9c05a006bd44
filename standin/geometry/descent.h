// Damped Newton iteration to a local minimum, within limits, of a function of the position.
#pragma once

#include "geometry/surface.h"

namespace standin {

// Half the squared distance from a target, or the height along a direction.
class Objective {
 public:
  static Objective DistanceFrom(Vec3 target) { return {target, true}; }
  static Objective HeightAlong(Vec3 direction) { return {direction, false}; }

  double Value(Vec3 point) const {
    return isDistance_ ? 0.5 * SquaredDistance(point, vector_) : Dot(point, vector_);
  }
  Vec3 Gradient(Vec3 point) const { return isDistance_ ? point - vector_ : vector_; }
  // The second derivative, which is the same in all directions.
  double Stiffness() const { return isDistance_ ? 1 : 0; }

  // The target or the direction.
  Vec3 Vector() const { return vector_; }
  bool IsDistance() const { return isDistance_; }

 private:
  Objective(Vec3 vector, bool isDistance) : vector_(vector), isDistance_(isDistance) {}

  Vec3 vector_;
  bool isDistance_;
};

template <class Param>
struct Descent {
  Param at;
  Vec3 point;
};

Descent<double> Descend(const Curve& curve, const Objective& objective, double start,
                        Interval limits);
Descent<Uv> Descend(const Surface& surface, const Objective& objective, Uv start,
                    const UvBox& limits);

}  // namespace standin
