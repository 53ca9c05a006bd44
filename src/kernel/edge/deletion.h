// Deleting edges, which merges the faces or loops on either side.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Edge {

// Does not look at the kernel's status.
int Delete(MX_EDGE_t edge);
// These two give MX_ERROR_unsuitable_entity for a status other than success; under a mark any
// failure is rolled back.
int DeleteGuarded(MX_EDGE_t edge, bool underMark);
int DeleteEdgesGuarded(const std::vector<int>& edges, bool underMark);

}  // namespace mendrix::ToMXApi::Edge
