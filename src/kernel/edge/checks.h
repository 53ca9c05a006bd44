// The kernel's edge check and tests derived from checks. After a failure a vector is empty, a count
// is 0 and a flag is false.
#pragma once

#include <vector>

#include <vormel/check.h>
#include <vormel/types.h>

#include "kernel/fault_record.h"

namespace mendrix::ToMXApi::Edge {

// The usual edge check: at most five faults, the geometry thoroughly, with the behaviour version's
// token.
MX_EDGE_check_o_t DefaultCheckOptions();

int CheckFaults(MX_EDGE_t edge, const MX_EDGE_check_o_t& options, std::vector<FaultRecord>& faults);
// All faults.
int CheckFaultsByVersion(MX_EDGE_t edge, std::vector<FaultRecord>& faults);
// At most five faults, and none of the curves in themselves.
int CheckFaultsByVersion2(MX_EDGE_t edge, std::vector<FaultRecord>& faults);

int CountCheckFaults(MX_EDGE_t edge, const MX_EDGE_check_o_t& options, int& count);
int CountFaults(MX_EDGE_t edge, int& count, bool thorough);

// Whether the edge's two faces clash; 547 for an edge with more.
int HasClashingFaces(MX_EDGE_t edge, bool& clashing);
// Whether the boundary of one of its faces touches itself.
int HasFaceWithFault13804(MX_EDGE_t edge, bool& found);

// MX_FAULT_vertices_touch when less than `minGap` is left between the precision spheres of the
// edge's vertices. From release 26.0 an edge without two distinct vertices passes.
int CheckVertexSeparation(MX_EDGE_t edge, double minGap);

}  // namespace mendrix::ToMXApi::Edge
