// Positions and directions in model space (metres), and pairs in a surface's parameter space.
#pragma once

#include <cmath>
#include <numbers>

namespace standin {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2 * kPi;

// Positions closer than this are one position; directions closer than that are one direction.
inline constexpr double kLengthResolution = 1e-8;
inline constexpr double kAngleResolution = 1e-11;

struct Vec3 {
  double x = 0, y = 0, z = 0;

  constexpr double operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
  constexpr double& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
  friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
};

constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
constexpr Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
constexpr Vec3 operator*(Vec3 a, double s) { return s * a; }
constexpr Vec3 operator/(Vec3 a, double s) { return {a.x / s, a.y / s, a.z / s}; }
constexpr Vec3& operator+=(Vec3& a, Vec3 b) { return a = a + b; }
constexpr Vec3& operator-=(Vec3& a, Vec3 b) { return a = a - b; }
constexpr Vec3& operator*=(Vec3& a, double s) { return a = s * a; }

constexpr double Square(double value) { return value * value; }
constexpr double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr double SquaredLength(Vec3 a) { return Dot(a, a); }
constexpr double SquaredDistance(Vec3 a, Vec3 b) { return SquaredLength(a - b); }
constexpr Vec3 Lerp(Vec3 a, Vec3 b, double fraction) { return a + fraction * (b - a); }
inline double Length(Vec3 a) { return std::sqrt(SquaredLength(a)); }
inline double Distance(Vec3 a, Vec3 b) { return Length(a - b); }
inline bool IsFinite(Vec3 a) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// The zero vector has no direction and stays zero.
inline Vec3 Unit(Vec3 a) {
  const double length = Length(a);
  return length > 0 ? a / length : Vec3{};
}

// In [0, pi], accurate at both ends; 0 when either vector is zero.
inline double AngleBetween(Vec3 a, Vec3 b) { return std::atan2(Length(Cross(a, b)), Dot(a, b)); }

// Whether the vectors point the same way or opposite ways, to a small `angle`.
inline bool AreParallel(Vec3 a, Vec3 b, double angle = kAngleResolution) {
  return SquaredLength(Cross(a, b)) <= Square(angle) * SquaredLength(a) * SquaredLength(b);
}

// What is left of `a` without its part along the unit vector `axis`.
constexpr Vec3 Across(Vec3 a, Vec3 axis) { return a - Dot(a, axis) * axis; }

// Some unit vector at right angles to `a`.
inline Vec3 AnyPerpendicular(Vec3 a) {
  return Unit(std::abs(a.x) > std::abs(a.z) ? Vec3{-a.y, a.x, 0} : Vec3{0, -a.z, a.y});
}

// The fraction in [0, 1] of the way from `start` to `end` that is nearest to `point`.
constexpr double ClosestFractionOnSegment(Vec3 point, Vec3 start, Vec3 end) {
  const double along = Dot(point - start, end - start);
  const double whole = SquaredDistance(start, end);
  return along <= 0 ? 0 : along >= whole ? 1 : along / whole;
}

inline double DistanceToSegment(Vec3 point, Vec3 start, Vec3 end) {
  return Distance(point, Lerp(start, end, ClosestFractionOnSegment(point, start, end)));
}

// One of the two parameters of a surface.
enum class ParamDir { kU, kV };
inline constexpr ParamDir kParamDirs[] = {ParamDir::kU, ParamDir::kV};
constexpr ParamDir Other(ParamDir dir) { return dir == ParamDir::kU ? ParamDir::kV : ParamDir::kU; }

struct Uv {
  double u = 0, v = 0;

  constexpr double operator[](ParamDir dir) const { return dir == ParamDir::kU ? u : v; }
  constexpr double& operator[](ParamDir dir) { return dir == ParamDir::kU ? u : v; }
  friend constexpr bool operator==(const Uv&, const Uv&) = default;
};

constexpr Uv operator+(Uv a, Uv b) { return {a.u + b.u, a.v + b.v}; }
constexpr Uv operator-(Uv a, Uv b) { return {a.u - b.u, a.v - b.v}; }
constexpr Uv operator-(Uv a) { return {-a.u, -a.v}; }
constexpr Uv operator*(double s, Uv a) { return {s * a.u, s * a.v}; }
constexpr Uv& operator+=(Uv& a, Uv b) { return a = a + b; }
constexpr double Dot(Uv a, Uv b) { return a.u * b.u + a.v * b.v; }
constexpr double Cross(Uv a, Uv b) { return a.u * b.v - a.v * b.u; }
constexpr Uv Lerp(Uv a, Uv b, double fraction) { return a + fraction * (b - a); }
inline double Length(Uv a) { return std::sqrt(Dot(a, a)); }
inline double Distance(Uv a, Uv b) { return Length(a - b); }
inline bool IsFinite(Uv a) { return std::isfinite(a.u) && std::isfinite(a.v); }

// The pair whose `dir` parameter is `along` and whose other parameter is `across`.
constexpr Uv UvAlong(ParamDir dir, double along, double across) {
  return dir == ParamDir::kU ? Uv{along, across} : Uv{across, along};
}

// Curves in parameter space are ordinary curves in the plane z = 0.
constexpr Uv AsUv(Vec3 a) { return {a.x, a.y}; }
constexpr Vec3 AsVec3(Uv a) { return {a.u, a.v, 0}; }

}  // namespace standin
