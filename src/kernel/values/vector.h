// Arithmetic on the kernel's point and direction type. Nothing here checks its operands: a zero
// divisor or a NaN gives the IEEE result.
#pragma once

#include <cmath>

#include <vormel/types.h>

#include "kernel/values/thresholds.h"

namespace mendrix {

constexpr MX_VECTOR_t operator+(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr MX_VECTOR_t operator-(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr MX_VECTOR_t operator-(const MX_VECTOR_t& a) { return {-a.x, -a.y, -a.z}; }
constexpr MX_VECTOR_t operator*(const MX_VECTOR_t& a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
constexpr MX_VECTOR_t operator*(double s, const MX_VECTOR_t& a) { return a * s; }
constexpr MX_VECTOR_t operator/(const MX_VECTOR_t& a, double s) {
  return {a.x / s, a.y / s, a.z / s};
}
constexpr MX_VECTOR_t& operator+=(MX_VECTOR_t& a, const MX_VECTOR_t& b) { return a = a + b; }
constexpr MX_VECTOR_t& operator-=(MX_VECTOR_t& a, const MX_VECTOR_t& b) { return a = a - b; }
constexpr MX_VECTOR_t& operator*=(MX_VECTOR_t& a, double s) { return a = a * s; }
constexpr MX_VECTOR_t& operator/=(MX_VECTOR_t& a, double s) { return a = a / s; }

constexpr double Dot(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr MX_VECTOR_t Cross(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

constexpr double LengthSquared(const MX_VECTOR_t& a) { return Dot(a, a); }
inline double Length(const MX_VECTOR_t& a) { return std::sqrt(LengthSquared(a)); }

constexpr double DistanceSquared(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return LengthSquared(a - b);
}
inline double Distance(const MX_VECTOR_t& a, const MX_VECTOR_t& b) { return Length(a - b); }
// The same for two runs of three coordinates.
inline double Distance(const double* a, const double* b) {
  return Length(MX_VECTOR_t{a[0] - b[0], a[1] - b[1], a[2] - b[2]});
}

constexpr MX_VECTOR_t Midpoint(const MX_VECTOR_t& a, const MX_VECTOR_t& b) { return (a + b) * 0.5; }

// Coordinate 0, 1 or 2 (x, y or z).
constexpr double Coordinate(const MX_VECTOR_t& a, int axis) {
  return axis == 0 ? a.x : (axis == 1 ? a.y : a.z);
}
constexpr double& Coordinate(MX_VECTOR_t& a, int axis) {
  return axis == 0 ? a.x : (axis == 1 ? a.y : a.z);
}

// The direction of a; zero when its squared length is at most kNullLengthSquared.
inline MX_VECTOR_t UnitVector(const MX_VECTOR_t& a) {
  const double lengthSquared = LengthSquared(a);
  return lengthSquared > kNullLengthSquared ? a * (1.0 / std::sqrt(lengthSquared)) : MX_VECTOR_t{};
}

// Normalises in place; zero when the squared length is below kNullLengthSquared.
inline void MakeUnit(MX_VECTOR_t& a) {
  const double lengthSquared = LengthSquared(a);
  a = lengthSquared < kNullLengthSquared ? MX_VECTOR_t{} : a * (1.0 / std::sqrt(lengthSquared));
}

// A unit vector at right angles to a, with a zero in a's smallest coordinate; zero for a zero a.
MX_VECTOR_t PerpendicularUnitVector(const MX_VECTOR_t& a);

// The unsigned angle, in [0, pi], between vectors of any length; accurate near 0 and pi. It is 0
// when the cross and dot products are both below 1e-15.
double AngleBetween(const MX_VECTOR_t& a, const MX_VECTOR_t& b);

// The same with 1e-16 as the limit, in the form of a kernel call. Always returns MX_ERROR_none.
int AngleBetweenVectors(const MX_VECTOR_t& a, const MX_VECTOR_t& b, double& angle);

}  // namespace mendrix
