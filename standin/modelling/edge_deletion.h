// Deleting edges, and the edges and vertices that add nothing to a shape.
#pragma once

#include <set>
#include <span>

#include "topology/handles.h"

namespace standin {

// Whether the edge can go with no change of shape: it has one face on both sides, or two that the
// surface of one can carry, and is not the seam of a surface that is closed but not periodic.
bool IsRedundant(Edge edge);

// Deletes a wire edge, a redundant one or one beside a face without a surface, and any vertex that
// is left without a use. The older face survives. Refuses any other edge.
void DeleteEdge(Edge edge);

// Deletes what is redundant among the topologies and their boundaries.
void DeleteRedundant(std::span<const Tag> topols, const std::set<Tag>& spared);

}  // namespace standin
