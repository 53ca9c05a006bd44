// A face whose surface is degenerate, and the heal of a face's B-surface in place.

#include <vormel/entity.h>
#include <vormel/geom_defects.h>
#include <vormel/simplification.h>
#include <vormel/surface.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/geomheal/framework/self_heal.h"
#include "core/healutil/faces/face_edge_repair.h"
#include "core/healutil/faces/kernel_face_repair.h"
#include "core/healutil/merging/edge_merge.h"
#include "core/healutil/queries/geom_queries.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/kw/bsurf/kw_bsurf.h"
#include "core/kw/face.h"
#include "core/kw/heal_wrapped_geom.h"
#include "core/simplify/surf_sense.h"
#include "core/util/topology/periodic_box.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/edge/deviation.h"
#include "kernel/edge/type.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/ownership.h"
#include "kernel/scoped_setting.h"
#include "kernel/surf/classes.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/replacement.h"

namespace mendrix {

namespace {

// The gap test in MergeEdgesOfTwoEdgeFace is a strict less-than, so this slack lets a gap equal to
// the tolerance pass. With a tolerance of 1e-5 the limit is 1.001e-5.
constexpr double kEdgeMergeSlack = 1e-8;
constexpr double kUnmeasuredEdgeGap = 1.0;
constexpr int kSurfFaultLimit = 20;
constexpr double kUnmeasuredSliverWidth = 1000.0;
// RepairTolerance() times this is the width below which a face is tried as a sliver: a tolerance
// of 0.01 gives 0.02.
constexpr double kSliverWidthPerTolerance = 2.0;
// A loft of a healed surface that failed to go on is made this much tighter than the tolerance.
constexpr double kTightLoftFactor = 0.2;
// Both option structs in FixDegenerateSurf carry this layout number, for the find call and for the
// fix call.
constexpr int kDegensLayout = 1;

// From this release a surface that is not itself a B-surface takes the B-surface branch of
// FixDegenerateFace when a B-spline basis is found for it.
bool SweptAndSpunCountAsBSurfs(int version) { return IsVersionAtLeast(version, Release(34, 1, 7)); }
bool FixesDegeneraciesAfterHeal(int version) {
  return IsVersionAtLeast(version, Release(32, 0, 0));
}
bool SkipsDegeneracyFixWhenNotG1(int version) {
  return IsVersionAtLeast(version, Release(34, 0, 0));
}
bool HealsBySelfHealers(int version) { return IsVersionAtLeast(version, Release(16, 1, 0)); }
// Lets HealFaceBSurf count a healer that reported failure as a success, if the face nevertheless
// has another surface that passes the check.
bool AcceptsSurfaceReplacedByHealer(int version) {
  return IsVersionAtLeast(version, Release(29, 1, 9));
}
bool ReplacesWithoutContinuityCheck(int version) {
  return IsVersionAtLeast(version, Release(38, 1, 0));
}
bool LoftsTighterWithoutRepairTolerance(int version) {
  return IsVersionAtLeast(version, Release(31, 1, 3));
}

// A failed search counts as no discontinuity here, while BSurfNeedsRepair takes a failed query as
// a reason to repair.
bool HasG1Discontinuities(MX_SURF_t surf) {
  std::vector<double> uBreaks;
  std::vector<double> vBreaks;
  return ToMXApi::Common::FindBSurfG1Discontinuities(surf, uBreaks, vBreaks) == MX_ERROR_none &&
         (!uBreaks.empty() || !vBreaks.empty());
}

}  // namespace

// Tries one repair after another and returns true at the first that works. The order is: merge the
// edges of a two-edge face, heal the B-surface, fix its degeneracies, rebuild it from axis data,
// repair the face by the kernel, and last simplify its geometry. The fault's entity1 is taken as
// the surface, but it may also be a curve, which the end of the method handles.
bool RemoveFaceErrors::FixDegenerateFace() {
  const MX_SURF_t surface = currentFault_.entity1;
  bool bsurface = ToMXApi::Common::AskEntityClass(surface) == MX_CLASS_bsurf;
  // A surface let in here is still not of class bsurf, so HealFaceBSurfByWrapper returns
  // kNothingDone for it. The later steps of the branch are what it gains.
  if (!bsurface && SweptAndSpunCountAsBSurfs(version_)) {
    MX_GEOM_t basis = MX_ENTITY_null;
    bool found = false;
    bsurface = ToMXApi::Surf::FindBSplineBasis(surface, found, basis) == MX_ERROR_none && found;
  }
  // Runs for every surface class and before any surface work, so a face that closes up by merging
  // its two edges never has its surface replaced.
  if (MergeEdgesOfTwoEdgeFace(options_->tolerance)) return true;
  if (bsurface) {
    // The option holds back the heal and the degeneracy fix only; the steps after this block run
    // either way.
    if (!options_->suppress_surf_modification) {
      const int healed = HealFaceBSurf(true, true, false, false);
      if (healed == kSurfaceReplaced) return true;
      // kReplacedNotG1 means that the face already has a healed surface with G1 breaks. From
      // release 34.0.0 the degeneracy fix is then passed over, but the method does not return: the
      // rebuild and the kernel repair still get their turn.
      const bool skipFix = SkipsDegeneracyFixWhenNotG1(version_) && healed == kReplacedNotG1;
      if (FixesDegeneraciesAfterHeal(version_) && !skipFix &&
          FixDegenerateSurf() == kSurfaceReplaced) {
        return true;
      }
    }
    if (RebuildSurfFromAxisData()) return true;
    // Asked before the edge repair below, so the answer describes the surface as the earlier steps
    // left it.
    const bool needs = BSurfNeedsRepair();
    MX_FACE_t face = face_;
    // The edge repair stands first in the condition and so runs even when the surface needs
    // nothing; only the kernel repair depends on both.
    if (RepairFaceEdgesByVersion(face, RepairTolerance()) == MX_ERROR_none && needs) {
      std::vector<int> newFaces;
      const ToMXApi::Face::RepairKinds kinds{
          .discontinuities = options_->remove_discontinuity != 0,
          .selfIntersections = options_->remove_self_intersections != 0};
      if (RepairFaceByKernel(face, kinds, newFaces, trackResults_)) {
        // An empty list is still a success: the face was repaired without being split, and
        // newFacesMade_ keeps its value.
        if (!newFaces.empty()) {
          newFacesMade_ = true;
          newFaces_.insert(newFaces_.end(), newFaces.begin(), newFaces.end());
        }
        // currentFault_ is a copy of the entry in faults_, so from here it names the face while
        // the list still names the surface.
        currentFault_.entity1 = face;
        return true;
      }
    }
  }
  MX_LOGICAL_t isSurf = MX_LOGICAL_false;
  // Reached by surfaces of other classes and by B-surfaces for which all the steps above failed.
  if (MX_ENTITY_is_surf(currentFault_.entity1, &isSurf) == MX_ERROR_none && isSurf) {
    const MX_FACE_simplify_geom_o_t simplify = MX_FACE_simplify_geom_o_defaults;
    const MX_FACE_t faces[] = {face_};
    if (MX_FACE_simplify_geom(1, faces, &simplify, nullptr, nullptr) != MX_ERROR_none) return false;
    MX_SURF_t now = MX_ENTITY_null;
    // The simplify call can succeed without changing anything, so only a different surface on the
    // face counts as a fix.
    return ToMXApi::Face::AskSurf(face_, now) == MX_ERROR_none && now != currentFault_.entity1;
  }
  bool isCurve = false;
  if (ToMXApi::Common::IsCurve(currentFault_.entity1, isCurve) == MX_ERROR_none && isCurve) {
    // A degenerate curve is the edge repairs' to report.
    recordUnfixed_ = false;
  }
  return false;
}

// Closes a face bounded by exactly two edges by merging one edge into the other. It returns false,
// with nothing changed, for any other edge count, for a failed query, when both edges are of the
// type asked for below, or when the edges lie too far apart.
bool RemoveFaceErrors::MergeEdgesOfTwoEdgeFace(double tolerance) {
  std::vector<int> edges;
  if (ToMXApi::Face::AskEdgesVector(face_, edges) != MX_ERROR_none || edges.size() != 2) {
    return false;
  }
  bool firstLaminar = false;
  bool secondLaminar = false;
  if (ToMXApi::Edge::IsType3701(edges[0], firstLaminar) != MX_ERROR_none ||
      ToMXApi::Edge::IsType3701(edges[1], secondLaminar) != MX_ERROR_none ||
      (firstLaminar && secondLaminar)) {
    return false;
  }
  double gap = kUnmeasuredEdgeGap;
  // Written as a negated less-than so that a gap that is not a number is refused too.
  if (ToMXApi::Edge::FindEdgeDeviation(edges[0], edges[1], gap, false, 0.0) != MX_ERROR_none ||
      !(gap < tolerance + kEdgeMergeSlack)) {
    return false;
  }
  std::vector<TrackRecord> tracks;
  std::vector<FaultRecord> faults;
  return MergeEdgesAtVertices(edges[0], edges[1], tolerance, tracks, faults,
                              {.checkFaces = true}) == MX_ERROR_none;
}

// Heals the surface named by the current fault by one of two routes: the self healers, or the
// wrapper. The wrapper is also taken when useSelfHeal is set but the version is older than 16.1.0.
// The thirdFlag argument reaches the wrapper route only.
int RemoveFaceErrors::HealFaceBSurf(bool discontinuity, bool selfIntersection, bool thirdFlag,
                                    bool useSelfHeal) {
  const MX_SURF_t surface = currentFault_.entity1;
  // The options can only switch a requested repair off; they never add one the caller did not ask
  // for.
  discontinuity = discontinuity && options_->remove_discontinuity;
  selfIntersection = selfIntersection && options_->remove_self_intersections;
  if (useSelfHeal && HealsBySelfHealers(version_)) {
    const SelfHealOptions heal{
        .geometry = surface,
        .remove_discontinuity = discontinuity,
        .remove_self_intersections = selfIntersection,
        .fix_degeneracies = true,
        .fix_corrupt_state = true,
        .force_attach = false,
        .kernel_self_int_repair = options_->self_int_repair == MND_BODY_clean_self_int_fix_first,
        .angular_tolerance = options_->angular_tolerance,
        .tolerance = tolerance_,
        .version = version_,
        .use_fault = true,
        .fault = currentFault_};
    const auto healer = SelfHealFactory::Create(&heal);
    if (healer != nullptr && healer->Heal()) return kSurfaceReplaced;
    // Starting from null makes a failed query fall through to the sliver test below.
    MX_SURF_t now = MX_ENTITY_null;
    ToMXApi::Face::AskSurf(face_, now);
    // Once the surface has changed, the check alone decides: any fault gives kNothingDone, and the
    // sliver removal is not tried.
    if (AcceptsSurfaceReplacedByHealer(version_) && now != MX_ENTITY_null && now != surface) {
      int faults = 0;
      return ToMXApi::Geom::Check(now, faults, kSurfFaultLimit) == MX_ERROR_none && faults == 0
                 ? kSurfaceReplaced
                 : kNothingDone;
    }
    const double width = kSliverWidthPerTolerance * RepairTolerance();
    // Removing the face returns the same code as replacing its surface, since callers only need to
    // know that the fault is gone.
    if (IsSliverFace(face_, width) && RemoveSliverFace(face_, width)) return kSurfaceReplaced;
    return kNothingDone;
  }
  return HealFaceBSurfByWrapper(discontinuity, selfIntersection, thirdFlag);
}

// The error code stays in a local, so callers learn only whether the surface went on. sameSense
// must describe the new surface relative to the face, not relative to the old surface.
bool RemoveFaceErrors::ReplaceSurfOfFace(MX_SURF_t surf, bool sameSense) {
  int code = MX_ERROR_none;
  return ReplaceFaceSurf(face_, surf, options_->tolerance, code, sameSense,
                         {.noGroups = !generalTopology_});
}

// Heals a wrapped form of the surface, makes an entity from it and puts that on the face. If the
// result is missing, faulty or refused by the face, a loft is tried instead. kNothingDone covers
// both a surface of another class and one the heal finds valid. Surfaces made on the way that the
// face did not take are passed to DeleteIfUnused before the return.
int RemoveFaceErrors::HealFaceBSurfByWrapper(bool discontinuity, bool selfIntersection,
                                             bool thirdFlag) {
  const MX_SURF_t surface = currentFault_.entity1;
  if (ToMXApi::Common::AskEntityClass(surface) != MX_CLASS_bsurf) return kNothingDone;
  KW_BSurf wrapper(surface);
  const PeriodicUVBox surfBox = SurfUVBoxWithPeriodicity(surface);
  MX_UVBOX_t loftBox{0.0, 0.0, -1.0, -1.0};
  // A failed call may have written part of the box, so the inverted box is set again. The clamping
  // below cannot turn it upright: it only raises the minima from 0 and lowers the maxima from -1.
  if (ToMXApi::Face::FindUVBox(face_, loftBox) != MX_ERROR_none) loftBox = {0.0, 0.0, -1.0, -1.0};
  // The face's box is cut to the surface's own range, so a face box of -0.01 to 1 on a range of 0
  // to 1 becomes 0 to 1. A whole-period direction is left alone because a face there may run
  // across the seam.
  if (surfBox.u.kind != ParamInterval::Kind::kWholePeriod) {
    loftBox.umin = std::max(loftBox.umin, surfBox.u.low);
    loftBox.umax = std::min(loftBox.umax, surfBox.u.high);
  }
  if (surfBox.v.kind != ParamInterval::Kind::kWholePeriod) {
    loftBox.vmin = std::max(loftBox.vmin, surfBox.v.low);
    loftBox.vmax = std::min(loftBox.vmax, surfBox.v.high);
  }
  MX_SURF_t oriented = MX_ENTITY_null;
  bool sameSense = true;
  if (ToMXApi::Face::AskOrientedSurf(face_, oriented, sameSense) != MX_ERROR_none) {
    return kNoMarkOrSurface;
  }
  const int healed = HealWrappedGeom(wrapper, discontinuity, selfIntersection, thirdFlag,
                                     options_->angular_tolerance, options_->tolerance);
  if (healed != MND_ERROR_no_errors) {
    return healed == MND_ERROR_valid_geom ? kNothingDone : kWrapperRepairFailed;
  }
  int result = kStepFailed;
  const MX_SURF_t repaired = wrapper.CreateEntity(nullptr);
  // With no healed entity to work on, the loft is made from the original surface.
  if (repaired == MX_ENTITY_null) {
    MX_SURF_t loft = MX_ENTITY_null;
    bool lofted = false;
    bool loftSense = true;
    if (ToMXApi::Surf::MakeLoftedSurfChecked(surface, loftBox, loft, &loftSense, lofted, true,
                                             options_->tolerance, version_, true, false, false,
                                             {}) == MX_ERROR_none &&
        loft != MX_ENTITY_null) {
      // The two senses combine by equality: if the loft runs against its source and the source
      // against the face, both are false and the loft agrees with the face.
      if (ReplaceSurfOfFace(loft, loftSense == sameSense)) return kSurfaceReplaced;
      ToMXApi::Geom::DeleteIfUnused(loft);
    }
    return result;
  }
  std::vector<FaultRecord> faults;
  ToMXApi::Geom::CheckFaults(repaired, faults, kSurfFaultLimit);
  bool degenerate = false;
  bool selfIntersecting = false;
  MX_VECTOR_t crossing{};
  // Only these two faults steer the choice below; others do not stop the healed surface from being
  // used. With several self-intersections the point of the last one is kept.
  for (const FaultRecord& fault : faults) {
    if (fault.token == MX_FAULT_degenerate) degenerate = true;
    if (fault.token == MX_FAULT_self_intersection) {
      selfIntersecting = true;
      crossing = fault.point;
    }
  }
  if (!degenerate && !selfIntersecting) {
    // The flag lives to the end of this block, so it covers the replacement by the loft as well as
    // this first one.
    const ScopedSessionFlag continuity(SessionFlag::kCheckContinuity, false,
                                       ReplacesWithoutContinuityCheck(version_));
    if (ReplaceSurfOfFace(repaired, sameSense)) {
      return HasG1Discontinuities(repaired) ? kReplacedNotG1 : kSurfaceReplaced;
    }
    // With a tolerance of 0.01 the tighter loft is made to 0.002. It applies only from release
    // 31.1.3 and when no separate repair tolerance is in use.
    const double tolerance =
        !options_->use_repair_tolerance && LoftsTighterWithoutRepairTolerance(version_)
            ? kTightLoftFactor * options_->tolerance
            : options_->tolerance;
    MX_SURF_t loft = MX_ENTITY_null;
    bool lofted = false;
    bool loftSense = true;
    if (ToMXApi::Surf::MakeLoftedSurfChecked(repaired, loftBox, loft, &loftSense, lofted, true,
                                             tolerance, version_, true, false, false,
                                             {}) == MX_ERROR_none &&
        loft != MX_ENTITY_null) {
      if (ReplaceSurfOfFace(loft, loftSense == sameSense)) {
        result = kSurfaceReplaced;
      } else {
        ToMXApi::Geom::DeleteIfUnused(loft);
      }
    }
    ToMXApi::Geom::DeleteIfUnused(repaired);
    return result;
  }
  // A self-intersecting result is lofted itself, while one that is only degenerate is dropped as a
  // source in favour of the original surface.
  const MX_SURF_t source = selfIntersecting ? repaired : surface;
  MX_UV_t hint{};
  // The hint is the crossing point in the parameters of the healed surface, which is the loft's
  // source whenever the hint is used. If the point cannot be located, the loft runs without it.
  const bool useHint = selfIntersecting && ToMXApi::Surf::ParameteriseVectorUnchecked(
                                               repaired, crossing, hint) == MX_ERROR_none;
  MX_SURF_t loft = MX_ENTITY_null;
  bool lofted = false;
  bool loftSense = true;
  if (ToMXApi::Surf::MakeLoftedSurfChecked(source, loftBox, loft, &loftSense, lofted, true,
                                           options_->tolerance, version_, true, false, useHint,
                                           hint) == MX_ERROR_none &&
      loft != MX_ENTITY_null) {
    if (ReplaceSurfOfFace(loft, loftSense == sameSense)) {
      ToMXApi::Geom::DeleteIfUnused(repaired);
      return kSurfaceReplaced;
    }
    ToMXApi::Geom::DeleteIfUnused(loft);
  }
  // Tried only when the checked call did not report a loft; one that was made but refused by the
  // face ends with kStepFailed.
  if (!lofted) {
    MX_SURF_t plain = MX_ENTITY_null;
    if (ToMXApi::Surf::MakeLoftedSurf(repaired, plain, tolerance_, version_) == MX_ERROR_none &&
        plain != MX_ENTITY_null) {
      // The plain loft says nothing of its sense: compare it with the healed surface's.
      const MX_UV_t middle{0.5 * (loftBox.umin + loftBox.umax),
                           0.5 * (loftBox.vmin + loftBox.vmax)};
      bool plainSense = true;
      // If the senses cannot be compared, the plain loft is taken to run the same way as the
      // healed surface.
      if (!CompareSurfSense(plain, repaired, middle, plainSense)) plainSense = true;
      if (ReplaceSurfOfFace(plain, plainSense == sameSense)) {
        result = kSurfaceReplaced;
      } else {
        ToMXApi::Geom::DeleteIfUnused(plain);
      }
    }
  }
  ToMXApi::Geom::DeleteIfUnused(repaired);
  return result;
}

// Lets the kernel find and fix the degeneracies of the fault's surface, under a mark so that a
// failed attempt leaves the model as it was. Without a mark nothing is started, as there would be
// no way back.
int RemoveFaceErrors::FixDegenerateSurf() {
  ScopedMark mark;
  if (!mark.Exists()) return kNoMarkOrSurface;
  const MX_SURF_t surface = currentFault_.entity1;
  const MX_SURF_find_degens_o_t findOptions{.o_t_version = kDegensLayout};
  MX_SURF_degens_t degens{};
  if (MX_SURF_find_degens(surface, &findOptions, &degens) != MX_ERROR_none) return kStepFailed;
  const MX_SURF_fix_degens_o_t fixOptions{.o_t_version = kDegensLayout,
                                          .tolerance = options_->tolerance};
  MX_SURF_fixed_t fixed{};
  int result = kStepFailed;
  if (MX_SURF_fix_degens(surface, &degens, &fixOptions, &fixed) != MX_ERROR_none) {
    mark.RollBack();
  } else if (fixed.status == MX_FIX_status_surf_failed) {
    mark.RollBack();
    // The kernel ran but could not fix the surface, which is told apart from a call that failed
    // outright.
    result = kDegeneracyKept;
  } else {
    bool sameSense = true;
    ToMXApi::Face::AskOrientation(face_, sameSense);
    if (fixed.surf != MX_ENTITY_null && ReplaceSurfOfFace(fixed.surf, sameSense)) {
      result = kSurfaceReplaced;
    } else {
      // Also undoes the fixed surface the kernel made, so nothing unattached stays behind.
      mark.RollBack();
    }
  }
  // The list found above is released on each path that follows a successful find, whatever the fix
  // gave.
  MX_SURF_degens_f(&degens);
  return result;
}

// Leans towards repair: a failed query, or a surface that is no longer a B-surface, answers true.
// False needs a B-surface without G1 breaks, with no direction that is joined but not periodic,
// and with a fault count of zero.
bool RemoveFaceErrors::BSurfNeedsRepair() {
  MX_SURF_t surf = MX_ENTITY_null;
  if (ToMXApi::Face::AskSurf(face_, surf) != MX_ERROR_none ||
      ToMXApi::Common::AskEntityClass(surf) != MX_CLASS_bsurf) {
    return true;
  }
  bool notG1 = false;
  if (ToMXApi::Common::HasBSurfG1Discontinuity(surf, notG1) != MX_ERROR_none || notG1) return true;
  MX_PARAM_RANGE_t params[2]{};
  if (MX_SURF_ask_params(surf, params) != MX_ERROR_none) return true;
  for (const MX_PARAM_RANGE_t& param : params) {
    // Joined at its ends, yet not periodic.
    if (param.low_bound == MX_BOUND_joined && param.periodicity == MX_PERIODICITY_none) {
      return true;
    }
  }
  return CountGeomFaults(surf) != 0;
}

// Only the verdict is passed on; the measured width is dropped.
bool RemoveFaceErrors::IsSliverFace(int face, double width) {
  double measured = kUnmeasuredSliverWidth;
  return KW_Face(face).IsSliverMeasured(width, measured);
}

}  // namespace mendrix
