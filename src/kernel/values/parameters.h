// Operations on the kernel's parameter pairs, parameter boxes and intervals.
#pragma once

#include <cmath>

#include <vormel/types.h>

#include "kernel/values/vector.h"

namespace mendrix {

constexpr MX_UV_t operator+(const MX_UV_t& p, const MX_UV_t& q) { return {p.u + q.u, p.v + q.v}; }
constexpr MX_UV_t operator-(const MX_UV_t& p, const MX_UV_t& q) { return {p.u - q.u, p.v - q.v}; }
constexpr MX_UV_t operator*(double s, const MX_UV_t& p) { return {s * p.u, s * p.v}; }
constexpr MX_UV_t operator/(const MX_UV_t& p, double s) { return {p.u / s, p.v / s}; }
constexpr MX_UV_t& operator+=(MX_UV_t& p, const MX_UV_t& q) { return p = p + q; }

// Coordinate 0 or 1 (u or v).
constexpr double Coordinate(const MX_UV_t& p, int axis) { return axis == 0 ? p.u : p.v; }
constexpr double& Coordinate(MX_UV_t& p, int axis) { return axis == 0 ? p.u : p.v; }

// Whether both parameters differ by less than kParamResolution.
inline bool UVEqual(const MX_UV_t& p, const MX_UV_t& q) {
  return std::abs(p.u - q.u) < kParamResolution && std::abs(p.v - q.v) < kParamResolution;
}

inline double DistanceUV(const MX_UV_t& p, const MX_UV_t& q) {
  const MX_UV_t step = p - q;
  return std::sqrt(step.u * step.u + step.v * step.v);
}

// The direction of p; zero when its squared length is at most kNullLengthSquared.
inline MX_UV_t UnitVectorUV(const MX_UV_t& p) {
  const double lengthSquared = p.u * p.u + p.v * p.v;
  return lengthSquared > kNullLengthSquared ? (1.0 / std::sqrt(lengthSquared)) * p : MX_UV_t{};
}

inline bool UVBoxEqual(const MX_UVBOX_t& a, const MX_UVBOX_t& b) {
  return UVEqual({a.umin, a.vmin}, {b.umin, b.vmin}) && UVEqual({a.umax, a.vmax}, {b.umax, b.vmax});
}

// Whether outer reaches beyond inner by more than kParamResolution on all four sides.
constexpr bool UVBoxStrictlyInside(const MX_UVBOX_t& inner, const MX_UVBOX_t& outer) {
  return inner.umin - outer.umin > kParamResolution && inner.vmin - outer.vmin > kParamResolution &&
         outer.umax - inner.umax > kParamResolution && outer.vmax - inner.vmax > kParamResolution;
}

constexpr MX_UV_t UVBoxCentre(const MX_UVBOX_t& box) {
  return {(box.umin + box.umax) * 0.5, (box.vmin + box.vmax) * 0.5};
}

// The point at the fraction s of the box's u range and t of its v range.
constexpr MX_UV_t UVBoxPointAt(const MX_UVBOX_t& box, double s, double t) {
  return {(1.0 - s) * box.umin + s * box.umax, (1.0 - t) * box.vmin + t * box.vmax};
}

// Negative for a reversed interval.
constexpr double IntervalLength(const MX_INTERVAL_t& interval) {
  return interval.high - interval.low;
}

}  // namespace mendrix
