/*
 * Deletes one edge by the Euler operation that fits its surroundings, chosen by how many oriented
 * edges meet at each end and, if neither end is free, by how many loops the edge has. Vertices
 * deleted on the way are zeroed in the shared pair of ends, so that the optimisation afterwards
 * touches only those that remain.
 */
#include "core/healutil/tightening/edge_deletion.h"

#include <array>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "kernel/edge/euler.h"
#include "kernel/edge/loops.h"
#include "kernel/edge/vertices.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// Deletes the edge, and forgets in `ends` the vertices that go with it.
bool DeleteByEuler(MX_EDGE_t edge, std::array<MX_VERTEX_t, 2>& ends,
                   const std::array<int, 2>& edgeCounts) {
  if (edgeCounts[0] == 1) {
    const bool deleted = Vertex::EulerDelete(ends[0]) == MX_ERROR_none;
    ends[0] = 0;
    // Both ends were free, so the other vertex is now left with no edge and its isolated loops go
    // too.
    if (deleted && edgeCounts[1] == 1) {
      Vertex::DeleteIsolatedLoops(ends[1]);
      ends[1] = 0;
    }
    return deleted;
  }
  if (edgeCounts[1] == 1) {
    const bool deleted = Vertex::EulerDelete(ends[1]) == MX_ERROR_none;
    ends[1] = 0;
    return deleted;
  }
  int loops = 0;
  if (Edge::CountLoops(edge, loops) != MX_ERROR_none) return false;
  // One loop means that the edge has the same loop on both sides, and removing it splits that
  // loop.
  return loops == 1 ? Edge::EulerDeleteMakeLoop(edge) == MX_ERROR_none
                    : Edge::EulerDeleteWithLoop(edge, /*positiveSide=*/true) == MX_ERROR_none;
}

}  // namespace

bool DeleteEdge(MX_EDGE_t edge, EdgeDeletion how) {
  std::array<MX_VERTEX_t, 2> ends{};
  std::array<int, 2> edgeCounts{};
  // Counted before anything changes, since the choice of operation depends on the surroundings as
  // they were.
  if (Edge::AskVertexPair(edge, ends[0], ends[1]) != MX_ERROR_none ||
      Vertex::CountOrientedEdges(ends[0], edgeCounts[0]) != MX_ERROR_none ||
      Vertex::CountOrientedEdges(ends[1], edgeCounts[1]) != MX_ERROR_none)
    return false;
  ScopedMark mark(how.withMark);
  const bool deleted = DeleteByEuler(edge, ends, edgeCounts);
  if (!deleted) mark.RollBack();
  mark.Release();
  // Runs after the mark is released, so its outcome neither undoes the deletion nor changes the
  // result.
  if (deleted && how.optimiseVertices)
    for (const MX_VERTEX_t vertex : ends)
      if (vertex != 0) Vertex::OptimiseAndSetPrecision(vertex, {.checkIntervals = true});
  return deleted;
}

}  // namespace mendrix
