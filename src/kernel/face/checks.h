// The kernel's face checks.
#pragma once

#include <vormel/check.h>
#include <vormel/types.h>

#include "kernel/fault_record.h"

namespace mendrix::ToMXApi::Face {

// Switches every check off, leaving the fault limit.
void ResetCheckOptions(MX_BODY_check_o_t& options);

// Whether the face's boundary touches itself, and the first such fault.
int FindFault13804(MX_FACE_t face, bool& found, FaultRecord* fault = nullptr);

// Counts the clashes of two faces. With `bothWays` they count only if the other order has some too.
int CheckPair(MX_FACE_t first, MX_FACE_t second, int& count, bool bothWays);

}  // namespace mendrix::ToMXApi::Face
