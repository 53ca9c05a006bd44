// The report of the faults that a clean leaves: brought up to date with the model as it now is and
// written into the library's report as one record.
#pragma once

#include <vector>

#include <mendrix/report.h>

#include "kernel/fault_record.h"

namespace mendrix {

// Refreshes the thread's unfixed faults, adds the faults of its tracked entities, writes one record
// (MND_REPORT_record_no_unfixed_faults or MND_REPORT_record_unfixed_faults) and leaves both empty.
// Nothing here fails the call.
void ReportBodyFaults();

struct UnfixedFault;

// False keeps `fault` as it is. True replaces it by `replacements` (possibly none), which a check
// of its entities found afresh. May set the fault's flag, when one of its entities has gone.
bool RefreshUnfixedFault(UnfixedFault& fault, std::vector<FaultRecord>& replacements);

// The kernel's checks as the report asks them. A face check puts the faults of the edges and fin
// curves behind a fault of the face first.
int CheckEdgeForReport(MX_EDGE_t edge, std::vector<FaultRecord>& faults);
void CheckFaceForReport(MX_FACE_t face, std::vector<FaultRecord>& faults);

// Appends the fins of the edge that have no curve.
int EdgeFinsWithoutCurve(MX_EDGE_t edge, std::vector<int>& fins);

// Before a repair of a face, edge or fin: tracks it, and remembers its sub-entities.
void CollectEntityForReport(MX_TOPOL_t entity);
// After a repair that succeeded: forgets the faults of the remembered sub-entities, and stops
// tracking them.
void DropFaultsOfCollectedEntities();

void CollectEdgeSubEntities(MX_EDGE_t edge);
void CollectFaceSubEntities(MX_FACE_t face);
void CollectFinCurve(MX_FIN_t fin);

}  // namespace mendrix
