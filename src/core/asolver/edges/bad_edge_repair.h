// Rebuilding bad edges from the exact geometry of their faces, once the solver has made the
// surfaces' relations exact.
#pragma once

#include <set>
#include <vector>

#include <vormel/tracking.h>
#include <vormel/types.h>

namespace mendrix {

struct BadEdgeRepairOptions {
  bool mergeEdges = false;  // remove edges that have become redundant
  double tolerance = 1e-6;
  bool anyBadEdge = false;  // repair a bad or tolerant edge whatever its faces
  // Also give new curves to sound edges whose faces meet in elementary curves, and re-check curves
  // after the kernel's repair.
  bool reshapeAnalytic = false;
  // Edges whose elementary curves are tested all the same; null or empty for none.
  const std::set<int>* elementaryEdges = nullptr;
};

// Repairs the edges one at a time, marking each healed one, and then repairs the vertex,
// tolerance and nominal-curve faults of every edge listed. `tracking` receives one record for each
// edge removed as redundant; its earlier contents are overwritten, not freed. Gives 0: failures end
// the edge concerned.
int RepairBadEdges(int version, const std::vector<int>& edges, const BadEdgeRepairOptions& options,
                   MX_TOPOL_track_r_t& tracking);

// RepairBadEdges over every edge of the body; the kernel's code when they cannot be listed.
int HealBadEdges(int version, MX_BODY_t body, bool mergeEdges, double tolerance,
                 MX_TOPOL_track_r_t& tracking);

}  // namespace mendrix
