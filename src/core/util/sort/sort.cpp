/*
 * Sorts keys in place and applies each exchange to their ids too, so that a key and its id stay at
 * the same position. Long lists go through a quicksort that leaves short runs unsorted, falls back
 * to heap sort when its depth is used up, and ends with one insertion sort over the whole list.
 * Lists of up to six use fixed first steps and then insertion. The index and pair sorts use the
 * insertion-built heap sort instead. Since equal keys end up in an order that depends on the exact
 * exchanges, changing a comparison or the order of swaps can change results.
 */
#include "core/util/sort/sort.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <utility>

#include "core/util/sort/heap.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

constexpr int kLongestUnsortedRun = 32;
constexpr int kLargestSmallCount = 6;

// Keys and the ids that move with them.
struct KeyedList {
  template <typename Position>
  void Swap(Position i, Position j) const {
    std::swap(keys[i], keys[j]);
    std::swap(ids[i], ids[j]);
  }

  void InsertionSort(int low, int high) const {
    for (int next = low + 1; next < high; ++next) {
      // The strict comparison stops at an equal key, so this step never swaps equal keys past each
      // other.
      for (int i = next; i > low && keys[i - 1] > keys[i]; --i) Swap(i - 1, i);
    }
  }

  // Swaps the first count entries of [low, high) with the last, from the outside in.
  void SwapMirrored(int low, int high, int count) const {
    for (int i = 0; i < count; ++i) Swap(low + i, high - 1 - i);
  }

  // Of the first four entries, puts three in order and behind them one that is not the smallest.
  void MergeFirstPairs() const {
    InsertionSort(0, 2);
    InsertionSort(2, 4);
    // The smaller key of each pair decides which pair leads. Keys 4 1 3 2 become 1 4 2 3, the
    // first pair leads, and the swaps give 1 2 3 4 with 4 left over. On a tie the second pair
    // leads.
    const bool firstPairLeads = keys[2] > keys[0];
    Swap(1, 2);
    if (firstPairLeads) {
      Swap(2, 3);
    } else {
      Swap(0, 1);
    }
  }

  // Both pointers are borrowed. The methods are const because they change what is pointed to, not
  // the pointers.
  double* keys;
  int* ids;
};

double MedianOfFive(const double* values, int count) {
  const int quarter = count / 4;
  // The samples are copies, so choosing a pivot moves nothing in the list. A count of 40 samples
  // offsets 0, 10, 20, 30 and 39.
  std::array samples{values[0], values[quarter], values[count / 2], values[3 * quarter],
                     values[count - 1]};
  SortFive(samples.data());
  return samples[2];
}

bool IsPairAbove(const MX_UV_t& a, const MX_UV_t& b) {
  return a.u - b.u > kParamResolution ||
         (std::abs(a.u - b.u) < kParamResolution && a.v - b.v > kParamResolution);
}

}  // namespace

bool SortWithCompanion(std::span<double> values, std::span<int> companion) {
  if (values.empty()) return false;
  const int count = static_cast<int>(values.size());
  // The logarithm is cut to an integer before doubling: 1000 values give 9 and a depth of 18.
  const int depth = 2 * static_cast<int>(std::log(count) / std::log(2.0));
  IntroSortPass(values, companion, 0, count, depth);
  // The runs left over are already in order relative to each other, so an entry moves only within
  // its own run of at most 32.
  InsertionSortWithCompanion(values, companion, 0, count);
  return true;
}

void IntroSortPass(std::span<double> values, std::span<int> companion, int low, int high,
                   int depth) {
  while (high - low > kLongestUnsortedRun) {
    if (depth == 0) {
      HeapSortWithCompanion(values, companion, low, high);
      return;
    }
    --depth;
    int lowerEnd = 0;
    int upperStart = 0;
    // The pivot is one of the keys in the range, so at least one entry lands in the equal part and
    // both remaining parts are shorter than the range.
    const double pivot = MedianOfFive(values.data() + low, high - low);
    PartitionWithCompanion(values, companion, low, high, pivot, lowerEnd, upperStart);
    // Only the lower part recurses; the loop goes on with the upper one. The equal keys between
    // them are in their final place.
    IntroSortPass(values, companion, low, lowerEnd + 1, depth);
    low = upperStart;
  }
}

void PartitionWithCompanion(std::span<double> values, std::span<int> companion, int low, int high,
                            double pivot, int& lowerEnd, int& upperStart) {
  // Keys equal to the pivot gather in [low, equalEnd) and [equalStart, high) during the scan.
  const KeyedList list{values.data(), companion.data()};
  int equalEnd = low;
  int equalStart = high;
  int up = low;
  int down = high - 1;
  while (true) {
    for (; up <= down && list.keys[up] <= pivot; ++up) {
      if (list.keys[up] == pivot) list.Swap(up, equalEnd++);
    }
    // The entry at up is already known to be above the pivot, so the scan can stop there without
    // testing it.
    for (; down > up && list.keys[down] >= pivot; --down) {
      if (list.keys[down] == pivot) list.Swap(down, --equalStart);
    }
    if (up >= down) break;
    list.Swap(up++, down--);
  }

  // After the scan, up is the first position of the upper side. The equal keys still sit at the
  // outer ends and are swapped inwards, moving no more entries than the shorter block holds. With
  // pivot 5, keys 5 3 8 5 1 leave the scan as 5 5 1 3 8 and end as 3 1 5 5 8, with lowerEnd = 1
  // and upperStart = 4.
  const int below = up - equalEnd;
  const int above = equalStart - up;
  list.SwapMirrored(low, up, std::min(below, equalEnd - low));
  list.SwapMirrored(up, high, std::min(above, high - equalStart));
  lowerEnd = low + below - 1;
  upperStart = high - above;
}

void HeapSortWithCompanion(std::span<double> values, std::span<int> companion, int low, int high) {
  if (high <= low) return;
  const KeyedList list{values.data() + low, companion.data() + low};
  const auto above = [&](std::size_t i, std::size_t j) { return list.keys[i] > list.keys[j]; };
  const auto exchange = [&](std::size_t i, std::size_t j) { list.Swap(i, j); };
  const auto size = static_cast<std::size_t>(high - low);
  // Built from the last parent down to the root, unlike HeapSortPositions, which inserts the
  // entries in turn; the two can leave equal keys in different orders.
  for (std::size_t parent = size / 2; parent-- > 0;) SiftDown(parent, size, above, exchange);
  SortHeapDown(size, above, exchange);
}

void InsertionSortWithCompanion(std::span<double> values, std::span<int> companion, int low,
                                int high) {
  KeyedList{values.data(), companion.data()}.InsertionSort(low, high);
}

void SortFourWithCompanion(double* keys, int* ids) {
  const KeyedList list{keys, ids};
  list.MergeFirstPairs();
  list.InsertionSort(0, 4);
}

void SortFiveWithCompanion(double* keys, int* ids) {
  const KeyedList list{keys, ids};
  list.MergeFirstPairs();
  list.Swap(3, 4);  // the fifth key is placed before the one left over from the pairs
  list.InsertionSort(0, 5);
}

void SortFive(double* keys) { SortSmallArray(5, keys); }

void SortSmallArray(int count, double* keys) {
  std::array<int, kLargestSmallCount> unusedIds{};
  SortSmallWithCompanion(count, keys, unusedIds.data());
}

void SortSmallWithCompanion(int count, double* keys, int* ids) {
  // The limit also keeps SortSmallArray within its array of unused ids.
  if (count > kLargestSmallCount) return;
  if (count == 4) SortFourWithCompanion(keys, ids);
  if (count >= 5) SortFiveWithCompanion(keys, ids);
  // Does the whole work for two or three keys and inserts the sixth of six. After the sorts for
  // four and five it finds nothing to move.
  KeyedList{keys, ids}.InsertionSort(0, count);
}

void SortIndicesByValue(std::span<const double> values, std::vector<int>& indices, bool ascending) {
  indices.resize(values.size());
  std::iota(indices.begin(), indices.end(), 0);
  const auto valueAt = [&](std::size_t i) { return values[static_cast<std::size_t>(indices[i])]; };
  HeapSortPositions(
      indices.size(),
      [&](std::size_t i, std::size_t j) {
        // The top of the heap ends up last, so an ascending order needs the larger value on top.
        // Values 3 1 2 give the indices 1 2 0.
        return ascending ? valueAt(i) > valueAt(j) : valueAt(i) < valueAt(j);
      },
      [&](std::size_t i, std::size_t j) { std::swap(indices[i], indices[j]); });
}

bool SortPairsWithIndex(std::span<MX_UV_t> pairs, std::span<int> indices, bool ascending) {
  if (pairs.size() != indices.size()) return false;
  HeapSortPositions(
      pairs.size(),
      [&](std::size_t i, std::size_t j) {
        return ascending ? IsPairAbove(pairs[i], pairs[j]) : IsPairAbove(pairs[j], pairs[i]);
      },
      [&](std::size_t i, std::size_t j) {
        std::swap(pairs[i], pairs[j]);
        std::swap(indices[i], indices[j]);
      });
  return true;
}

}  // namespace mendrix
