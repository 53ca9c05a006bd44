// What a value worked out from the model is read from, to tell when it must be worked out again.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/geom.h"
#include "model/store.h"
#include "topology/records.h"

namespace standin {

// Numbers and geometry values, compared as they were read. It shares the values, so that no other
// value can come to lie at the address of one. It also keeps, record by record, the fields that the
// reading looked at, which do not count in comparing: while those of each record are as they were,
// a reading now would give the same.
class Makeup {
 public:
  Makeup() = default;
  Makeup(const Makeup&) = default;
  Makeup(Makeup&&) = default;
  Makeup& operator=(const Makeup&) = default;
  Makeup& operator=(Makeup&&) = default;
  virtual ~Makeup() = default;

  // Lets go of the geometry, and keeps the room.
  void Clear() {
    numbers_.clear();
    values_.clear();
    parts_.clear();
    fields_.clear();
  }

  template <class... Numbers>
  void Add(Numbers... numbers) {
    (numbers_.push_back(numbers), ...);
  }

  void AddValue(std::shared_ptr<const void> value) { values_.push_back(std::move(value)); }

  // The curve's tag and, if it has one, its value, sense and trim. The record that holds the link
  // must look at it whole.
  void AddCurve(const CurveLink& link) {
    Add(link.curve);
    if (!link.curve) return;
    Part(link.curve, kCurve);
    AddValue(CurveOf(link.curve));
    Add(link.sense, link.interval.low, link.interval.high);
  }

  // Whether a reading now would give the same, as each record that this one looked at is unchanged
  // since that generation or has the same in the fields that it looked at. `scratch` looks at the
  // records that have changed.
  bool ReadsAsBefore(std::uint64_t generation, Makeup& scratch) const {
    for (std::size_t index = 0; index < parts_.size(); ++index) {
      const Looked& part = parts_[index];
      if (ChangedAt(part.entity) <= generation) continue;
      // A number that is not one differs from itself in comparing the readings.
      if (part.hasNaN) return false;
      scratch.fields_.clear();
      if (!scratch.LookAt(part.entity, part.kind)) return false;
      const auto first = fields_.begin() + static_cast<std::ptrdiff_t>(part.firstField);
      const auto end =
          index + 1 < parts_.size()
              ? fields_.begin() + static_cast<std::ptrdiff_t>(parts_[index + 1].firstField)
              : fields_.end();
      if (!std::equal(scratch.fields_.begin(), scratch.fields_.end(), first, end)) return false;
    }
    return true;
  }

  friend bool operator==(const Makeup& a, const Makeup& b) {
    return a.numbers_ == b.numbers_ && a.values_ == b.values_;
  }

 protected:
  // The ways of looking at a record that every reading has; a reading numbers its own from
  // kOwnKinds on.
  enum Kind { kCurve, kSurface, kPoint, kVertex, kOwnKinds };

  // Each record that a reading looks at must be noted, with the way in which it is read: what
  // LookAt(entity, kind) looks at must be all that the reading takes from that record, the tags
  // that lead on to other records included. A null tag stands for no record.
  void Part(Tag entity, int kind) {
    if (!entity) return;
    sawNaN_ = false;
    const std::size_t firstField = fields_.size();
    LookAt(entity, kind);
    parts_.push_back({entity, kind, firstField, sawNaN_});
  }

  // Notes each field of the record that is read in that way, and tells whether the entity is there,
  // of a class that can be read so. It must not refuse.
  virtual bool LookAt(Tag entity, int kind) {
    switch (kind) {
      case kCurve:
        if (!Is(entity, MX_CLASS_curve)) return false;
        Look(CurveOf(entity).get());
        return true;
      case kSurface:
        if (!Is(entity, MX_CLASS_surf)) return false;
        Look(SurfaceOf(entity).get());
        return true;
      case kPoint:
        if (!Is(entity, MX_CLASS_point)) return false;
        {
          const Vec3 position = PositionOf(entity);
          Look(position.x, position.y, position.z);
        }
        return true;
      case kVertex:
        if (const VertexRecord* record = Find<VertexRecord>(entity)) {
          Look(record->point, record->precision);
          return true;
        }
        return false;
      default: return false;
    }
  }

  template <class... Fields>
  void Look(Fields... fields) {
    (Note(fields), ...);
  }

  void Look(const CurveLink& link) {
    Look(link.curve, link.sense, link.interval.low, link.interval.high);
  }

 private:
  struct Looked {
    Tag entity;
    int kind;
    std::size_t firstField;  // its fields run up to the next part's
    bool hasNaN;
  };

  template <class Field>
  void Note(Field field) {
    if constexpr (std::is_floating_point_v<Field>) {
      sawNaN_ |= std::isnan(field);
      fields_.push_back(std::bit_cast<std::uint64_t>(static_cast<double>(field)));
    } else if constexpr (std::is_pointer_v<Field>) {
      fields_.push_back(reinterpret_cast<std::uintptr_t>(field));
    } else {
      fields_.push_back(static_cast<std::uint64_t>(field));
    }
  }

  std::vector<double> numbers_;
  std::vector<std::shared_ptr<const void>> values_;
  std::vector<Looked> parts_;
  std::vector<std::uint64_t> fields_;
  bool sawNaN_ = false;  // in the part being looked at
};

// A value worked out from each entity of one class, kept with the makeup that it was read from,
// for as long as the entity lives. `Reading` has Read(Handle), and Clear() to let go of it again.
// While nothing in the session changes, an entity is not even read again; nor is it while the
// records that it was last read from hold the same in what was read of them. Those that may differ
// have changed since the generation that was settled then: a record that a reference from Write()
// may still alter unseen has changed within the running call. Clearing the store empties it.
template <class Handle, class Reading, class Value, MX_CLASS_t kClass>
class MakeupMemo final : public TagKeeper {
 public:
  // The value kept for the entity; if what it is read from has changed, or it has none yet, the one
  // that `make(earlier)` gives in its place. If that refuses, what was kept stays.
  template <class Make>
  Value& Find(Handle entity, Make make) {
    if (entries_.size() >= sweepAt_) DropDead();
    const std::uint64_t quiet = QuietGeneration();
    const std::uint64_t settled = SettledGeneration();
    const auto [found, isNew] = entries_.try_emplace(entity);
    Entry& entry = found->second;
    if (!isNew && entry.readFrom != 0 &&
        ((quiet && entry.readFrom == quiet) || entry.makeup.ReadsAsBefore(entry.readFrom, read_))) {
      entry.readFrom = settled;
      return entry.value;
    }
    entry.readFrom = 0;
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
    entry.readFrom = settled;
    read_.Clear();
    return entry.value;
  }

  void Forget() override {
    entries_.clear();
    sweepAt_ = kFewestToSweep;
  }

 private:
  static constexpr std::size_t kFewestToSweep = 256;

  struct Entry {
    Reading makeup;
    Value value{};
    // The store's settled generation when it was last read or found the same, if it was.
    std::uint64_t readFrom = 0;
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
