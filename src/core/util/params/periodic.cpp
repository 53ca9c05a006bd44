/*
 * Moves parameters by whole periods and widens intervals of them, keeping nothing between calls.
 * The functions for a single value end in ShiftBetween and differ only in the limits they pass.
 * UnwrapPeriodicSequence works out its shifts with PeriodsCovering instead, following the order of
 * the points, while UnwrapPeriodicParams ignores order and looks for the widest gap among sorted
 * values.
 */
#include "core/util/params/periodic.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel/values/parameters.h"

namespace mendrix {
namespace {

// A value up to this many periods away is walked back one period at a time, which fixes how it
// rounds; a farther one jumps.
constexpr int kMostPeriodsWalked = 4096;

// The value in [bound, bound + period) that is a whole number of periods from param.
double FirstAtOrAbove(double bound, double period, double param) {
  // The outer fmod brings the difference within one period, but it can be negative, hence the
  // correction below. With bound 1, period 4 and param -10: -2 - 1 = -3, raised to 1, which gives
  // 2, three periods up.
  const double offset = std::fmod(std::fmod(param, period) - std::fmod(bound, period), period);
  return bound + (offset < 0.0 ? offset + period : offset);
}

// Raises param until it reaches lowest, then lowers it until it no longer exceeds highest.
void ShiftBetween(double lowest, double highest, double period, double& param, double& follower) {
  if (!std::isfinite(param) || !std::isfinite(period)) return;
  const double reach = kMostPeriodsWalked * period;
  if (param < lowest - reach || param > highest + reach) {
    const double lead = follower - param;
    // A value from above lands in [highest, highest + period), so the lowering loop has at most
    // one step left.
    param = FirstAtOrAbove(param < lowest ? lowest : highest, period, param);
    follower = param + lead;
  }
  // The steps are counted because a period below the value's own rounding never moves it.
  for (int step = 0; step <= kMostPeriodsWalked && param < lowest; ++step) {
    param += period;
    follower += period;
  }
  for (int step = 0; step <= kMostPeriodsWalked && param > highest; ++step) {
    param -= period;
    follower -= period;
  }
}

void ShiftBetween(double lowest, double highest, double period, double& param) {
  double unused = 0.0;
  ShiftBetween(lowest, highest, period, param, unused);
}

// The least whole number of periods that covers distance; 0 for a distance that is not positive.
double PeriodsCovering(double distance, double period) {
  return distance > 0.0 ? std::ceil(distance / period) * period : 0.0;
}

}  // namespace

void WrapPeriodicParam(double low, double high, double& param) {
  double unused = 0.0;
  WrapPeriodicParamWithShift(low, high, param, unused);
}

void WrapPeriodicParamWithShift(double low, double high, double& param, double& follower) {
  const double period = high - low;
  if (period < kParamResolution) return;
  ShiftBetween(low - kParamResolution, high - kParamResolution, period, param, follower);
}

// In a range shorter than the period the lowering loop can overshoot, so the result has to be
// tested: with range 0 to 3, period 10 and param 5 the value ends at -5, giving false.
bool WrapParamIntoRange(double& param, double low, double high, double period) {
  const double lowest = low - kParamResolution;
  const double highest = high + kParamResolution;
  if (period > kParamResolution) ShiftBetween(lowest, highest, period, param);
  return lowest <= param && param <= highest;
}

void WrapParamNear(double reference, double period, double& param) {
  WrapParamIntoRange(param, reference - period / 2, reference + period / 2, period);
}

void UnwrapPeriodicSequence(std::span<MX_UV_t> points, int axis, double period, double low) {
  if (points.empty() || !(period > 0.0)) return;
  double previous = Coordinate(points.front(), axis);
  double smallest = previous;
  for (MX_UV_t& point : points.subspan(1)) {
    double& value = Coordinate(point, axis);
    const double jump = value - previous;
    // At most one of the two terms is not zero. With period 10, a 1 that follows 9 jumps by -8, so
    // 3 must be covered and it becomes 11; the next point is compared with that 11.
    value +=
        PeriodsCovering(-period / 2 - jump, period) - PeriodsCovering(jump - period / 2, period);
    previous = value;
    smallest = std::min(smallest, value);
  }

  const double lowest = low - kParamResolution;
  const double shift = PeriodsCovering(lowest - smallest, period) -
                       PeriodsCovering(smallest - (lowest + period), period);
  for (MX_UV_t& point : points) Coordinate(point, axis) += shift;
}

bool UnwrapPeriodicParams(std::span<double> params, double low, double high, double& start,
                          double& end, bool apply) {
  start = end = low;
  if (params.empty()) return false;
  std::vector<double> sorted(params.begin(), params.end());
  std::stable_sort(sorted.begin(), sorted.end());
  if (low - sorted.front() > kParamResolution || sorted.back() - high > kParamResolution) {
    return false;
  }

  const double period = high - low;
  // The stretch is what the widest gap leaves, and this first gap, across the period's end, wins
  // ties. In the period 0 to 10, params 1, 2 and 9 leave gaps of 2, 1 and 7, so it runs from 9 to
  // 12, and apply turns 1 and 2 into 11 and 12.
  double widestGap = sorted.front() + period - sorted.back();
  start = sorted.front();
  end = sorted.back();
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i] - sorted[i - 1] > widestGap) {
      widestGap = sorted[i] - sorted[i - 1];
      start = sorted[i];
      end = period + sorted[i - 1];
    }
  }

  for (double& param : params) {
    if (apply && param < start) param += period;
  }
  return true;
}

void WidenParamInterval(double low, double high, double& start, double& end, double growth,
                        bool periodic) {
  if (!periodic) {
    // Computed before start changes. Each end is then clipped by itself, so the middle can move.
    const double margin = (end - start) * (growth / 2);
    start = std::max(low, start - margin);
    end = std::min(high, end + margin);
    return;
  }
  const double period = high - low;
  const double wanted = (end - start) * (growth + 1.0);
  const double width = period - wanted < kParamResolution ? period : wanted;
  start = (start + end) / 2 - width / 2;
  WrapPeriodicParam(low, high, start);
  // The wrap accepts a start up to kParamResolution below low. End is set afterwards, so the width
  // stays exact.
  if (std::abs(start - low) < kParamResolution) start = low;
  end = start + width;
}

}  // namespace mendrix
