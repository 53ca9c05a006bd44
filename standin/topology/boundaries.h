// The open boundaries of a body.
#pragma once

#include "topology/handles.h"

namespace standin {

// The end of the laminar edge that is reached by going round the vertex through the faces, from the
// given end of a laminar edge. Its edge is null if an edge with more than two fins is in the way.
EdgeEnd NextLaminarEnd(EdgeEnd from);

// The laminar edges, one list per boundary, in the direction of the first one's fin. Holes that
// touch at a vertex have one boundary.
std::vector<std::vector<Edge>> LaminarChains(Body body);

}  // namespace standin
