/*
 * Builds perpendicular directions and unsigned angles from vectors of any length; the two angle
 * functions share one helper and differ only in their null limit.
 */
#include "kernel/values/vector.h"

#include <vormel/errors.h>

namespace mendrix {
namespace {

constexpr double kNullProduct = 1e-15;
constexpr double kFineNullProduct = 1e-16;

// Both products carry the factor |a||b|, which cancels in atan2. Perpendicular vectors of length
// 2e-8 give a sine of 4e-16, so AngleBetween returns 0 and AngleBetweenVectors pi/2.
double AngleOrZero(const MX_VECTOR_t& a, const MX_VECTOR_t& b, double nullProduct) {
  const double sine = Length(Cross(a, b));
  const double cosine = Dot(a, b);
  return sine < nullProduct && std::abs(cosine) < nullProduct ? 0.0 : std::atan2(sine, cosine);
}

}  // namespace

MX_VECTOR_t PerpendicularUnitVector(const MX_VECTOR_t& a) {
  const double x = std::abs(a.x);
  const double y = std::abs(a.y);
  const double z = std::abs(a.z);
  MX_VECTOR_t perpendicular{-a.y, a.x, 0.0};
  // Swapping the two larger coordinates and negating one makes the dot product zero: (3, 1, 2)
  // becomes (2, 0, -3), and 6 - 6 = 0.
  if (x >= y && z >= y) {
    perpendicular = {a.z, 0.0, -a.x};
  } else if (x < y && x <= z) {
    perpendicular = {0.0, -a.z, a.y};
  }
  MakeUnit(perpendicular);
  return perpendicular;
}

double AngleBetween(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return AngleOrZero(a, b, kNullProduct);
}

int AngleBetweenVectors(const MX_VECTOR_t& a, const MX_VECTOR_t& b, double& angle) {
  angle = AngleOrZero(a, b, kFineNullProduct);
  return MX_ERROR_none;
}

}  // namespace mendrix
