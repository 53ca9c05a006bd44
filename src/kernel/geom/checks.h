// The kernel's check of one curve or surface. Flags are false after a failure.
#pragma once

#include <vector>

#include <vormel/check.h>

#include "kernel/fault_record.h"

namespace mendrix::ToMXApi::Geom {

int CheckFaults(MX_GEOM_t geom, std::vector<FaultRecord>& faults, int maxFaults,
                MX_CHECK_geometry_t depth = MX_CHECK_geometry_normal);
int Check(MX_GEOM_t geom, int& faultCount, int maxFaults);
int HasFaults(MX_GEOM_t geom, bool& has, bool thorough);

// Whether the first fault of a thorough check is this one.
int HasFault(MX_GEOM_t geom, MX_FAULT_t token, bool& has);
// Whether a degeneracy is among the first twenty faults.
int HasDegeneracy(MX_GEOM_t geom, bool& has);

// Whether the token is one of the detailed forms of the corrupt-geometry fault.
bool IsCheckFaultToken(MX_FAULT_t token);

}  // namespace mendrix::ToMXApi::Geom
