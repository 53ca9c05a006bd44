// What a value worked out from the model is read from, to tell when it must be worked out again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/geom.h"
#include "model/store.h"
#include "topology/records.h"

namespace standin {

// Numbers and geometry values, compared as they were read. It shares the values, so that no other
// value can come to lie at the address of one. It also notes the entities whose records it was
// read from, which do not count in comparing.
class Makeup {
 public:
  // Lets go of the geometry, and keeps the room.
  void Clear() {
    numbers_.clear();
    values_.clear();
    entities_.clear();
  }

  template <class... Numbers>
  void Add(Numbers... numbers) {
    (numbers_.push_back(numbers), ...);
  }

  void AddValue(std::shared_ptr<const void> value) { values_.push_back(std::move(value)); }

  // Each entity whose record a reading looks at must be noted.
  template <class... Tags>
  void Reads(Tags... entities) {
    (entities_.push_back(entities), ...);
  }

  // The curve's tag and, if it has one, its value, sense and trim.
  void AddCurve(const CurveLink& link) {
    Add(link.curve);
    if (!link.curve) return;
    Reads(link.curve);
    AddValue(CurveOf(link.curve));
    Add(link.sense, link.interval.low, link.interval.high);
  }

  // Whether a reading now would give the same, as no entity that this one looked at has changed
  // since that generation.
  bool IsUnchangedSince(std::uint64_t generation) const {
    return std::ranges::all_of(entities_,
                               [&](Tag entity) { return ChangedAt(entity) <= generation; });
  }

  friend bool operator==(const Makeup& a, const Makeup& b) {
    return a.numbers_ == b.numbers_ && a.values_ == b.values_;
  }

 private:
  std::vector<double> numbers_;
  std::vector<std::shared_ptr<const void>> values_;
  std::vector<Tag> entities_;
};

// A value worked out from each entity of one class, kept with the makeup that it was read from,
// for as long as the entity lives. `Reading` has Read(Handle), and Clear() to let go of it again.
// While nothing in the session changes, an entity is not even read again; nor is it while none of
// the entities that it was last read from has changed, if that reading was made between calls'
// changes, when no reference from Write() can alter an entity unseen.
template <class Handle, class Reading, class Value, MX_CLASS_t kClass>
class MakeupMemo {
 public:
  // The value kept for the entity; if what it is read from has changed, or it has none yet, the one
  // that `make(earlier)` gives in its place. If that refuses, what was kept stays.
  template <class Make>
  Value& Find(Handle entity, Make make) {
    if (entries_.size() >= sweepAt_) DropDead();
    const std::uint64_t quiet = QuietGeneration();
    const auto [found, isNew] = entries_.try_emplace(entity);
    Entry& entry = found->second;
    if (!isNew && quiet && entry.readAt != 0 &&
        (entry.readAt == quiet || entry.makeup.IsUnchangedSince(entry.readAt))) {
      entry.readAt = quiet;
      return entry.value;
    }
    entry.readAt = 0;
    read_.Read(entity);
    if (isNew || !(entry.makeup == read_)) {
      try {
        entry.value = make(std::as_const(entry.value));
      } catch (...) {
        read_.Clear();
        throw;
      }
    }
    // The same numbers and values may have been read from other entities.
    std::swap(entry.makeup, read_);
    entry.readAt = quiet;
    read_.Clear();
    return entry.value;
  }

 private:
  static constexpr std::size_t kFewestToSweep = 256;

  struct Entry {
    Reading makeup;
    Value value{};
    std::uint64_t readAt = 0;  // the store's quiet generation when it was last read, if any
  };

  void DropDead() {
    std::erase_if(entries_, [](const auto& entry) { return !Is(entry.first, kClass); });
    sweepAt_ = std::max(kFewestToSweep, 2 * entries_.size());
  }

  std::unordered_map<Tag, Entry> entries_;
  Reading read_;  // its room is kept from one reading to the next
  std::size_t sweepAt_ = kFewestToSweep;
};

}  // namespace standin
