/*
 * Finds knots by running sums of multiplicities, gathers midpoints between two knot indices, and
 * numbers samples level by level, each level twice as large as the one before.
 */
#include "core/util/params/sequences.h"

#include <bit>

#include "kernel/values/thresholds.h"

namespace mendrix {

double KnotAtIndex(int index, int distinctCount, const double* values, const int* multiplicities) {
  if (distinctCount <= 0) return 0.0;
  int passed = 0;
  for (int i = 0; i + 1 < distinctCount; ++i) {
    // With multiplicities 3, 1, 3, index 3 is not below 3 but is below 4, so it gets values[1]. A
    // negative index gets the first value.
    passed += multiplicities[i];
    if (index < passed) return values[i];
  }
  return values[distinctCount - 1];
}

bool CollectKnotSpanMidpoints(double low, double high, int knotCount, const double* knots,
                              std::set<double>& midpoints, double minGap, bool keep) {
  if (!keep) midpoints.clear();
  int first = 0;
  while (first < knotCount && low - knots[first] > kParamResolution) ++first;
  int last = knotCount - 1;
  while (last > first && knots[last] - high > kParamResolution) --last;
  for (int i = first + 1; i <= last; ++i) {
    if (knots[i] - knots[i - 1] > minGap) midpoints.insert((knots[i - 1] + knots[i]) / 2);
  }
  // Tells only about the knots in range, so it can be true with no midpoint inserted, when no span
  // exceeds minGap.
  return first < last;
}

double ProgressiveParameter(int index) {
  if (index <= 0) return 0.0;
  // The greatest power of two not above index is also the number of samples on its level: index 6
  // gives (6 - 4 + 0.5) / 4 = 0.625.
  const double levelSize = std::bit_floor(static_cast<unsigned>(index));
  return (index - levelSize + 0.5) / levelSize;
}

double ProgressiveParameterWithEnds(int index) {
  return index == 1 ? 1.0 : ProgressiveParameter(index - 1);
}

}  // namespace mendrix
