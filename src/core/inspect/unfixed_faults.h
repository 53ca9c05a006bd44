// What the repairs of a clean leave on the thread for its report: the faults that they could not
// remove, the entities whose faults are to be found afresh, and the sub-entities of the entity
// under repair. All of it is the calling thread's own.
#pragma once

#include <list>
#include <set>
#include <span>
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

// In the order added; never two with the same fault, as long as all are added by the calls below.
std::list<UnfixedFault>& ThreadUnfixedFaults();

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
