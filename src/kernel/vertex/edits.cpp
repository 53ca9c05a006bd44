/*
 * Moves a vertex by exchanging the point attached to it, and removes vertices or their isolated
 * loops through the kernel's own operations. MoveTo makes a new point and hands it to
 * ReplacePoint, which does the exchange and restores the old point if the new one is refused.
 */
#include "kernel/vertex/edits.h"

#include <vormel/attach.h>
#include <vormel/euler.h>
#include <vormel/topology.h>

#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/loop/edits.h"
#include "kernel/scoped_geom.h"
#include "kernel/vertex/position.h"

namespace mendrix::ToMXApi::Vertex {

int MoveTo(MX_VERTEX_t vertex, const MX_VECTOR_t& position) {
  ScopedEntity point;
  if (const int code = Common::CreatePointRaw(position, point.Out())) return code;
  if (const int code = ReplacePoint(vertex, point.Get())) return code;
  // Released only once the vertex holds the point; until then a failure leaves it with its guard.
  point.Release();
  return MX_ERROR_none;
}

int ReplacePoint(MX_VERTEX_t vertex, MX_POINT_t point) {
  MX_POINT_t old = MX_ENTITY_null;
  if (const int code = AskPoint(vertex, old)) return code;
  if (old == MX_ENTITY_null) return MX_VERTEX_attach_points(1, &vertex, &point);
  if (const int code = MX_TOPOL_detach_geom(vertex)) return code;
  // The old point is only detached so far, not deleted, so it can go back if the new one is
  // refused.
  if (const int code = MX_VERTEX_attach_points(1, &vertex, &point)) {
    MX_VERTEX_attach_points(1, &vertex, &old);
    return code;
  }
  // The vertex has moved, so a refusal to delete the old point does not fail the move.
  if (old != point) ScopedEntity(old).DeleteNow(Common::DeleteEntity);
  return MX_ERROR_none;
}

int EulerDelete(MX_VERTEX_t vertex) { return MX_VERTEX_euler_delete(vertex); }

int EulerMergeEdges(MX_VERTEX_t vertex, MX_EDGE_t kept) {
  return MX_VERTEX_euler_merge_edges(vertex, kept);
}

int DeleteAcorn(const std::vector<int>& vertices) {
  return MX_VERTEX_delete_acorn(CountOf(vertices), vertices.data());
}

int DeleteIsolatedLoops(MX_VERTEX_t vertex) {
  std::vector<int> loops;
  // The loops are listed before any is deleted, so the walk does not depend on a list that its own
  // deletions change.
  if (const int code = Collect(MX_VERTEX_ask_isolated_loops, vertex, loops)) return code;
  for (const MX_LOOP_t loop : loops) {
    if (const int code = Loop::EulerDeleteIsolated(loop)) return code;
  }
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Vertex
