/*
 * Works out unit vectors and cross products in double-double components and rounds to plain
 * doubles only on return. PreciseUnitVector and PreciseUnitCross both go through PreciseNormalise,
 * so they share its rule for tiny vectors.
 */
#include "core/util/vector/exact_vector.h"

#include <algorithm>
#include <cmath>

namespace mendrix {

ExactVector operator+(const ExactVector& a, const ExactVector& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

ExactVector operator-(const ExactVector& a, const ExactVector& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

DoubleDouble PreciseDot(const ExactVector& a, const ExactVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The three products are exact, so error can enter only in the two sums and when lo is dropped.
double PreciseDotOfVectors(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return (TwoProduct(a.x, b.x) + TwoProduct(a.y, b.y) + TwoProduct(a.z, b.z)).hi;
}

void PreciseNormalise(ExactVector& v) {
  constexpr double kNullCoordinate = 1e-20;
  const auto magnitude = [](const DoubleDouble& c) { return std::abs(c.hi + c.lo); };
  // Keeps a zero vector away from the reciprocal of a zero length. The test is on the largest
  // coordinate, not on the length.
  if (!(std::max({magnitude(v.x), magnitude(v.y), magnitude(v.z)}) > kNullCoordinate)) return;
  const DoubleDouble scale = PreciseReciprocal(PreciseSqrt(PreciseDot(v, v)));
  v = {v.x * scale, v.y * scale, v.z * scale};
}

MX_VECTOR_t PreciseUnitVector(const MX_VECTOR_t& v) {
  ExactVector exact = ExactVector::From(v);
  PreciseNormalise(exact);
  return exact.Rounded();
}

void PreciseMakeUnit(MX_VECTOR_t& v) { v = PreciseUnitVector(v); }

MX_VECTOR_t PreciseUnitCross(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  // A cross product with no coordinate above 1e-20 comes back unscaled, so callers can't assume
  // unit length.
  ExactVector cross{DifferenceOfProducts(a.y, b.z, a.z, b.y),
                    DifferenceOfProducts(a.z, b.x, a.x, b.z),
                    DifferenceOfProducts(a.x, b.y, a.y, b.x)};
  PreciseNormalise(cross);
  return cross.Rounded();
}

}  // namespace mendrix
