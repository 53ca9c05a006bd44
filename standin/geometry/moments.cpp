/*
 * Sums weighted positions relative to the origin and derives the centre and the inertia tensor
 * from those sums.
 */
#include "geometry/moments.h"

namespace standin {

void Moments::Add(Vec3 position, double weight) {
  const Vec3 offset = position - origin;
  amount += weight;
  first += weight * offset;
  for (int row = 0; row < 3; ++row) second[row] += weight * offset[row] * offset;
}

bool Moments::IsEmpty() const {
  return amount == 0 && first == Vec3{} && second[0] == Vec3{} && second[1] == Vec3{} &&
         second[2] == Vec3{};
}

Vec3 Moments::Centre() const { return amount != 0 ? origin + first / amount : origin; }

Vec3 Moments::InertiaRow(int row) const {
  const Vec3 centre = Centre() - origin;
  const auto central = [&](int index) { return second[index] - amount * centre[index] * centre; };
  // The trace goes on the diagonal, less the central products: unit weights at x = -1 and x = 1
  // give 0 about x and 2 about y.
  Vec3 inertia = -central(row);
  inertia[row] += central(0).x + central(1).y + central(2).z;
  return inertia;
}

}  // namespace standin
