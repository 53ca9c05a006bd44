/*
 * Hands edges to the kernel's repair with the caller's settings, as a list or singly, with the
 * call protected or direct, and with the tracking kept or dropped.
 */
#include "kernel/edge/repair.h"

#include <vormel/precision.h>

#include "api/version.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/edge/curves.h"
#include "kernel/kernel_result.h"
#include "kernel/protected_call.h"

namespace mendrix::ToMXApi::Edge {
namespace {

bool RefusesBareEdges() { return BehaviourAtLeast(Release(33, 0, 0)); }

int RepairByKernel(const std::vector<int>& edges, const RepairSettings& settings,
                   MX_TOPOL_track_r_t& tracking) {
  MX_EDGE_repair_o_t options = MX_EDGE_repair_o_defaults;
  options.have_tolerance = settings.haveTolerance;
  options.tolerance = settings.tolerance;
  options.thorough = settings.thorough;
  return MX_EDGE_repair(CountOf(edges), edges.data(), &options, &tracking);
}

}  // namespace

int Repair(const std::vector<int>& edges, const RepairSettings& settings) {
  // Declared outside the protected call, so the tracking outlives it, including a rollback.
  ScopedTracking tracking;
  return ProtectedCall([&]() -> int {
    // An empty list succeeds without reaching the kernel.
    return edges.empty() ? MX_ERROR_none : RepairByKernel(edges, settings, tracking);
  });
}

int RepairOne(MX_EDGE_t edge, const RepairSettings& settings) {
  ScopedTracking tracking;
  return RepairByKernel({edge}, settings, tracking);
}

int RepairProtected(MX_EDGE_t edge, const RepairSettings& settings, MX_TOPOL_track_r_t& tracking) {
  return ProtectedCall([&]() -> int {
    bool bare = false;
    // An edge whose curves cannot be asked about counts as bare, and the query's own code is lost.
    // Before release 33.0 the question is not asked at all.
    if (RefusesBareEdges() && (HasNoCurve(edge, bare) != MX_ERROR_none || bare))
      return MX_ERROR_missing_geometry;
    return RepairByKernel({edge}, settings, tracking);
  });
}

int RepairTracked(MX_EDGE_t edge, const RepairSettings& settings) {
  ScopedTracking tracking;
  return RepairProtected(edge, settings, tracking);
}

}  // namespace mendrix::ToMXApi::Edge
