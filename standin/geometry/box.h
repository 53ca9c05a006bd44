// Intervals, parameter boxes and axis-aligned boxes. Each starts empty and grows by Add.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "geometry/vector.h"

namespace standin {

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The empty interval is inverted, from plus to minus infinity, so that the first Add sets both
// ends: adding 3 gives [3, 3].
struct Interval {
  double low = kInfinity, high = -kInfinity;

  static constexpr Interval Between(double a, double b) { return {std::min(a, b), std::max(a, b)}; }

  // The negated test also counts an interval with a NaN end as empty. A single point such as [2,
  // 2] is not empty.
  constexpr bool IsEmpty() const { return !(low <= high); }
  constexpr double Length() const { return high - low; }
  constexpr double Middle() const { return 0.5 * (low + high); }
  // Exactly the ends for 0 and 1.
  constexpr double At(double fraction) const {
    // Rounding can make low + (high - low) differ from high, hence the separate case for 1.
    return fraction == 1 ? high : low + fraction * (high - low);
  }
  // The interval must have some length: on [2, 2] the parameter 2 gives 0/0, a NaN. Parameters
  // outside give fractions below 0 or above 1.
  constexpr double FractionOf(double t) const { return (t - low) / (high - low); }
  // A NaN fails both comparisons and is returned as it is.
  constexpr double Clamp(double t) const { return t < low ? low : t > high ? high : t; }
  constexpr bool Contains(double t, double slack = 0) const {
    return t >= low - slack && t <= high + slack;
  }
  // The default empty interval lies within every interval whose ends are not NaN, given a finite
  // slack.
  constexpr bool Contains(Interval other, double slack = 0) const {
    return other.low >= low - slack && other.high <= high + slack;
  }
  // The ends belong to the interval, so [0, 1] and [1, 2] overlap even without slack.
  constexpr bool Overlaps(Interval other, double slack = 0) const {
    return other.low <= high + slack && other.high >= low - slack;
  }
  // A negative margin shrinks the interval and can empty it: [0, 1] grown by -0.6 becomes [0.6,
  // 0.4].
  constexpr Interval Grown(double margin) const { return {low - margin, high + margin}; }
  constexpr Interval Shifted(double shift) const { return {low + shift, high + shift}; }
  // The order of the arguments matters: std::min and std::max return the first one when the
  // comparison fails, so a NaN `t` leaves the interval as it was.
  constexpr void Add(double t) { *this = {std::min(low, t), std::max(high, t)}; }
  constexpr void Add(Interval other) {
    *this = {std::min(low, other.low), std::max(high, other.high)};
  }
  friend constexpr bool operator==(const Interval&, const Interval&) = default;
};

// Intervals that are apart give an inverted result, which IsEmpty reports: [0, 1] and [2, 3] give
// [2, 1].
constexpr Interval Common(Interval a, Interval b) {
  return {std::max(a.low, b.low), std::min(a.high, b.high)};
}

// The same ends to the bit, which tells a negative zero from zero.
constexpr bool IsIdentical(Interval a, Interval b) {
  // Unlike ==, this also holds for two NaN ends with the same bits.
  const auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
  return bits(a.low) == bits(b.low) && bits(a.high) == bits(b.high);
}

struct UvBox {
  Interval u, v;

  constexpr const Interval& operator[](ParamDir dir) const { return dir == ParamDir::kU ? u : v; }
  constexpr Interval& operator[](ParamDir dir) { return dir == ParamDir::kU ? u : v; }
  // One empty direction is enough, since the box then holds no point.
  constexpr bool IsEmpty() const { return u.IsEmpty() || v.IsEmpty(); }
  constexpr Uv Middle() const { return {u.Middle(), v.Middle()}; }
  constexpr Uv At(double uFraction, double vFraction) const {
    return {u.At(uFraction), v.At(vFraction)};
  }
  constexpr Uv Clamp(Uv uv) const { return {u.Clamp(uv.u), v.Clamp(uv.v)}; }
  constexpr bool Contains(Uv uv, double slack = 0) const {
    return u.Contains(uv.u, slack) && v.Contains(uv.v, slack);
  }
  // Both directions must overlap, and boxes that merely share an edge or a corner count.
  constexpr bool Overlaps(const UvBox& other, double slack = 0) const {
    return u.Overlaps(other.u, slack) && v.Overlaps(other.v, slack);
  }
  constexpr void Add(Uv uv) {
    u.Add(uv.u);
    v.Add(uv.v);
  }
  constexpr void Add(const UvBox& other) {
    u.Add(other.u);
    v.Add(other.v);
  }
  friend constexpr bool operator==(const UvBox&, const UvBox&) = default;
};

constexpr UvBox Common(const UvBox& a, const UvBox& b) {
  return {Common(a.u, b.u), Common(a.v, b.v)};
}

// As with Interval, the default is inverted so that the first Add sets both corners.
struct Box {
  Vec3 low{kInfinity, kInfinity, kInfinity};
  Vec3 high{-kInfinity, -kInfinity, -kInfinity};

  static constexpr Box Around(Vec3 point, double margin = 0) {
    return Box{point, point}.Grown(margin);
  }

  // An inverted or NaN coordinate on one axis makes the whole box empty.
  constexpr bool IsEmpty() const {
    return !(low.x <= high.x && low.y <= high.y && low.z <= high.z);
  }
  // For the default empty box this adds opposite infinities and gives NaN, so test IsEmpty first.
  constexpr Vec3 Middle() const { return 0.5 * (low + high); }
  // Without the test the default empty box would have an infinite diagonal.
  double Diagonal() const { return IsEmpty() ? 0 : Distance(low, high); }
  // Bits 0, 1 and 2 of `index` choose the high side in x, y and z.
  constexpr Vec3 Corner(int index) const {
    // Index 5, with bits 0 and 2 set, gives high x, low y and high z.
    return {(index & 1 ? high : low).x, (index & 2 ? high : low).y, (index & 4 ? high : low).z};
  }
  constexpr Box Grown(double margin) const {
    return {low - Vec3{margin, margin, margin}, high + Vec3{margin, margin, margin}};
  }
  constexpr bool Overlaps(const Box& other, double slack = 0) const {
    return other.low.x <= high.x + slack && other.high.x >= low.x - slack &&
           other.low.y <= high.y + slack && other.high.y >= low.y - slack &&
           other.low.z <= high.z + slack && other.high.z >= low.z - slack;
  }
  constexpr bool Contains(Vec3 point, double slack = 0) const {
    return Overlaps({point, point}, slack);
  }
  constexpr void Add(const Box& other) {
    low = {std::min(low.x, other.low.x), std::min(low.y, other.low.y),
           std::min(low.z, other.low.z)};
    high = {std::max(high.x, other.high.x), std::max(high.y, other.high.y),
            std::max(high.z, other.high.z)};
  }
  constexpr void Add(Vec3 point) { Add(Box{point, point}); }
};

constexpr Box Common(const Box& a, const Box& b) {
  return {
      {std::max(a.low.x, b.low.x), std::max(a.low.y, b.low.y), std::max(a.low.z, b.low.z)},
      {std::min(a.high.x, b.high.x), std::min(a.high.y, b.high.y), std::min(a.high.z, b.high.z)}};
}

// The gap between two boxes: 0 when they overlap, infinite when one is empty.
inline double Distance(const Box& a, const Box& b) {
  const Box common = Common(a, b);
  // On each axis this is positive only where the boxes are apart: [0, 1] and [3, 4] have the
  // common part [3, 1] and so the gap 2. Negative values are overlaps and count as 0; gaps of 3 in
  // x and 4 in y give the distance 5.
  const Vec3 gap = common.low - common.high;
  return Length(Vec3{std::max(gap.x, 0.0), std::max(gap.y, 0.0), std::max(gap.z, 0.0)});
}
inline double Distance(const Box& box, Vec3 point) { return Distance(box, Box{point, point}); }

}  // namespace standin
