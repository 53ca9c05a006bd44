/*
 * Splits the edge of a fin at a position and gives the new vertex and the fin that joins the old
 * one. Both entry points pass their edge operation to SplitEdgeOf, which looks up the edge, runs
 * the operation and then finds the new fin.
 */
#include "kernel/fin/split.h"

#include <vormel/errors.h>

#include "kernel/edge/imprint.h"
#include "kernel/fin/topology.h"

namespace mendrix::ToMXApi::Fin {

namespace {

template <class Split>
int SplitEdgeOf(MX_FIN_t fin, MX_VERTEX_t& newVertex, MX_FIN_t& newFin, Split split) {
  newVertex = newFin = MX_ENTITY_null;
  MX_EDGE_t edge = MX_ENTITY_null, newEdge = MX_ENTITY_null;
  if (const int code = AskEdge(fin, edge)) return code;
  // Without a new edge there is no new fin to look for, so `newFin` stays null.
  if (const int code = split(edge, newEdge); code != MX_ERROR_none || newEdge == MX_ENTITY_null)
    return code;
  bool positive = true;
  if (const int code = IsPositiveBool(fin, positive)) return code;
  // The new edge follows the old one in the edge's direction, so a positive fin has the new fin
  // after it and a negative one before it.
  return AskNextOrPrevious(fin, positive, newFin);
}

}  // namespace

int ImprintAtNeighbour(MX_FIN_t fin, const MX_VECTOR_t& position, MX_VERTEX_t& newVertex,
                       MX_FIN_t& newFin) {
  return SplitEdgeOf(fin, newVertex, newFin, [&](MX_EDGE_t edge, MX_EDGE_t& newEdge) {
    return Edge::ImprintPoint(edge, position, newVertex, newEdge);
  });
}

int SplitAtNeighbour(MX_FIN_t fin, const MX_VECTOR_t& position, double tolerance,
                     MX_VERTEX_t& newVertex, MX_FIN_t& newFin) {
  return SplitEdgeOf(fin, newVertex, newFin, [&](MX_EDGE_t edge, MX_EDGE_t& newEdge) {
    return Edge::SplitAt(edge, position, tolerance, newVertex, newEdge);
  });
}

}  // namespace mendrix::ToMXApi::Fin
