// Recognising a fault that a repair did not remove.
#pragma once

#include <tuple>

#include "kernel/fault_record.h"

namespace mendrix {

// The same fault at the same place. A crossing boundary is known by its face, whichever fins it
// names. Before release 27.0 only faults that are located by their point can be equal.
bool FaultRecordsEqual(const FaultRecord& first, const FaultRecord& second);

// Token and entities such that faults that FaultRecordsEqual takes as equal always share them:
// for a crossing boundary no entities, for a fault that names an unordered pair the pair in
// ascending order. Faults that share it still need FaultRecordsEqual.
using FaultBucketKey = std::tuple<MX_FAULT_t, MX_ENTITY_t, MX_ENTITY_t>;
FaultBucketKey FaultBucketOf(const FaultRecord& fault);

// The same token and entities, and for a fault that is located by its point the same point.
bool FaultRecordsMatch(const FaultRecord& first, const FaultRecord& second);

}  // namespace mendrix
