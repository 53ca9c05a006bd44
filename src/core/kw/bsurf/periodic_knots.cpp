#include "core/kw/bsurf/periodic_knots.h"

#include <cmath>

#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

// A knot further than this share of the period from its partner is not a slip.
constexpr double kLargestKnotSlip = 0.05;

// The first knot from the given end at which the multiplicities sum to more than the degree, or -1.
int RangeEndKnot(int degree, int knotCount, const int* multiplicities, bool fromHigh) {
  int sum = 0;
  for (int step = 0; step < knotCount; ++step) {
    const int index = fromHigh ? knotCount - 1 - step : step;
    sum += multiplicities[index];
    if (sum > degree) return index;
  }
  return -1;
}

}  // namespace

bool MakePeriodicKnotsConsistent(int degree, int knotCount, double* knots,
                                 const int* multiplicities, bool& changed) {
  changed = false;
  const int first = RangeEndKnot(degree, knotCount, multiplicities, false);
  const int last = RangeEndKnot(degree, knotCount, multiplicities, true);
  if (first < 0 || last < 0) return true;
  const double period = knots[last] - knots[first];
  const int shift = last - first;
  if (shift <= 0) return true;

  for (int i = 0; i + shift < knotCount; ++i) {
    const double slip = std::abs(knots[i + shift] - (knots[i] + period));
    if (slip < kParamResolution) continue;
    if (slip > kLargestKnotSlip * period) return false;
    // Below the range a knot follows its partner inside it; from there on the later one follows.
    if (i < first) {
      knots[i] = knots[i + shift] - period;
    } else {
      knots[i + shift] = knots[i] + period;
    }
    changed = true;
  }
  return true;
}

}  // namespace mendrix
