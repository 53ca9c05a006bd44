// Calls into code that does not exist yet. Each changes nothing and gives its own
// failure result, so its callers take the path they would take after a failed repair.

#include "core/bodyheal/edge_fault_remover.h"
#include "core/bodyheal/intersected_fins.h"
#include "core/geomheal/surface_lofter.h"
#include "kernel/codes.h"

namespace mendrix {

int ApproxBSurfInBox(MX_SURF_t, const MX_UVBOX_t&, double, MX_SURF_t& result) {
  result = MX_ENTITY_null;
  return MX_ERROR_failed;
}

SurfaceLofter::SurfaceLofter(MX_SURF_t, double, int, bool, const MX_UV_t&) {}
int SurfaceLofter::Loft(bool) { return MX_ERROR_failed; }
MX_SURF_t SurfaceLofter::GetResult() const { return MX_ENTITY_null; }
bool SurfaceLofter::LoftFromSamples(MX_SURF_t, double, int, MX_SURF_t&) { return false; }

int SurfaceLofter::CheckDeviation(MX_SURF_t, MX_SURF_t, bool& accepted) {
  accepted = false;
  return MX_ERROR_none;
}

bool RepairIntersectedFinsOfFault(const FaultRecord&, const MND_BODY_clean_o_t&, int) {
  return false;
}

RemoveEdgeErrors::RemoveEdgeErrors(MX_EDGE_t edge, const MND_BODY_clean_o_t* options, int version,
                                   std::vector<MX_TOPOL_track_r_t>* trackResults,
                                   TrackedEntitySets* trackedSets)
    : edge_(edge),
      options_(options),
      version_(version),
      trackResults_(trackResults),
      trackedSets_(trackedSets) {}

bool RemoveEdgeErrors::RepairEdge() { return false; }
void RemoveEdgeErrors::Run() {}

}  // namespace mendrix
