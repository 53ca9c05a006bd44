/*
 * Collects the faults of one face, has each repaired in turn and notes those that stay. One run
 * makes two passes with different checks switched on; another repeats check and repair for a
 * limited number of rounds, switching checks off as it learns which faults come back. Both work
 * through the shared list faults_, which the collecting step appends to and which must therefore
 * be emptied after each round. The edge pass keeps its results in a map that the caller owns, so
 * that an edge shared by several faces is repaired once.
 */
#include "core/bodyheal/faces/face_fault_remover.h"

#include <algorithm>

#include "api/kernel_option_defaults.h"
#include "api/version.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/healutil/precision/precision_tightening.h"
#include "core/inspect/tracked_entity_sets.h"
#include "kernel/face/checks.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/values/vector.h"

namespace mendrix {

namespace {

// The fault limit of a face check: twice the edges, at least this many.
constexpr int kMinFaceCheckFaults = 5;
constexpr int kFaultsPerEdge = 2;
// When the edges cannot be counted.
constexpr int kUncountedFaceCheckFaults = 1000;
// RunNearFaultPoint stops after this many rounds even if faults are still being found.
constexpr int kNearFaultRounds = 5;
// Edge runs that an edge pass makes room for, per edge.
constexpr int kEdgeFaultListsPerEdge = 5;

// The precisions of a face are tightened after a repair to this many times what its geometry
// needs, but not below the least precision.
constexpr PrecisionTightening kTightenAfterRepair{.factor = 3.0, .leastPrecision = 1e-6};

// Faults that a round collects again and again are compared by their point only for these.
bool ComparedByPoint(MX_FAULT_t token) {
  return token == MX_FAULT_boundary_crosses || token == MX_FAULT_self_intersection ||
         token == MX_FAULT_degenerate || token == MX_FAULT_missing_vertex;
}

// The second test relies on the kernel numbering these faults in one unbroken range.
bool IsClosureOrParameterisation(MX_FAULT_t token) {
  return token == MX_FAULT_not_g1 ||
         (token >= MX_FAULT_bad_closure && token <= MX_FAULT_bad_parameterisation_2);
}

// Sorting the faults by priority came in with this release.
bool SortsFaults(int version) { return IsVersionAtLeast(version, Release(15, 0, 0)); }
// From this release the precisions are tightened once after all faults of a round.
bool TightensOncePerRound(int version) { return IsVersionAtLeast(version, Release(36, 0, 2)); }
// Before this release such faces go through the ordinary face check with checkOptions_.
bool MeshFacesCheckedByVersion(int version) { return IsVersionAtLeast(version, Release(34, 1, 0)); }

}  // namespace

// trackedSets_ and version_ are set in the initialiser list because Init already reads
// trackedSets_. tolerance_ has to wait until after Init, as RepairTolerance() reads options_. The
// options are kept by pointer and must outlive this object.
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
  maxNearFaultRounds_ = kNearFaultRounds;
  FillCheckOptions();
  // Without tracked sets the flag is false, and ReplaceSurfOfFace then asks for noGroups.
  generalTopology_ = trackedSets_ != nullptr && trackedSets_->HashContains(face_);
}

double RemoveFaceErrors::RepairTolerance() const {
  return options_->use_repair_tolerance ? options_->repair_tolerance : options_->tolerance;
}

void RemoveFaceErrors::FillCheckOptions() {
  // Every check on, thorough geometry, with the behaviour in effect.
  checkOptions_ = ToMXApi::Face::DefaultCheckOptions();
  int edges = 0;
  // A face with 6 edges may report 12 faults, and one with 2 edges still gets 5 rather than 4.
  checkOptions_.max_faults = ToMXApi::Face::CountEdges(face_, edges) == MX_ERROR_none
                                 ? std::max(kFaultsPerEdge * edges, kMinFaceCheckFaults)
                                 : kUncountedFaceCheckFaults;
  checkOptions_.geometry = MX_CHECK_geometry_normal;
  checkOptions_.variant = MX_CHECK_variant_usual;
}

// The defaults are filled in first, so the second pass does not inherit the boundary and loop
// checks that the first one turned off. Pass 0 looks at geometry, pass 1 at continuity and fit.
void RemoveFaceErrors::SetCheckOptionsForPass(int pass) {
  KernelOptionDefaults::FillFaceCheckOptions(checkOptions_);
  if (pass == 0) {
    checkOptions_.geometry = MX_CHECK_geometry_normal;
    checkOptions_.continuity = MX_CHECK_continuity_off;
    checkOptions_.fit = MX_CHECK_fit_off;
    checkOptions_.extra = MX_CHECK_extra_off;
    checkOptions_.boundary = MX_CHECK_boundary_off;
    checkOptions_.loops = MX_CHECK_loops_off;
  } else if (pass == 1) {
    checkOptions_.geometry = MX_CHECK_geometry_off;
    checkOptions_.continuity = MX_CHECK_continuity_on;
    checkOptions_.fit = MX_CHECK_fit_all;
    checkOptions_.extra = MX_CHECK_extra_off;
  }
}

// Appends to faults_, so the callers clear it between rounds.
void RemoveFaceErrors::CollectFaceFaults(bool sort) {
  bool isMesh = false;
  if (ToMXApi::Face::HasSurfClass100001(face_, isMesh) != MX_ERROR_none) isMesh = false;
  int code = MX_ERROR_none;
  if (isMesh && MeshFacesCheckedByVersion(version_)) {
    std::vector<FaultRecord> found;
    code = ToMXApi::Face::CheckFaultsByVersion2(face_, found);
    faults_.insert(faults_.end(), found.begin(), found.end());
  } else {
    code = ToMXApi::Face::CheckFaults(face_, checkOptions_, faults_, Existing::kKeep);
  }
  // A failed check also drops what it had gathered so far, and the callers then go on as if
  // nothing had been found.
  if (code != MX_ERROR_none) {
    faults_.clear();
  } else if (sort && faults_.size() >= 2) {
    OrderPrioritisedFaults(faults_);
  }
}

void RemoveFaceErrors::TightenPrecisions() {
  TightenFacePrecisions(face_, version_, kTightenAfterRepair);
}

// Repairs the faults gathered in faults_ and tells whether any was fixed. Run has the record flag
// reset for each fault and skips faults already noted; RunNearFaultPoint does neither.
bool RemoveFaceErrors::WorkRound(bool setRecordFlagEachFault, int tightenEachFrom) {
  roundFaultCount_ = static_cast<int>(faults_.size());
  const bool late = TightensOncePerRound(version_);
  bool anyFixed = false;
  // The count is taken once at the start, so faults that a repair appends wait for a later round.
  // The second test guards against a repair that shortens the list.
  for (int index = 0; index < roundFaultCount_ && index < static_cast<int>(faults_.size());
       ++index) {
    // A repair may clear this flag to keep its fault from being noted, as FixDegenerateFace does
    // for curves, and that must not carry over to the next fault.
    if (setRecordFlagEachFault) recordUnfixed_ = true;
    currentFault_ = faults_[index];
    if (setRecordFlagEachFault && HasNotedFault(currentFault_)) continue;
    const bool fixed = FixFaceFaults();
    if (!fixed && recordUnfixed_) NoteFault(currentFault_);
    anyFixed = anyFixed || fixed;
    // With a limit of 34.0.0, release 35 tightens after each fix and release 33 not at all. From
    // 36.0.2 the single call after the loop takes over.
    if (!late && fixed && version_ >= tightenEachFrom) TightenPrecisions();
  }
  if (late && anyFixed) TightenPrecisions();
  return anyFixed;
}

void RemoveFaceErrors::Run() {
  const bool sort = SortsFaults(version_);
  FillCheckOptions();
  for (int pass = 0; pass < 2; ++pass) {
    SetCheckOptionsForPass(pass);
    CollectFaceFaults(sort);
    // The second pass only repairs closure and parameterisation faults.
    if (pass == 1 && !faults_.empty() && !IsClosureOrParameterisation(faults_.front().token)) {
      faults_.clear();
      return;
    }
    if (faults_.empty()) continue;
    WorkRound(true, Release(34, 0, 0));
    previousFaults_ = std::move(faults_);
    // A moved-from vector has no guaranteed content, and the next collection would append to
    // whatever is left.
    faults_.clear();
  }
}

// The entities must match in the same order. For faults compared by point the tolerance is
// inclusive: at 0.01, points 0.008 apart are one fault and points 0.02 apart are two.
bool RemoveFaceErrors::IsRepeatedFault(const FaultRecord& fault, const FaultRecord& earlier) const {
  if (fault.token != earlier.token || fault.entity1 != earlier.entity1 ||
      fault.entity2 != earlier.entity2) {
    return false;
  }
  return !ComparedByPoint(fault.token) ||
         Distance(fault.point, earlier.point) <= options_->tolerance;
}

void RemoveFaceErrors::RunNearFaultPoint() {
  const bool sort = SortsFaults(version_);
  // edgesClean_ turns false when a recorded edge fault is missing geometry; the face is then left
  // alone.
  if (!edgesClean_) return;
  KernelOptionDefaults::FillFaceCheckOptions(checkOptions_);
  checkOptions_.geometry = MX_CHECK_geometry_off;
  checkOptions_.continuity = MX_CHECK_continuity_off;
  checkOptions_.fit = MX_CHECK_fit_faces;
  if (maxNearFaultRounds_ < 1) return;
  for (int round = 0; round < maxNearFaultRounds_; ++round) {
    if (stop_) return;
    CollectFaceFaults(sort);
    if (faults_.empty()) return;
    // Kept aside because the repairs in WorkRound may change faults_ before AdjustNearFaultCheck
    // needs the token.
    const MX_FAULT_t first = faults_.front().token;
    // The first round never compares, since previousFaults_ may still hold what Run left there.
    if (round >= 1 && !previousFaults_.empty() &&
        IsRepeatedFault(faults_.front(), previousFaults_.front())) {
      // The fault came back after a repair, so it is noted as unfixed and the checks tied to its
      // kind are switched off, letting the next round reach other faults. A kind with no such
      // check to drop ends the work for good through stop_.
      NoteFault(faults_.front());
      if (IsClosureOrParameterisation(first)) {
        checkOptions_.continuity = MX_CHECK_continuity_off;
        checkOptions_.geometry = MX_CHECK_geometry_off;
      } else if (first == MX_FAULT_self_intersection || first == MX_FAULT_degenerate ||
                 first == MX_FAULT_corrupt) {
        checkOptions_.geometry = MX_CHECK_geometry_off;
      } else {
        stop_ = true;
        return;
      }
      faults_.clear();
      continue;
    }
    WorkRound(false, Release(36, 0, 0));
    AdjustNearFaultCheck(first);
    previousFaults_ = std::move(faults_);
    faults_.clear();
  }
}

// Narrows the next round's check according to the fault just worked on.
void RemoveFaceErrors::AdjustNearFaultCheck(MX_FAULT_t firstToken) {
  switch (firstToken) {
    case MX_FAULT_boundary_crosses:
      checkOptions_.fit = MX_CHECK_fit_off;
      checkOptions_.continuity = MX_CHECK_continuity_off;
      checkOptions_.geometry = MX_CHECK_geometry_off;
      return;
    case MX_FAULT_self_intersection:
    case MX_FAULT_degenerate:
    // Nothing is switched off, so the next round checks for the same fault again and can recognise
    // it as repeated.
    case MX_FAULT_corrupt: return;
    case MX_FAULT_inconsistent_loops:
      checkOptions_.fit = MX_CHECK_fit_off;
      checkOptions_.boundary = MX_CHECK_boundary_off;
      checkOptions_.continuity = MX_CHECK_continuity_off;
      checkOptions_.geometry = MX_CHECK_geometry_off;
      return;
    default:
      // These kinds form a range and cannot be listed as cases. Unlike the other faults that end
      // up here, they leave the continuity check as it is, so that the repair can be confirmed.
      if (IsClosureOrParameterisation(firstToken)) {
        checkOptions_.geometry = MX_CHECK_geometry_off;
        return;
      }
      checkOptions_.continuity = MX_CHECK_continuity_off;
      checkOptions_.geometry = MX_CHECK_geometry_off;
  }
}

// Reuses the result of an edge that another face has already been through, and returns false if
// there is none.
bool RemoveFaceErrors::TakeRecordedEdgeFaults(int edge, EdgeFaultMap& edgeFaults) {
  const auto recorded = edgeFaults.find(edge);
  if (recorded == edgeFaults.end()) return false;
  // The signs are changed in a copy, so the map keeps the positive entity for the next face that
  // shares the edge.
  std::vector<FaultRecord> copy = recorded->second;
  for (FaultRecord& fault : copy) {
    // A negated entity tells the creator that another face's edge run found the fault.
    fault.entity1 = -fault.entity1;
    if (fault.token == MX_FAULT_missing_geometry) {
      edgesClean_ = false;
      secondEdgesClean_ = false;
    }
  }
  edgeFaultLists_.push_back(std::move(copy));
  return true;
}

// Fills edgeFaultLists_ with one list per edge handled, either reused or from a new run. If the
// edges cannot be asked for, the loop has nothing to do.
void RemoveFaceErrors::RemoveEdgeErrorsOfFace(EdgeFaultMap& edgeFaults) {
  std::vector<int> edges;
  ToMXApi::Face::AskEdgesVector(face_, edges);
  edgeFaultLists_.clear();
  edgeFaultLists_.reserve(kEdgeFaultListsPerEdge * edges.size());
  for (const MX_EDGE_t edge : edges) {
    if (TakeRecordedEdgeFaults(edge, edgeFaults)) continue;
    // Tracked edges are neither repaired nor given a list, unless an earlier result for them is
    // already in the map.
    if (trackedSets_ != nullptr && trackedSets_->Edges().contains(edge)) continue;
    RemoveEdgeErrors remover(edge, options_, version_, trackResults_, trackedSets_);
    remover.Run();
    // Empty results are recorded too, so an edge without remaining faults is not run again for its
    // other face.
    edgeFaults.try_emplace(edge, remover.leftFaults);
    edgeFaultLists_.push_back(remover.leftFaults);
  }
}

}  // namespace mendrix
