// Joining given pairs of edges, however far apart they lie.
#pragma once

#include <span>

#include "topology/handles.h"

namespace standin {

struct EdgePair {
  Edge kept, absorbed;
};

// Joins laminar edges, and returns the first edge of each pair that could not be joined. The body
// absorbs those that are joined to it. A solid stays solid; a sheet that closes becomes one only if
// `closesToSolid`.
std::vector<Edge> Knit(Body body, std::span<const EdgePair> pairs, bool closesToSolid);

// Deletes each face that lies between paired edges and has no others.
void RemoveFacesBetween(std::span<const EdgePair> pairs);

// Whether the body has faces and no laminar edge.
bool IsClosed(Body body);

// Rebuilds the regions of a body whose faces have been joined, and settles its type.
void SettleJoinedBody(Body body, bool closesToSolid);

}  // namespace standin
