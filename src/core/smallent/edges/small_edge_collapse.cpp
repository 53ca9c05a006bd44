#include "core/healutil/merging/short_edge_collapse.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/smallent/edges/legacy_small_edge_finder.h"
#include "core/smallent/small_entities.h"

namespace mendrix {
namespace {

constexpr double kDefaultCollapseTolerance = 1e-4;
constexpr int kNotCollapsed = -1;

}  // namespace

double& SmallEdgeCollapseTolerance() {
  thread_local double tolerance = kDefaultCollapseTolerance;
  return tolerance;
}

int CollapseSmallEdge(MX_EDGE_t edge) {
  // The collapse also answers true when it leaves the edge alone (a twin between the same
  // vertices, a missing vertex): only an edge that is gone was collapsed.
  if (!CollapseShortEdge(KeptVertex::kEnd, edge, SmallEdgeCollapseTolerance(), false)) {
    return kNotCollapsed;
  }
  return IsEntity(edge) ? kNotCollapsed : 0;
}

}  // namespace mendrix
