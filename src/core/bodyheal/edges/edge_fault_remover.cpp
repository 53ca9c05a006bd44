// The remover's state: its tolerance, its check options and the fault it is working on.
#include "core/bodyheal/edge_fault_remover.h"

#include "api/version.h"
#include "kernel/edge/checks.h"

namespace mendrix {

// The working tolerance is settled once, here: repair_tolerance when the options ask for it,
// otherwise the plain tolerance. Options and tracked sets are held as pointers that later repairs
// read through, so both must outlive the remover.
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

// The defaults must be assigned first, since that assignment overwrites the whole structure and
// would lose the two fields set after it.
void RemoveEdgeErrors::SetCheckOptions() {
  checkOptions_ = ToMXApi::Edge::DefaultCheckOptions();
  checkOptions_.geometry = MX_CHECK_geometry_normal;
  checkOptions_.variant = MX_CHECK_variant_usual;
}

void RemoveEdgeErrors::SetCurrentFault(const FaultRecord& fault) { currentFault_ = fault; }

}  // namespace mendrix
