// What the repairs of a clean leave on the thread for its report: the faults that they could not
// remove, the entities whose faults are to be found afresh, and the sub-entities of the entity
// under repair. All of it is the calling thread's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kernel/fault_record.h"

namespace mendrix {

struct UnfixedFault {
  // Set when the fault's entities have changed, so that it must be checked again before it is
  // reported; a repair sets it for a fault recorded with the face it concerns, in `data`.
  bool flag = false;
  FaultRecord fault;
  // The face for `flag`, else 0.
  int data = 0;
};

// Whether the faults have the same token, entities and point, the coordinates compared exactly.
bool SameFaultRecord(const FaultRecord& a, const FaultRecord& b);

// The faults in the order added, never two with the same fault, with an index of the faults and
// of the entities they name so that neither a duplicate test nor the erasure of an entity's faults
// walks the list. Through an iterator only the flag and the data of an entry may be changed.
class UnfixedFaultList {
 public:
  using value_type = UnfixedFault;
  using iterator = std::list<UnfixedFault>::iterator;
  using const_iterator = std::list<UnfixedFault>::const_iterator;

  iterator begin() { return faults_.begin(); }
  iterator end() { return faults_.end(); }
  const_iterator begin() const { return faults_.begin(); }
  const_iterator end() const { return faults_.end(); }
  std::size_t size() const { return faults_.size(); }
  bool empty() const { return faults_.empty(); }
  const UnfixedFault& front() const { return faults_.front(); }
  void clear();

  // Appends unless the same fault is listed, whatever its flag and data; whether it was appended.
  bool Add(const UnfixedFault& fault);
  iterator erase(const_iterator position);
  // Erases the faults whose first or second entity is `tag`; the others keep their order.
  void EraseNaming(int tag);

 private:
  struct Key {
    MX_FAULT_t token;
    MX_ENTITY_t entity1;
    MX_ENTITY_t entity2;
    std::uint64_t x, y, z;  // the point's bits: the coordinates are compared exactly
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  static Key KeyOf(const FaultRecord& fault);
  void Unindex(const_iterator position);

  std::list<UnfixedFault> faults_;
  std::unordered_set<Key, KeyHash> known_;
  std::unordered_map<int, std::vector<const_iterator>> byEntity_;
};

UnfixedFaultList& ThreadUnfixedFaults();

// Appends the fault unless the list has it, whatever its flag and data.
void AddUnfixedFault(const UnfixedFault& fault);
// The same for each fault in order, with the flag and data given.
void AddUnfixedFaults(std::span<const FaultRecord> faults, bool flag, int data);
// Erases every fault whose first or second entity is `tag`; the others keep their order.
void EraseUnfixedFaultsNaming(int tag);

// The entities whose faults the report is to find again.
std::set<int>& ThreadTrackedEntities();
void AddTrackedEntities(std::span<const int> tags);
// Drops the tracked entities that no longer exist, with the unfixed faults that name them.
void PurgeDeletedTrackedEntities();

// The sub-entities of the entity that a repair is about to change; may hold 0 and repeats.
std::vector<int>& CollectedEntities();

}  // namespace mendrix
