// The library's own two-vector, for profile points and parameter pairs; zero by default.
#pragma once

namespace mendrix {

// The operators work coordinate by coordinate and return a new pair, leaving their operands as
// they were. Both coordinates are public, with no invariant between them.
class Vector2 {
 public:
  constexpr Vector2() = default;
  constexpr Vector2(double xValue, double yValue) : x(xValue), y(yValue) {}

  constexpr void Assign(const Vector2& other) { *this = other; }

  friend constexpr Vector2 operator+(const Vector2& a, const Vector2& b) {
    return {a.x + b.x, a.y + b.y};
  }
  friend constexpr Vector2 operator-(const Vector2& a, const Vector2& b) {
    return {a.x - b.x, a.y - b.y};
  }
  friend constexpr Vector2 operator*(const Vector2& a, double s) { return {a.x * s, a.y * s}; }
  friend constexpr Vector2 operator*(double s, const Vector2& a) { return a * s; }
  // Zero is not checked for: at run time (1, 0) / 0 gives an infinity and a NaN in IEEE
  // arithmetic.
  friend constexpr Vector2 operator/(const Vector2& a, double s) { return {a.x / s, a.y / s}; }

  double x = 0.0;
  double y = 0.0;
};

}  // namespace mendrix
