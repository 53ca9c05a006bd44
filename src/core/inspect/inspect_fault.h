// The library's published form of a kernel fault: an inspect state and up to three entities, each
// with a position and a parameter box.
#pragma once

#include <mendrix/inspect.h>

#include "kernel/fault_record.h"

namespace mendrix {

// The inspect state of a kernel fault token; MND_inspect_state_unknown for a token of no known
// kind.
MND_inspect_state_t InspectStateOfFault(MX_FAULT_t token);

// Fills `out` from `fault`. Queries that fail leave their fields 0; the result is a kernel code
// only when the session's self-intersection check, switched off meanwhile, cannot be put back.
int MakeInspectFault(MND_inspect_fault_t& out, const FaultRecord& fault);

// Writes the parameters of `point` on the geometry of `entity` into `box` (low u, low v, high u,
// high v; v is 0 on a curve). Leaves `box` as it was when they cannot be found.
void ParameterBoxAt(MX_ENTITY_t entity, const MX_VECTOR_t& point, MX_UVBOX_t& box);

// A fault of `entity`, which has no curve or surface.
MND_inspect_fault_t MissingGeometryFault(MX_TOPOL_t entity);

}  // namespace mendrix
