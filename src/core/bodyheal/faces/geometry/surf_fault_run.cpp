// The remover's run over the faults of its face's surface, the noted faults, the order in which
// the boundary faults reach the hub, and a face moved onto the surface that most of its fins use.

#include <algorithm>
#include <vector>

#include "api/version.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/bodyheal/faces/geometry/repair_support.h"
#include "core/inspect/unfixed_faults.h"
#include "core/util/topology/fault_comparison.h"
#include "kernel/common/entity.h"
#include "kernel/common/spcurve.h"
#include "kernel/edge/fins.h"
#include "kernel/face/queries.h"
#include "kernel/fin/geometry.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/range.h"

namespace mendrix {

namespace {

// Upper limit handed to the check, so one run works through a bounded list; faults beyond it have
// to wait for another check.
constexpr int kSurfFaultLimit = 20;

// The weights of the faults that are sorted among themselves.
constexpr int kInconsistentLoopsWeight = 500;
// Only the order of the three weights matters. Inconsistent loops come before crossing boundaries,
// and both before the rest.
constexpr int kBoundaryCrossesWeight = 450;
constexpr int kOtherFaultWeight = 100;

// A coincident surface is adopted when at most this share of the face's fins, or more than the
// second share of more than this many fins, lie on it.
constexpr double kFewFinsShare = 0.25;
constexpr double kMostFinsShare = 0.75;
constexpr int kFinsForMost = 3;

bool TightensAfterEachFix(int version) { return IsVersionAtLeast(version, Release(34, 0, 0)); }
// Together with the previous test this gives three behaviours: before 34.0.0 a run does not
// tighten precisions, from there up to 36.0.2 it does so after each fix, and from 36.0.2 once at
// the end if anything was fixed.
bool TightensOnceAfterRun(int version) { return IsVersionAtLeast(version, Release(36, 0, 2)); }

int FaultWeight(const FaultRecord& fault) {
  switch (fault.token) {
    case MX_FAULT_inconsistent_loops: return kInconsistentLoopsWeight;
    case MX_FAULT_boundary_crosses: return kBoundaryCrossesWeight;
    default: return kOtherFaultWeight;
  }
}

bool IsPrioritised(const FaultRecord& fault) {
  return fault.token == MX_FAULT_inconsistent_loops || fault.token == MX_FAULT_boundary_crosses;
}

}  // namespace

// A strict comparison, as sorting requires: two faults of equal weight are not greater than one
// another, which lets a stable sort keep their order.
bool FaultPriorityGreater(const FaultRecord& first, const FaultRecord& second) {
  return FaultWeight(first) > FaultWeight(second);
}

// Collects the faults of the face's surface and sends those not yet noted through FixFaceFaults.
// What stays unfixed is noted, so a later run does not spend time on it again.
void RemoveFaceErrors::RunOnSurfFaults() {
  MX_SURF_t surf = MX_ENTITY_null;
  faults_.clear();
  if (ToMXApi::Face::AskSurf(face_, surf) != MX_ERROR_none ||
      ToMXApi::Geom::CheckFaults(surf, faults_, kSurfFaultLimit) != MX_ERROR_none) {
    // A check that fails may have filled part of the list, so it is emptied again and the loop has
    // nothing to do.
    faults_.clear();
  }
  // Taken before the loop, so it also counts faults that are then skipped because they were noted
  // earlier.
  roundFaultCount_ = static_cast<int>(faults_.size());
  const bool once = TightensOnceAfterRun(version_);
  bool anyFixed = false;
  for (std::size_t index = 0; index < faults_.size(); ++index) {
    // Set anew for each fault, because a repair can clear it, as RepairSurfFault does for a fault
    // that is not on a surface. Without this, one such fault would silence the recording of those
    // after it.
    recordUnfixed_ = true;
    // The repair works on a copy and may change it, for example when the fault is made to name the
    // face's current surface. The fault noted below is the copy as the repair left it, while the
    // list keeps the original.
    currentFault_ = faults_[index];
    if (HasNotedFault(currentFault_)) continue;
    const bool fixed = FixFaceFaults();
    if (!fixed && recordUnfixed_) {
      NoteFault(currentFault_);
      if (options_->clean_report != MND_clean_report_no) {
        AddUnfixedFault({.flag = true, .fault = currentFault_, .data = face_});
      }
    }
    anyFixed = anyFixed || fixed;
    if (!once && fixed && TightensAfterEachFix(version_)) TightenPrecisions();
  }
  if (once && anyFixed) TightenPrecisions();
  // The whole list is handed on, fixed and skipped faults included.
  previousFaults_.insert(previousFaults_.end(), faults_.begin(), faults_.end());
  faults_.clear();
}

// The bucket only narrows the search. Different faults can share one, so a match counts only when
// the full records compare equal.
bool RemoveFaceErrors::HasNotedFault(const FaultRecord& fault) {
  const auto bucket = notedBuckets_.find(FaultBucketOf(fault));
  if (bucket == notedBuckets_.end()) return false;
  return std::ranges::any_of(bucket->second, [&](std::size_t position) {
    return FaultRecordsEqual(notedFaults_[position], fault);
  });
}

void RemoveFaceErrors::NoteFault(const FaultRecord& fault) {
  // The size before the append is the index the fault is about to get. Swapping the two statements
  // would store an index one too high.
  notedBuckets_[FaultBucketOf(fault)].push_back(notedFaults_.size());
  notedFaults_.push_back(fault);
}

// Sorts the prioritised faults among the slots they already occupy and leaves the others where
// they are. A list of other, crossing, other, inconsistent has slots 1 and 3 chosen and becomes
// other, inconsistent, other, crossing.
bool RemoveFaceErrors::OrderPrioritisedFaults(std::vector<FaultRecord>& faults) {
  std::vector<std::size_t> positions;
  std::vector<FaultRecord> chosen;
  for (std::size_t i = 0; i < faults.size(); ++i) {
    if (!IsPrioritised(faults[i])) continue;
    positions.push_back(i);
    chosen.push_back(faults[i]);
  }
  if (chosen.size() < 2) return true;
  std::ranges::stable_sort(chosen, FaultPriorityGreater);
  for (std::size_t k = 0; k < positions.size(); ++k) faults[positions[k]] = chosen[k];
  return true;
}

bool RemoveFaceErrors::AdoptSurfOfMostFins(int face, int edge) {
  std::vector<int> fins;
  MX_SURF_t surf = MX_ENTITY_null;
  bool orientation = true;
  if (ToMXApi::Edge::AskFinsOnFaceVector(edge, face, fins) != MX_ERROR_none ||
      ToMXApi::Face::AskOrientedSurf(face, surf, orientation) != MX_ERROR_none ||
      surf == MX_ENTITY_null) {
    return false;
  }
  int withCurves = 0;
  if (CountFinsOnSurf(fins, surf, withCurves) == withCurves) return false;
  int total = 0;
  const int onOwn = CountFaceFinsOnSurf(face, surf, total);
  // At least two of the face's fins must lie off its own surface. With 8 fins, 6 on the surface go
  // on, while 7 end the attempt.
  if (!(onOwn < total - 1)) return false;

  // The present surface starts as the best with its own count, so another must carry strictly more
  // fins to win; on a tie the earlier candidate stays.
  MX_SURF_t best = surf;
  int bestCount = onOwn;
  for (const MX_FIN_t fin : fins) {
    MX_CURVE_t curve = MX_ENTITY_null;
    bool sense = true;
    MX_SURF_t other = MX_ENTITY_null;
    bool coincident = false;
    // A candidate must be the surface of one of this edge's SP-curves and coincide with the face's
    // surface. Moving the face onto it then leaves its shape alone.
    if (ToMXApi::Fin::AskOrientedCurve(fin, curve, sense) != MX_ERROR_none ||
        curve == MX_ENTITY_null || ToMXApi::Common::AskEntityClass(curve) != MX_CLASS_spcurve ||
        ToMXApi::Common::AskSPCurveSurf(curve, other) != MX_ERROR_none || other == surf ||
        ToMXApi::Geom::IsCoincident(other, surf, coincident) != MX_ERROR_none || !coincident) {
      continue;
    }
    int ignored = 0;
    const int count = CountFaceFinsOnSurf(face, other, ignored);
    if (count > bestCount) {
      best = other;
      bestCount = count;
    }
  }
  // With 8 fins in all, a candidate carrying 1 passes the first test, as 1 is below 2, and one
  // carrying 7 passes the second, as 7 is above 6; one carrying 4 passes neither. With 3 fins or
  // fewer the second test does not apply.
  if (best != surf && (bestCount < kFewFinsShare * total ||
                       (total > kFinsForMost && bestCount > kMostFinsShare * total))) {
    int code = MX_ERROR_none;
    FaceSurfReplacement how = RemoverSurfReplacement(*options_, !generalTopology_, false);
    ReplaceFaceSurf(face, best, options_->tolerance, code, orientation, how);
  }
  return false;
}

}  // namespace mendrix
