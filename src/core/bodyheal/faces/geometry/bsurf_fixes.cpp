// A face's B-surface that is not G1, badly closed or badly parameterised: refitted over the face,
// healed in place, or the face repaired by the kernel.

#include <algorithm>
#include <vector>

#include <vormel/check.h>

#include "api/scoped_mark.h"
#include "api/versioned_setting.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/bodyheal/faces/geometry/repair_support.h"
#include "core/healutil/faces/face_edge_repair.h"
#include "core/healutil/faces/kernel_face_repair.h"
#include "core/inspect/fault_report.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/face/boundary_data.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/surf/parameterisation.h"

namespace mendrix {

namespace {

// A discontinuity this close to the face's box lies on its boundary.
constexpr double kBoxSlack = 1e-11;

// Only these releases refitted a B-surface without discontinuities before anything else.
const VersionedFlag kRefitsG1FaultFirst(false, {{true, Release(13, 0, 0)},
                                                {true, Release(13, 1, 0)},
                                                {false, Release(14, 0, 0)}});

bool OneAttemptAtRefit(int version) { return IsVersionAtLeast(version, Release(34, 1, 0)); }
bool RebuildsSpunSurfs(int version) { return IsVersionAtLeast(version, Release(36, 0, 6)); }

bool Inside(double value, double low, double high) {
  return value > low + kBoxSlack && value < high - kBoxSlack;
}

// Whether a G1 discontinuity of the surface runs through the inside of the face's box; true when
// that cannot be told.
bool DiscontinuityInsideFace(MX_SURF_t surf, MX_FACE_t face) {
  std::vector<double> uBreaks;
  std::vector<double> vBreaks;
  MX_UVBOX_t box{};
  if (ToMXApi::Common::FindBSurfG1Discontinuities(surf, uBreaks, vBreaks) != MX_ERROR_none ||
      ToMXApi::Face::FindUVBox(face, box) != MX_ERROR_none) {
    return true;
  }
  return std::ranges::any_of(uBreaks, [&](double u) { return Inside(u, box.umin, box.umax); }) ||
         std::ranges::any_of(vBreaks, [&](double v) { return Inside(v, box.vmin, box.vmax); });
}

// Whether the surface's ends are joined in a direction that its parameterisation does not call
// periodic, or the other way round.
bool PeriodicityMismatch(MX_SURF_t surf) {
  bool uJoined = false;
  bool vJoined = false;
  bool uPeriodic = false;
  bool vPeriodic = false;
  return ToMXApi::Surf::IsUnboundedUV(surf, uJoined, vJoined) == MX_ERROR_none &&
         ToMXApi::Surf::AskPeriodicity(surf, uPeriodic, vPeriodic) == MX_ERROR_none &&
         (uJoined != uPeriodic || vJoined != vPeriodic);
}

}  // namespace

bool RemoveFaceErrors::FixBSurfG1Fault() {
  if (!kRefitsG1FaultFirst.Select(version_).value) return FixPeriodicBSurf();
  const MX_ENTITY_t faulty = currentFault_.entity1;
  MX_SURF_t surf = MX_ENTITY_null;
  bool hasBreak = true;
  if (ToMXApi::Common::AskEntityClass(faulty) == MX_CLASS_face &&
      ToMXApi::Face::AskSurf(faulty, surf) == MX_ERROR_none &&
      ToMXApi::Common::AskEntityClass(surf) == MX_CLASS_bsurf &&
      ToMXApi::Common::HasBSurfG1Discontinuity(surf, hasBreak) == MX_ERROR_none && !hasBreak &&
      ReparamFaceSurf()) {
    return true;
  }
  return FixPeriodicBSurf();
}

bool RemoveFaceErrors::ReparamFaceSurf() {
  if (options_->suppress_surf_modification) return false;
  const MX_FACE_t face = currentFault_.entity1;
  const bool report = options_->clean_report != MND_clean_report_no;
  if (report) CollectEntityForReport(face);
  if (ToMXApi::Common::AskEntityClass(face) != MX_CLASS_face) return false;
  bool orientation = true;
  if (ToMXApi::Face::AskOrientation(face, orientation) != MX_ERROR_none) orientation = true;
  MX_BSURF_t fitted = MX_ENTITY_null;
  if (ToMXApi::Face::CreateFittedBSurf(face, options_->tolerance, options_->angular_tolerance,
                                       fitted) != MX_ERROR_none ||
      fitted == MX_ENTITY_null) {
    return false;
  }
  FaceSurfReplacement how = RemoverSurfReplacement(*options_, !generalTopology_, true);
  how.noSecondAttempt = OneAttemptAtRefit(version_);
  int code = MX_ERROR_none;
  const bool replaced = ReplaceFaceSurf(face, fitted, options_->tolerance, code, orientation, how);
  if (replaced && report) DropFaultsOfCollectedEntities();
  return replaced;
}

bool RemoveFaceErrors::FixPeriodicBSurf() {
  const MX_ENTITY_t faulty = currentFault_.entity1;
  const MX_CLASS_t faultyClass = ToMXApi::Common::AskEntityClass(faulty);
  if (faultyClass == MX_CLASS_edge) {
    // Reported on an edge, the bad closure is not this remover's: its later checks leave
    // continuity out, and the fault is not recorded.
    checkOptions_.continuity = MX_CHECK_continuity_off;
    recordUnfixed_ = false;
    return false;
  }
  if (faultyClass != MX_CLASS_face) return false;

  if (!options_->suppress_surf_modification) {
    MX_SURF_t surf = MX_ENTITY_null;
    ToMXApi::Face::AskSurf(faulty, surf);
    const MX_CLASS_t surfClass = ToMXApi::Common::AskEntityClass(surf);
    if (surfClass == MX_CLASS_bsurf) {
      const bool interior = DiscontinuityInsideFace(surf, faulty);
      const bool mismatch = PeriodicityMismatch(surf);
      currentFault_.entity1 = surf;
      if (HealFaceBSurf(interior, true, mismatch, false) == kSurfaceReplaced) return true;
    } else if (surfClass == MX_CLASS_spun && RebuildsSpunSurfs(version_)) {
      ScopedMark mark;
      MX_SURF_t respun = MX_ENTITY_null;
      int code = MX_ERROR_none;
      if (!HealSpunProfile(surf, respun) || respun == MX_ENTITY_null ||
          !ReplaceFaceSurf(face_, respun, options_->tolerance, code, FaceAgreesWithSurf(face_),
                           RemoverSurfReplacement(*options_, !generalTopology_, true))) {
        mark.RollBack();
      }
    }
  }

  const bool needsRepair = BSurfNeedsRepair();
  currentFault_.entity1 = face_;
  MX_FACE_t face = face_;
  if (RepairFaceEdgesByVersion(face, RepairTolerance()) != MX_ERROR_none || !needsRepair) {
    return false;
  }
  std::vector<int> newFaces;
  const ToMXApi::Face::RepairKinds kinds{
      .discontinuities = options_->remove_discontinuity != 0,
      .selfIntersections = options_->remove_self_intersections != 0};
  if (!RepairFaceByKernel(face_, kinds, newFaces, trackResults_)) return false;
  if (!newFaces.empty()) {
    newFacesMade_ = true;
    newFaces_.insert(newFaces_.end(), newFaces.begin(), newFaces.end());
  }
  return true;
}

}  // namespace mendrix
