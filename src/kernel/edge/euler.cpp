/*
 * Hands each operation to the kernel and returns its status unchanged, adding only a default
 * vertex and a reset of the optional loop.
 */
#include "kernel/edge/euler.h"

#include <vormel/euler.h>

#include "kernel/edge/vertices.h"

namespace mendrix::ToMXApi::Edge {

int Reverse(MX_EDGE_t edge) { return MX_EDGE_reverse(edge); }

int EulerSplit(MX_EDGE_t edge, bool atEnd, MX_VERTEX_t& newVertex, MX_EDGE_t& newEdge) {
  return MX_EDGE_euler_split(edge, atEnd, &newVertex, &newEdge);
}

int MergeOwnVertices(MX_EDGE_t edge, MX_VERTEX_t vertex) {
  // The lookup's own status is not examined; the status returned is that of the merge.
  if (vertex == MX_ENTITY_null) AskEndVertex(edge, /*atEnd=*/false, vertex);
  return MX_EDGE_euler_merge_vertices(edge, vertex);
}

int EulerDeleteMakeLoop(MX_EDGE_t edge, MX_LOOP_t* newLoop) {
  // The pointer may be null when the caller does not want the loop, so it is tested before the
  // reset.
  if (newLoop != nullptr) *newLoop = 0;
  return MX_EDGE_euler_delete_make_loop(edge, MX_LOGICAL_true, newLoop);
}

int EulerDeleteWithLoop(MX_EDGE_t edge, bool positiveSide) {
  return MX_EDGE_euler_delete_with_loop(edge, positiveSide);
}

int EulerCloseZip(MX_EDGE_t first, MX_EDGE_t second) {
  return MX_EDGE_euler_close_zip(first, second);
}

}  // namespace mendrix::ToMXApi::Edge
