// The remover's state: its tolerance, its check options and the fault it is working on.
#include "core/bodyheal/edge_fault_remover.h"

#include "api/kernel_option_defaults.h"
#include "api/version.h"

namespace mendrix {

namespace {

// The faults that one check reports at most.
constexpr int kEdgeCheckFaultLimit = 5;

}  // namespace

RemoveEdgeErrors::RemoveEdgeErrors(MX_EDGE_t edge, const MND_BODY_clean_o_t* options, int version,
                                   std::vector<MX_TOPOL_track_r_t>* trackResults,
                                   TrackedEntitySets* trackedSets)
    : tolerance_(options->use_repair_tolerance ? options->repair_tolerance : options->tolerance),
      edge_(edge),
      options_(options),
      version_(version),
      trackedSets_(trackedSets),
      trackResults_(trackResults) {}

bool RemoveEdgeErrors::VersionAtLeast(int release) const {
  return IsVersionAtLeast(version_, release);
}

void RemoveEdgeErrors::SetCheckOptions() {
  checkOptions_ = {.o_t_version = 4,
                   .max_faults = kEdgeCheckFaultLimit,
                   .geometry = MX_CHECK_geometry_thorough,
                   .continuity = MX_CHECK_continuity_on,
                   .fit = MX_CHECK_fit_edges,
                   .extra = MX_CHECK_extra_on,
                   .variant = MX_CHECK_variant_usual,
                   .behaviour = MX_CHECK_behaviour_default,
                   .scope = MX_CHECK_scope_default,
                   .reporting = MX_CHECK_reporting_default};
  KernelOptionDefaults::FillEdgeCheckOptions(checkOptions_);
  checkOptions_.geometry = MX_CHECK_geometry_normal;
  checkOptions_.variant = MX_CHECK_variant_usual;
}

void RemoveEdgeErrors::SetCurrentFault(const FaultRecord& fault) { currentFault_ = fault; }

}  // namespace mendrix
