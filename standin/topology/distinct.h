// A list that takes each entity once, in the order of first arrival.
#pragma once

#include <algorithm>
#include <unordered_set>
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
    if (items_.size() == kIndexedFrom) index_.insert(items_.begin(), items_.end());
    if (items_.size() > kIndexedFrom) index_.insert(item);
    return true;
  }

  template <class Items>
  void AddAll(const Items& items) {
    for (const auto& item : items) Add(item);
  }

  bool Contains(Tag tag) const {
    if (items_.size() >= kIndexedFrom) return index_.contains(tag);
    return std::find(items_.begin(), items_.end(), tag) != items_.end();
  }

  const std::vector<T>& Items() const& { return items_; }
  std::vector<T> Take() { return std::move(items_); }

 private:
  static constexpr std::size_t kIndexedFrom = 32;  // a shorter list is quicker to search

  std::vector<T> items_;
  std::unordered_set<Tag> index_;
};

}  // namespace standin
