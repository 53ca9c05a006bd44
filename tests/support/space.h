// Vector arithmetic for test support. It has a namespace of its own, so that it never competes
// with the library's.
#pragma once

#include <cmath>

#include <vormel/types.h>

namespace support::space {

using Vector = MX_VECTOR_t;

inline Vector operator+(Vector a, Vector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector operator-(Vector a, Vector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector operator*(double s, Vector a) { return {s * a.x, s * a.y, s * a.z}; }
inline double Dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector Cross(Vector a, Vector b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(Vector a) { return std::sqrt(Dot(a, a)); }
inline double Distance(Vector a, Vector b) { return Length(a - b); }
inline Vector Unit(Vector a) { return (1 / Length(a)) * a; }

// A frame with the given axis, which need not be unit, and some reference direction.
inline MX_PLACEMENT_t PlacementAbout(Vector location, Vector axis) {
  axis = Unit(axis);
  const Vector seed = std::abs(axis.x) < 0.9 ? Vector{1, 0, 0} : Vector{0, 1, 0};
  return {location, axis, Unit(seed - Dot(seed, axis) * axis)};
}

}  // namespace support::space
