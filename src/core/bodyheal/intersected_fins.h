// The repair of two fins that cross, for the folders below the body repair.
#pragma once

#include <mendrix/clean.h>

#include "kernel/fault_record.h"

namespace mendrix {

// Builds the body repair for the fault, whose entities must be the two fins, with entity sets of
// its own. True if the crossing was repaired. False after a rollback leaves the model as it was,
// but a spike removal that failed may leave the removals before it in place.
bool RepairIntersectedFinsOfFault(const FaultRecord& fault, const MND_BODY_clean_o_t& options,
                                  int version);

}  // namespace mendrix
