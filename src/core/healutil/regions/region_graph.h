// The regions of a body, and turning a sheet's enclosed space into material.
#pragma once

#include <vormel/types.h>

#include "core/util/graph/weighted_graph.h"

namespace mendrix {

// The body's regions in layers outwards from its first one, each joined to the regions that it
// meets in the next layer. False, with the graph incomplete, when a query fails.
bool BuildRegionGraph(MX_BODY_t body, WeightedGraph& graph);

// Makes the second of a body's two regions solid, so that it becomes a solid. True for a solid
// already, false for any other number of regions.
bool MakeSheetRegionsSolid(MX_BODY_t& body);

}  // namespace mendrix
