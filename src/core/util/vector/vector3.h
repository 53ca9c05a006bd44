// The library's own three-vector: MX_VECTOR_t's layout, zero by default.
#pragma once

#include <vormel/types.h>

#include "kernel/values/vector.h"

namespace mendrix {

// Converts to and from MX_VECTOR_t, so Dot, Length, Distance and the rest take it as it is.
class Vector3 {
 public:
  constexpr Vector3() = default;
  constexpr Vector3(double xValue, double yValue, double zValue)
      : x(xValue), y(yValue), z(zValue) {}
  constexpr explicit Vector3(const double* xyz) : Vector3(xyz[0], xyz[1], xyz[2]) {}
  constexpr explicit Vector3(const MX_VECTOR_t& v) : Vector3(v.x, v.y, v.z) {}

  constexpr Vector3& operator=(const MX_VECTOR_t& v) { return *this = Vector3(v); }
  constexpr operator MX_VECTOR_t() const { return {x, y, z}; }

  // Unlike UnitVector, these give zero for any length up to kLinearResolution.
  void Normalise() { *this = Normalised(); }
  Vector3 Normalised() const {
    const double length = Length(*this);
    return length > kLinearResolution ? *this / length : Vector3();
  }

  Vector3 Perpendicular() const { return Vector3(PerpendicularUnitVector(*this)); }

  // The unsigned angle, as AngleBetweenVectors gives it.
  double AngleTo(const Vector3& other) const {
    double angle = 0.0;
    AngleBetweenVectors(*this, other, angle);
    return angle;
  }

  friend constexpr Vector3 operator+(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
  }
  friend constexpr Vector3 operator-(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
  }
  friend constexpr Vector3 operator*(const Vector3& a, double s) {
    return {a.x * s, a.y * s, a.z * s};
  }
  friend constexpr Vector3 operator*(double s, const Vector3& a) { return a * s; }
  friend constexpr Vector3 operator/(const Vector3& a, double s) {
    return {a.x / s, a.y / s, a.z / s};
  }
  friend constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
    return Vector3(mendrix::Cross(MX_VECTOR_t(a), MX_VECTOR_t(b)));
  }

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// The unit vector along v, as Vector3::Normalised gives it.
inline MX_VECTOR_t NormalisedVector(const MX_VECTOR_t& v) { return Vector3(v).Normalised(); }

}  // namespace mendrix
