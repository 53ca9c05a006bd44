// The repair of two fins that cross, for the folders below the body repair.
#pragma once

#include <mendrix/clean.h>

#include "kernel/fault_record.h"

namespace mendrix {

// True if the crossing was repaired; false leaves the model as it was.
bool RepairIntersectedFinsOfFault(const FaultRecord& fault, const MND_BODY_clean_o_t& options,
                                  int version);

}  // namespace mendrix
