// The kernel's body check, whole or narrowed to one kind of fault. After a failed check a vector is
// empty and a count is 0. A narrowed check stops at ten faults.
#pragma once

#include <vector>

#include <vormel/check.h>
#include <vormel/types.h>

#include "kernel/fault_record.h"

namespace mendrix::ToMXApi::Body {

// Every check switched on, ten faults at most, as the behaviour version in effect had it.
MX_BODY_check_o_t DefaultCheckOptions();

int CheckFaults(MX_BODY_t body, const MX_BODY_check_o_t& options, std::vector<FaultRecord>& faults);
// All faults.
int CheckFaultsByVersion(MX_BODY_t body, std::vector<FaultRecord>& faults);
// Face boundaries that touch themselves.
int CheckFaultsByVersion2(MX_BODY_t body, std::vector<FaultRecord>& faults);
// Faces with inconsistent loops.
int CheckFaultsByVersion3(MX_BODY_t body, std::vector<FaultRecord>& faults);

// Whether the body now has more faults than `before`, or one of a kind that `before` lacks; after a
// failed check, `ifUnchecked`. With `shellFaultsApart`, faults of shells and regions count for
// neither, as they are the shell repair's to set right.
bool ChecksWorse(MX_BODY_t body, const std::vector<FaultRecord>& before, bool ifUnchecked,
                 bool shellFaultsApart = false);

// All faults.
int CountFaults(MX_BODY_t body, int& count);
// Faults of the topological structure.
int CountFaultsByVersion2(MX_BODY_t body, int& count);
// Face boundaries that touch themselves.
int CountFaultsByVersion3(MX_BODY_t body, int& count);
// Faces with inconsistent loops.
int CountFaultsByVersion4(MX_BODY_t body, int& count);

// Whether the body is inside out.
int HasFault13801(MX_BODY_t body, bool& insideOut);
// Whether the shell clashes with another shell of the body.
int HasFault13834(MX_BODY_t body, MX_SHELL_t shell, bool& clashes);

// The detailed structure faults that a shell repair clears, and those that have no repair and do
// not make a body unfit for other repairs.
bool IsShellStructureFault(MX_FAULT_t token);
bool IsHarmlessStructureFault(MX_FAULT_t token);

// Whether the body's structure is too bad to work on, by the rules of the given behaviour version;
// a body that cannot be checked is. With `strict`, faults that a shell repair clears count too.
int CheckByVersion(MX_BODY_t body, bool& unacceptable, int version, bool strict);

}  // namespace mendrix::ToMXApi::Body
