// A list that takes each entity once, in the order of first arrival.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "model/refusal.h"

namespace standin {

// T is Tag or a handle.
template <class T>
class Distinct {
 public:
  // Ignores null, and tells whether the item is new.
  bool Add(T item) {
    if (!item || Contains(item)) return false;
    items_.push_back(item);
    if (items_.size() >= kIndexedFrom) Index(item);
    return true;
  }

  // Room for so many items without growing.
  void Reserve(std::size_t count) { items_.reserve(count); }

  template <class Items>
  void AddAll(const Items& items) {
    for (const auto& item : items) Add(item);
  }

  bool Contains(Tag tag) const {
    if (items_.size() < kIndexedFrom) {
      return std::find(items_.begin(), items_.end(), tag) != items_.end();
    }
    if (!tag) return false;
    for (std::size_t slot = HomeOf(tag);; slot = (slot + 1) & (index_.size() - 1)) {
      if (index_[slot] == tag) return true;
      if (!index_[slot]) return false;
    }
  }

  const std::vector<T>& Items() const& { return items_; }
  std::vector<T> Take() {
    index_.clear();
    return std::move(items_);
  }

 private:
  static constexpr std::size_t kIndexedFrom = 32;  // a shorter list is quicker to search

  // The index is a table of the items' tags in slots of their own, 0 where a slot is free, never
  // more than half full: a face of many holes has hundreds of edges, and a node for each of them
  // cost more than the search.
  void Index(Tag tag) {
    if (2 * items_.size() <= index_.size()) {
      Place(tag);
      return;
    }
    index_.assign(std::bit_ceil(4 * items_.size()), 0);
    shift_ = 64 - std::countr_zero(index_.size());
    for (const T& item : items_) Place(item);
  }

  void Place(Tag tag) {
    std::size_t slot = HomeOf(tag);
    while (index_[slot]) slot = (slot + 1) & (index_.size() - 1);
    index_[slot] = tag;
  }

  std::size_t HomeOf(Tag tag) const {
    const std::uint64_t key = static_cast<std::uint32_t>(tag);
    return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ull) >> shift_);
  }

  std::vector<T> items_;
  std::vector<Tag> index_;
  int shift_ = 64;
};

}  // namespace standin
