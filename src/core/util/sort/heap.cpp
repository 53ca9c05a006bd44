/*
 * Drains the top of a min-heap against a limit that stays fixed, so close keys cannot chain.
 */
#include "core/util/sort/heap.h"

#include <algorithm>

namespace mendrix {

bool PopMinHeapWithin(MinHeap& heap, std::vector<int>& ids, double tolerance) {
  ids.clear();
  if (heap.Empty()) return false;
  // With tolerance 1, keys 0, 0.9 and 1.8 give the first two and leave 1.8.
  const double limit = tolerance + heap.TopKey();
  do {
    ids.push_back(heap.TopId());
    heap.Pop();
  } while (!heap.Empty() && heap.TopKey() <= limit);
  std::sort(ids.begin(), ids.end());
  return true;
}

}  // namespace mendrix
