// Settings whose value depends on the behaviour version.
//
//   const VersionedInt kSampleCount(5, {{9, Release(26, 0, 0)}, {17, Release(33, 1, 0)}});
//   const int count = kSampleCount.Select().value;
#pragma once

#include <initializer_list>
#include <limits>
#include <vector>

#include "api/version.h"

namespace mendrix {

// Which releases an entry's value holds for.
enum class Holds { kFromItsRelease, kUpToItsRelease };

template <class Value, Holds kHolds>
class VersionedSetting {
 public:
  struct Entry {
    Value value;
    int version;
  };

  explicit VersionedSetting(Value defaultValue, std::initializer_list<Entry> entries = {})
      : default_(defaultValue) {
    for (const Entry& entry : entries) AddValueAtVersion(entry.value, entry.version);
  }

  // Both answer false, adding nothing, for a version that has an entry or is malformed.
  bool AddValue(Value value, int majorRevision, int minorRevision, int build) {
    BehaviourVersion version;
    return version.SetFromRelease(majorRevision, minorRevision, build) &&
           AddValueAtVersion(value, version.Get());
  }
  bool AddValueAtVersion(Value value, int version) {
    if (!BehaviourVersion().Set(version)) return false;
    for (const Entry& entry : entries_) {
      if (entry.version == version) return false;
    }
    entries_.push_back({value, version});
    return true;
  }

  // The nearest entry that holds for `version`, else the default with version 0.
  Entry Select(int version = BehaviourInEffect()) const {
    const Entry* nearest = nullptr;
    for (const Entry& entry : entries_) {
      if (!Reaches(entry.version, version)) continue;
      if (nearest == nullptr || Reaches(nearest->version, entry.version)) nearest = &entry;
    }
    return nearest != nullptr ? *nearest : Entry{default_, kCurrentBehaviour};
  }

 private:
  // The current behaviour comes after every release.
  static int Rank(int version) {
    return version == kCurrentBehaviour ? std::numeric_limits<int>::max() : version;
  }
  static bool Reaches(int entryVersion, int version) {
    return kHolds == Holds::kFromItsRelease ? Rank(entryVersion) <= Rank(version)
                                            : Rank(entryVersion) >= Rank(version);
  }

  Value default_;
  std::vector<Entry> entries_;
};

// The default holds before the first entry.
using VersionedFlag = VersionedSetting<bool, Holds::kFromItsRelease>;
using VersionedInt = VersionedSetting<int, Holds::kFromItsRelease>;
// Kernel option tokens. The default holds after the last entry.
using VersionedEnum = VersionedSetting<int, Holds::kUpToItsRelease>;

}  // namespace mendrix
