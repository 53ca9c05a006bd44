// Binary heaps. They are written out, not taken from the standard library, because the order in
// which equal keys leave a heap decides results and must be the same on every platform.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace mendrix {

// The sifts and sorts work on positions: above(i, j) tells whether entry i belongs strictly nearer
// the top than entry j, and exchange(i, j) swaps the two.
template <typename Above, typename Exchange>
void SiftUp(std::size_t position, Above above, Exchange exchange) {
  while (position > 0) {
    const std::size_t parent = (position - 1) / 2;
    if (!above(position, parent)) return;
    exchange(position, parent);
    position = parent;
  }
}

template <typename Above, typename Exchange>
void SiftDown(std::size_t position, std::size_t size, Above above, Exchange exchange) {
  for (std::size_t child = 2 * position + 1; child < size; child = 2 * position + 1) {
    if (child + 1 < size && above(child + 1, child)) ++child;
    if (!above(child, position)) return;
    exchange(child, position);
    position = child;
  }
}

// Turns a heap into a list that ends with what was its top.
template <typename Above, typename Exchange>
void SortHeapDown(std::size_t size, Above above, Exchange exchange) {
  while (size > 1) {
    exchange(std::size_t{0}, --size);
    SiftDown(0, size, above, exchange);
  }
}

// A heap sort whose heap is built by inserting the entries in turn.
template <typename Above, typename Exchange>
void HeapSortPositions(std::size_t size, Above above, Exchange exchange) {
  for (std::size_t position = 1; position < size; ++position) SiftUp(position, above, exchange);
  SortHeapDown(size, above, exchange);
}

// A priority queue of ids. An id may be in it more than once.
template <typename Before>
class KeyedHeap {
 public:
  bool Empty() const { return entries_.empty(); }
  std::size_t Size() const { return entries_.size(); }
  void Clear() { entries_.clear(); }

  void Push(int id, double key) {
    entries_.push_back({key, id});
    SiftUp(entries_.size() - 1, Above{entries_}, Exchange{entries_});
  }

  // These three need an entry in the heap.
  double TopKey() const { return entries_.front().key; }
  int TopId() const { return entries_.front().id; }
  void Pop() {
    entries_.front() = entries_.back();
    entries_.pop_back();
    SiftDown(0, entries_.size(), Above{entries_}, Exchange{entries_});
  }

 private:
  struct Entry {
    double key;
    int id;
  };
  struct Above {
    bool operator()(std::size_t i, std::size_t j) const {
      return Before()(entries[i].key, entries[j].key);
    }
    const std::vector<Entry>& entries;
  };
  struct Exchange {
    void operator()(std::size_t i, std::size_t j) const { std::swap(entries[i], entries[j]); }
    std::vector<Entry>& entries;
  };

  std::vector<Entry> entries_;
};

using MinHeap = KeyedHeap<std::less<double>>;
using MaxHeap = KeyedHeap<std::greater<double>>;

// Pops every entry whose key is at most tolerance above the smallest and gives their ids in
// ascending order, so that near-ties do not depend on rounding. False for an empty heap.
bool PopMinHeapWithin(MinHeap& heap, std::vector<int>& ids, double tolerance);

}  // namespace mendrix
