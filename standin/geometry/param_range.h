// How the parameter of a curve, or one parameter of a surface, runs and ends.
#pragma once

#include "geometry/box.h"

namespace standin {

// Unbounded geometry reports the range from minus this to plus this.
inline constexpr double kUnboundedExtent = 1e4;

// An interval that goes round a periodic parameter more often than this comes from corrupt data;
// it is walked round, or divided, no further.
inline constexpr int kMostPeriods = 64;

enum class Bound {
  kInfinite,
  kOpen,
  kJoined,    // meets the opposite end
  kCollapsed  // a whole side of a surface is one point
};

// Which limit to take where derivatives jump: from lower parameters or from higher ones.
enum class Side { kBelow, kAbove };

struct ParamRange {
  Interval range;
  Bound low = Bound::kOpen;
  Bound high = Bound::kOpen;
  bool periodic = false;  // evaluates beyond the range by repeating

  static constexpr ParamRange Unbounded() {
    return {{-kUnboundedExtent, kUnboundedExtent}, Bound::kInfinite, Bound::kInfinite};
  }
  static constexpr ParamRange Periodic(Interval range) {
    return {range, Bound::kJoined, Bound::kJoined, true};
  }

  constexpr bool IsClosed() const { return low == Bound::kJoined; }
  constexpr bool IsBounded() const { return low != Bound::kInfinite && high != Bound::kInfinite; }
  constexpr bool IsCollapsedAt(double t) const {
    return (low == Bound::kCollapsed && t <= range.low + kAngleResolution) ||
           (high == Bound::kCollapsed && t >= range.high - kAngleResolution);
  }
  // Whether the interval goes exactly once round a periodic parameter.
  bool IsOnePeriod(Interval interval) const {
    return periodic && std::abs(interval.Length() - Period()) <= kAngleResolution * Period();
  }
  // 0 when not periodic.
  constexpr double Period() const { return periodic ? range.Length() : 0; }

  // A periodic value moved by whole periods into the range; values in the range, and all values of
  // other parameters, stay as they are.
  double Wrap(double t) const {
    if (!periodic || range.Contains(t)) return t;
    return range.Clamp(t - Period() * std::floor((t - range.low) / Period()));
  }

  // A periodic value moved by whole periods as near to `target` as it gets.
  double Nearest(double t, double target) const {
    return periodic ? t + Period() * std::round((target - t) / Period()) : t;
  }

  // Wrapped if periodic, else clamped.
  double IntoRange(double t) const { return range.Clamp(Wrap(t)); }

  // Wrapped if periodic, else clamped only at the ends that bound it: the range reported for an
  // unbounded end is no end of the geometry, however far a model lies from its origin.
  double IntoBounds(double t) const {
    if (periodic) return Wrap(t);
    if (low != Bound::kInfinite) t = std::max(t, range.low);
    if (high != Bound::kInfinite) t = std::min(t, range.high);
    return t;
  }
};

}  // namespace standin
