// Splitting a fin's edge. `newFin` is the fin's new neighbour on the new edge; 0 for a ring edge,
// which only gains the vertex.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Fin {

// As Edge::ImprintPoint and Edge::SplitAt.
int ImprintAtNeighbour(MX_FIN_t fin, const MX_VECTOR_t& position, MX_VERTEX_t& newVertex,
                       MX_FIN_t& newFin);
int SplitAtNeighbour(MX_FIN_t fin, const MX_VECTOR_t& position, double tolerance,
                     MX_VERTEX_t& newVertex, MX_FIN_t& newFin);

}  // namespace mendrix::ToMXApi::Fin
