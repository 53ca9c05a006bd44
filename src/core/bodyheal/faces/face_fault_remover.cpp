#include "core/bodyheal/faces/face_fault_remover.h"

#include <algorithm>

#include "api/kernel_option_defaults.h"
#include "core/inspect/tracked_entity_sets.h"
#include "kernel/face/topology.h"

namespace mendrix {

namespace {

// The fault limit of a face check: twice the edges, at least this many.
constexpr int kMinFaceCheckFaults = 5;
constexpr int kFaultsPerEdge = 2;
// When the edges cannot be counted.
constexpr int kUncountedFaceCheckFaults = 1000;
constexpr int kFaceCheckLayout = 5;

}  // namespace

RemoveFaceErrors::RemoveFaceErrors(int face, int body, const MND_BODY_clean_o_t* options,
                                   bool removeSpikes, int version,
                                   std::vector<MX_TOPOL_track_r_t>* trackResults,
                                   TrackedEntitySets* trackedSets, const void*)
    : removeSpikes_(removeSpikes), trackedSets_(trackedSets), version_(version) {
  Init(face, body, options, trackResults);
  tolerance_ = RepairTolerance();
}

void RemoveFaceErrors::Init(int face, int body, const MND_BODY_clean_o_t* options,
                            std::vector<MX_TOPOL_track_r_t>* trackResults) {
  face_ = face;
  body_ = body;
  options_ = options;
  trackResults_ = trackResults;
  stop_ = false;
  edgesClean_ = true;
  recordUnfixed_ = true;
  newFacesMade_ = false;
  secondEdgesClean_ = true;
  maxNearFaultRounds_ = 5;
  FillCheckOptions();
  generalTopology_ = trackedSets_ != nullptr && trackedSets_->HashContains(face_);
}

double RemoveFaceErrors::RepairTolerance() const {
  return options_->use_repair_tolerance ? options_->repair_tolerance : options_->tolerance;
}

void RemoveFaceErrors::FillCheckOptions() {
  checkOptions_ = MX_FACE_check_o_t{
      .o_t_version = kFaceCheckLayout,
      .max_faults = kMinFaceCheckFaults,
      .geometry = MX_CHECK_geometry_thorough,
      .continuity = MX_CHECK_continuity_on,
      .mesh = MX_CHECK_mesh_on,
      .fit = MX_CHECK_fit_all,
      .extra = MX_CHECK_extra_on,
      .boundary = MX_CHECK_boundary_on,
      .loops = MX_CHECK_loops_on,
      .variant = MX_CHECK_variant_usual,
      .behaviour = MX_CHECK_behaviour_default,
      .scope = MX_CHECK_scope_default,
      .reporting = MX_CHECK_reporting_default,
  };
  int edges = 0;
  checkOptions_.max_faults = ToMXApi::Face::CountEdges(face_, edges) == MX_ERROR_none
                                 ? std::max(kFaultsPerEdge * edges, kMinFaceCheckFaults)
                                 : kUncountedFaceCheckFaults;
  KernelOptionDefaults::FillFaceCheckOptions(checkOptions_);
  checkOptions_.geometry = MX_CHECK_geometry_normal;
  checkOptions_.variant = MX_CHECK_variant_usual;
}

}  // namespace mendrix
