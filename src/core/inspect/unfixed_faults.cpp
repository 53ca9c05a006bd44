#include "core/inspect/unfixed_faults.h"

#include <algorithm>

#include "kernel/common/entity.h"

namespace mendrix {

bool SameFaultRecord(const FaultRecord& a, const FaultRecord& b) {
  return a.token == b.token && a.entity1 == b.entity1 && a.entity2 == b.entity2 &&
         a.point.x == b.point.x && a.point.y == b.point.y && a.point.z == b.point.z;
}

std::list<UnfixedFault>& ThreadUnfixedFaults() {
  thread_local std::list<UnfixedFault> faults;
  return faults;
}

void AddUnfixedFault(const UnfixedFault& fault) {
  std::list<UnfixedFault>& faults = ThreadUnfixedFaults();
  const bool known = std::ranges::any_of(
      faults, [&](const UnfixedFault& other) { return SameFaultRecord(other.fault, fault.fault); });
  if (!known) faults.push_back(fault);
}

void AddUnfixedFaults(std::span<const FaultRecord> faults, bool flag, int data) {
  for (const FaultRecord& fault : faults) AddUnfixedFault({flag, fault, data});
}

void EraseUnfixedFaultsNaming(int tag) {
  std::erase_if(ThreadUnfixedFaults(), [tag](const UnfixedFault& unfixed) {
    return unfixed.fault.entity1 == tag || unfixed.fault.entity2 == tag;
  });
}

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
    EraseUnfixedFaultsNaming(tag);
    return true;
  });
}

std::vector<int>& CollectedEntities() {
  thread_local std::vector<int> collected;
  return collected;
}

}  // namespace mendrix
