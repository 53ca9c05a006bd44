/*
 * Searches by calling the function and comparing or interpolating what it returns. FindRoot
 * shrinks a bracket around a change of sign; FindMinimum keeps two inner probes and cuts off the
 * part beyond the worse one. FindSampledMinimum picks a coarse place first and hands its
 * neighbourhood to FindMinimum.
 */
#include "geometry/scalar_search.h"

namespace standin {
namespace {

constexpr int kMaxSteps = 200;

void Keep(Minimum& best, const Minimum& candidate) {
  if (candidate.value < best.value) best = candidate;
}

}  // namespace

// False position, with the Illinois rule against one end that never moves.
double FindRoot(const ScalarFunction& function, Interval bracket) {
  double older = bracket.low, newer = bracket.high;
  double atOlder = function(older), atNewer = function(newer);
  // Negated, so that a product that is not a number also leaves here; a root at an end makes the
  // product 0 and is returned.
  if (!(atOlder * atNewer < 0)) return std::abs(atNewer) < std::abs(atOlder) ? newer : older;
  for (int step = 0; step < kMaxSteps; ++step) {
    const Interval left = Interval::Between(older, newer);
    double next = newer - atNewer * (newer - older) / (atNewer - atOlder);
    if (next == newer) break;
    if (!(next > left.low && next < left.high) || step % 8 == 7) next = left.Middle();
    if (next == older || next == newer) break;
    const double atNext = function(next);
    if ((atNext < 0) != (atNewer < 0)) {
      older = newer;
      atOlder = atNewer;
    } else {
      // The older end stays, and halving its value pulls the next step towards it.
      atOlder *= 0.5;
    }
    newer = next;
    atNewer = atNext;
    if (atNewer == 0) break;
  }
  return newer;
}

// Golden sections.
Minimum FindMinimum(const ScalarFunction& function, Interval interval, double resolution) {
  constexpr double kLongPart = std::numbers::phi - 1;
  const auto probe = [&](double at) { return Minimum{at, function(at)}; };
  Interval left = interval;
  Minimum lower = probe(left.At(1 - kLongPart)), upper = probe(left.At(kLongPart));
  for (int step = 0; step < kMaxSteps && left.Length() > resolution * interval.Length(); ++step) {
    // The kept probe already sits where the shorter interval needs one: in [0, 1] the probes are
    // 0.382 and 0.618, and 0.382 is 0.618 of 0.618.
    if (lower.value <= upper.value) {
      left.high = upper.at;
      upper = lower;
      lower = probe(left.At(1 - kLongPart));
    } else {
      left.low = lower.at;
      lower = upper;
      upper = probe(left.At(kLongPart));
    }
  }
  Minimum best{.at = interval.low};
  for (const Minimum& candidate : {probe(interval.low), probe(interval.high), lower, upper}) {
    Keep(best, candidate);
  }
  return best;
}

Minimum FindSampledMinimum(const ScalarFunction& function, Interval interval, int steps,
                           double resolution) {
  Minimum best{.at = interval.low};
  for (int step = 0; step <= steps; ++step) {
    const double at = interval.At(1.0 * step / steps);
    Keep(best, {at, function(at)});
  }
  // One sample step to either side; `steps` must be at least 1.
  const Interval around = Interval{best.at, best.at}.Grown(interval.Length() / steps);
  Keep(best, FindMinimum(function, Common(around, interval), resolution));
  return best;
}

}  // namespace standin
