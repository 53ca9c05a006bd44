/*
 * Builds the index by counting and then filling: one pass counts the listings of each stretch,
 * running sums turn the counts into offsets, and a second pass writes the indices. Both passes
 * place intervals through Of(), as lookups do, so they agree on rounding at a stretch's edge.
 */
#include "topology/domain/stretches.h"

#include <algorithm>
#include <cmath>

namespace standin {
namespace {

// The stretches are made longer while they would list each interval more often than this on
// average: a few long intervals would otherwise fill every stretch.
constexpr std::size_t kMostListingsPerInterval = 4;

bool IsBounded(Interval interval) {
  return std::isfinite(interval.low) && std::isfinite(interval.high);
}

}  // namespace

Stretches::Stretches(std::span<const Interval> intervals) {
  Interval extent;
  std::size_t bounded = 0;
  for (int index = 0; index < std::ssize(intervals); ++index) {
    const Interval interval = intervals[index];
    if (interval.IsEmpty()) continue;
    if (!IsBounded(interval)) {
      unbounded_.push_back(index);
      continue;
    }
    extent.Add(interval);
    ++bounded;
  }
  // Leaves `firsts_` empty, which lookups test before they call Of().
  if (bounded == 0) return;

  low_ = extent.low;
  int count = static_cast<int>(bounded);
  std::size_t listings = 0;
  for (;;) {
    perLength_ = count / extent.Length();
    // Intervals that all lie at one value have an extent of length 0; a rate of 0 then puts every
    // value in stretch 0.
    if (!std::isfinite(perLength_) || !(perLength_ > 0)) {
      count = 1;
      perLength_ = 0;
    }
    firsts_.assign(count + 1, 0);
    listings = 0;
    ForEachStretchOf(intervals, [&](int, int stretch) {
      // Counted one place late, so that the sums below give starts: counts of 3, 2 and 1 become 0,
      // 3, 5, 6.
      ++firsts_[stretch + 1];
      ++listings;
    });
    if (count == 1 || listings <= kMostListingsPerInterval * bounded) break;
    count /= 2;
  }
  for (int stretch = 0; stretch < count; ++stretch) firsts_[stretch + 1] += firsts_[stretch];
  indices_.resize(listings);
  std::vector<int> filled(firsts_.begin(), firsts_.end() - 1);
  ForEachStretchOf(intervals, [&](int index, int stretch) { indices_[filled[stretch]++] = index; });
}

int Stretches::Of(double value) const {
  const double at = std::floor((value - low_) * perLength_);
  // The top of the extent falls one past the last stretch and is held in it, as are values beyond;
  // lower ones, and NaN, go to the first.
  const double last = static_cast<double>(firsts_.size() - 2);
  return at >= 0 ? static_cast<int>(std::min(at, last)) : 0;
}

template <class Visit>
void Stretches::ForEachStretchOf(std::span<const Interval> intervals, Visit&& visit) const {
  for (int index = 0; index < std::ssize(intervals); ++index) {
    const Interval interval = intervals[index];
    if (interval.IsEmpty() || !IsBounded(interval)) continue;
    const int last = Of(interval.high);
    for (int stretch = Of(interval.low); stretch <= last; ++stretch) visit(index, stretch);
  }
}

}  // namespace standin
