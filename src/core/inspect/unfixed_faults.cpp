/*
 * Keeps a list of unfixed faults with two indexes, one by fault for the duplicate test and one by
 * entity for erasure, and holds one such list, a set of tracked entities and a vector of collected
 * ones for each thread. Both indexes are updated with every append and erasure; the entity index
 * holds list iterators, which stay valid while other entries come and go. Purging the tracked
 * entities also erases the faults that name them.
 */
#include "core/inspect/unfixed_faults.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

#include "kernel/common/entity.h"

namespace mendrix {

// A point with a NaN coordinate makes this false even for a record compared with itself.
bool SameFaultRecord(const FaultRecord& a, const FaultRecord& b) {
  return a.token == b.token && a.entity1 == b.entity1 && a.entity2 == b.entity2 &&
         a.point.x == b.point.x && a.point.y == b.point.y && a.point.z == b.point.z;
}

namespace {

// Equal coordinates have equal bits, once -0 is taken as 0.
std::uint64_t BitsOf(double coordinate) {
  // The comparison is true for -0.0 as well, so both zeros give the bits of 0.0 and the key agrees
  // with SameFaultRecord.
  return std::bit_cast<std::uint64_t>(coordinate == 0.0 ? 0.0 : coordinate);
}

bool HasNaN(const MX_VECTOR_t& point) {
  return std::isnan(point.x) || std::isnan(point.y) || std::isnan(point.z);
}

}  // namespace

UnfixedFaultList::Key UnfixedFaultList::KeyOf(const FaultRecord& fault) {
  return {fault.token,           fault.entity1,         fault.entity2,
          BitsOf(fault.point.x), BitsOf(fault.point.y), BitsOf(fault.point.z)};
}

std::size_t UnfixedFaultList::KeyHash::operator()(const Key& key) const {
  std::uint64_t hash = 1469598103934665603ULL;
  for (const std::uint64_t part :
       {static_cast<std::uint64_t>(key.token), static_cast<std::uint64_t>(key.entity1),
        static_cast<std::uint64_t>(key.entity2), key.x, key.y, key.z}) {
    hash = (hash ^ part) * 1099511628211ULL;
    // Multiplication carries only towards the high bits; the shift brings them back down to the
    // low ones.
    hash ^= hash >> 29;
  }
  return static_cast<std::size_t>(hash);
}

void UnfixedFaultList::clear() {
  faults_.clear();
  known_.clear();
  byEntity_.clear();
}

bool UnfixedFaultList::Add(const UnfixedFault& fault) {
  // A point that is not a number equals none, not even itself.
  const bool comparable = !HasNaN(fault.fault.point);
  const Key key = KeyOf(fault.fault);
  // A fault with a NaN coordinate skips the test and is appended each time, and it never enters
  // the key index.
  if (comparable && known_.contains(key)) return false;
  faults_.push_back(fault);
  if (comparable) known_.insert(key);
  const const_iterator added = std::prev(faults_.cend());
  byEntity_[fault.fault.entity1].push_back(added);
  // A fault that names one entity twice is indexed once under it.
  if (fault.fault.entity2 != fault.fault.entity1) byEntity_[fault.fault.entity2].push_back(added);
  return true;
}

// Must run while the entry is still in the list, since its key and entities are read through the
// iterator.
void UnfixedFaultList::Unindex(const_iterator position) {
  if (!HasNaN(position->fault.point)) known_.erase(KeyOf(position->fault));
  for (const int tag : {position->fault.entity1, position->fault.entity2}) {
    const auto found = byEntity_.find(tag);
    // When both entities are the same, the first pass may already have removed the index entry.
    if (found == byEntity_.end()) continue;
    std::erase(found->second, position);
    if (found->second.empty()) byEntity_.erase(found);
  }
}

UnfixedFaultList::iterator UnfixedFaultList::erase(const_iterator position) {
  Unindex(position);
  return faults_.erase(position);
}

void UnfixedFaultList::EraseNaming(int tag) {
  const auto found = byEntity_.find(tag);
  if (found == byEntity_.end()) return;
  // A copy, because each erase edits this same vector and drops it from the index once it is
  // empty.
  const std::vector<const_iterator> doomed = found->second;
  for (const const_iterator position : doomed) erase(position);
}

UnfixedFaultList& ThreadUnfixedFaults() {
  thread_local UnfixedFaultList faults;
  return faults;
}

void AddUnfixedFault(const UnfixedFault& fault) { ThreadUnfixedFaults().Add(fault); }

void AddUnfixedFaults(std::span<const FaultRecord> faults, bool flag, int data) {
  for (const FaultRecord& fault : faults) AddUnfixedFault({flag, fault, data});
}

void EraseUnfixedFaultsNaming(int tag) { ThreadUnfixedFaults().EraseNaming(tag); }

std::set<int>& ThreadTrackedEntities() {
  thread_local std::set<int> tracked;
  return tracked;
}

void AddTrackedEntities(std::span<const int> tags) {
  ThreadTrackedEntities().insert(tags.begin(), tags.end());
}

void PurgeDeletedTrackedEntities() {
  std::erase_if(ThreadTrackedEntities(), [](int tag) {
    if (ToMXApi::Common::EntityExists(tag)) return false;
    // This changes the fault list and not the set being walked.
    EraseUnfixedFaultsNaming(tag);
    return true;
  });
}

std::vector<int>& CollectedEntities() {
  thread_local std::vector<int> collected;
  return collected;
}

}  // namespace mendrix
