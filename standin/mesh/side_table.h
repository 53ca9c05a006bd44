// A value for each side of a triangulation, kept in one array: the triangulation looks its sides
// up for every point that it adds, and a tree of nodes took most of a large faceting's time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace standin {

class SideTable {
 public:
  using Side = std::pair<int, int>;
  static constexpr int kAbsent = -1;

  // kAbsent for a side without a value.
  int Find(Side side) const {
    if (slots_.empty()) return kAbsent;
    for (std::size_t slot = SlotOf(side);; slot = Next(slot)) {
      if (slots_[slot].key == kEmpty) return kAbsent;
      if (slots_[slot].key == Key(side)) return slots_[slot].value;
    }
  }
  bool Contains(Side side) const { return Find(side) != kAbsent; }

  // Gives the side a value that is not kAbsent; whether it had none before.
  bool Set(Side side, int value) {
    if (2 * (count_ + 1) > slots_.size()) Grow();
    std::size_t slot = SlotOf(side);
    for (; slots_[slot].key != kEmpty; slot = Next(slot)) {
      if (slots_[slot].key == Key(side)) {
        slots_[slot].value = value;
        return false;
      }
    }
    slots_[slot] = {Key(side), value};
    ++count_;
    return true;
  }

  // Moves back the entries that a probe would otherwise no longer reach.
  void Erase(Side side) {
    if (slots_.empty()) return;
    std::size_t hole = SlotOf(side);
    for (; slots_[hole].key != Key(side); hole = Next(hole)) {
      if (slots_[hole].key == kEmpty) return;
    }
    for (std::size_t slot = Next(hole); slots_[slot].key != kEmpty; slot = Next(slot)) {
      const std::size_t home = HomeOf(slots_[slot].key);
      const bool mustMove =
          hole <= slot ? home <= hole || home > slot : home <= hole && home > slot;
      if (!mustMove) continue;
      slots_[hole] = slots_[slot];
      hole = slot;
    }
    slots_[hole].key = kEmpty;
    --count_;
  }

  std::size_t Size() const { return count_; }

  // Makes room for `count` entries, so that they come without the table growing.
  void Reserve(std::size_t count) {
    std::size_t size = std::max<std::size_t>(kFewestSlots, slots_.size());
    while (2 * (count + 1) > size) size *= 2;
    if (size > slots_.size()) Rehash(size);
  }

  // Calls visit(side, value) for each entry, in an order that depends only on what was done.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (const Entry& entry : slots_) {
      if (entry.key != kEmpty) visit(SideOf(entry.key), entry.value);
    }
  }

 private:
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  static constexpr std::size_t kFewestSlots = 64;

  struct Entry {
    std::uint64_t key = kEmpty;
    int value = kAbsent;
  };

  static std::uint64_t Key(Side side) {
    return std::uint64_t{static_cast<std::uint32_t>(side.first)} << 32 |
           static_cast<std::uint32_t>(side.second);
  }
  static Side SideOf(std::uint64_t key) {
    return {static_cast<int>(key >> 32), static_cast<int>(key & 0xffffffffu)};
  }
  std::size_t HomeOf(std::uint64_t key) const {
    // Fibonacci hashing spreads the neighbouring numbers of sides over the table.
    return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ull) >> shift_);
  }
  std::size_t SlotOf(Side side) const { return HomeOf(Key(side)); }
  std::size_t Next(std::size_t slot) const { return (slot + 1) & (slots_.size() - 1); }

  void Grow() { Rehash(std::max<std::size_t>(kFewestSlots, 2 * slots_.size())); }

  // Moves the entries into a table of `size` slots, a power of two.
  void Rehash(std::size_t size) {
    std::vector<Entry> old = std::exchange(slots_, std::vector<Entry>(size));
    shift_ = 64;
    for (std::size_t size = slots_.size(); size > 1; size >>= 1) --shift_;
    count_ = 0;
    for (const Entry& entry : old) {
      if (entry.key != kEmpty) Set(SideOf(entry.key), entry.value);
    }
  }

  std::vector<Entry> slots_;
  std::size_t count_ = 0;
  int shift_ = 64;
};

}  // namespace standin
