/*
 * Measures and tests angles between vectors and converts between directions and spherical angles.
 * The plain and the precise measurement both end in AngleFromDiagonals, which needs vectors of
 * equal length, so the variants for arbitrary lengths normalise first.
 */
#include "core/util/vector/angles.h"

#include <cmath>

#include "core/util/vector/exact_vector.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// The angle of a rhombus, from its two diagonals.
double AngleFromDiagonals(double difference, double sum) {
  constexpr double kNullDiagonal = 1e-20;
  if (difference < kNullDiagonal && sum < kNullDiagonal) return 0.0;
  // For sides of length r at angle t the diagonals are 2r sin(t/2) and 2r cos(t/2), so atan2
  // yields half the angle. Perpendicular unit vectors have two diagonals of sqrt(2), giving twice
  // pi/4.
  return 2.0 * std::atan2(difference, sum);
}

double PreciseLength(const ExactVector& v) { return PreciseSqrt(PreciseDot(v, v)).hi; }

}  // namespace

double AngleBetweenStable(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return AngleFromDiagonals(Length(a - b), Length(a + b));
}

double AngleBetweenDirections(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return AngleBetweenStable(UnitVector(a), UnitVector(b));
}

double PreciseAngleBetween(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  ExactVector unitA = ExactVector::From(a);
  ExactVector unitB = ExactVector::From(b);
  PreciseNormalise(unitA);
  PreciseNormalise(unitB);
  return AngleFromDiagonals(PreciseLength(unitA - unitB), PreciseLength(unitA + unitB));
}

bool IsAngleBetweenVectors(const MX_VECTOR_t& a, const MX_VECTOR_t& b, double angle,
                           double tolerance) {
  const double lengths = Length(a) * Length(b);
  // Tested before the division, so a zero length never becomes a divisor.
  return lengths > kLinearResolutionSquared &&
         std::abs(std::abs(std::sin(angle)) - Length(Cross(a, b)) / lengths) < tolerance;
}

bool AreParallel(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  // The squared cross product is the squared lengths times the squared sine, so no root or
  // division is needed. A zero vector passes because the comparison admits equality.
  return LengthSquared(Cross(a, b)) <=
         kAngularResolutionSquared * LengthSquared(a) * LengthSquared(b);
}

bool ArePerpendicular(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return std::abs(Dot(a, b)) < kAngularResolution;
}

void SphericalToDirection(double azimuth, double polar, MX_VECTOR_t& direction) {
  const double radial = std::sin(polar);
  direction = {std::cos(azimuth) * radial, std::sin(azimuth) * radial, std::cos(polar)};
}

void CartesianToSpherical(const MX_VECTOR_t& v, double& azimuth, double& polar) {
  // Close to the axis the azimuth would be mere rounding noise.
  const bool onAxis = std::abs(v.x) < kNullLength && std::abs(v.y) < kNullLength;
  azimuth = onAxis ? 0.0 : std::atan2(v.y, v.x);
  // Needs no unit vector: (0, 0, -2) gives a polar angle of pi.
  polar = std::atan2(std::sqrt(v.x * v.x + v.y * v.y), v.z);
}

}  // namespace mendrix
