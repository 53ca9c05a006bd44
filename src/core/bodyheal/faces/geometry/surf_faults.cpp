// A face whose surface intersects itself: cheap conversions first, then repairs of its edges and
// of the face by the kernel, the kernel's simplification, and last the kernel's fix of the
// self-intersections or a refit of the face.

#include <algorithm>
#include <limits>
#include <vector>

#include <vormel/check.h>
#include <vormel/entity.h>
#include <vormel/geom_defects.h>
#include <vormel/simplification.h>

#include "api/trace.h"
#include "api/version.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/bodyheal/faces/geometry/repair_support.h"
#include "core/fit/surface_refit.h"
#include "core/healutil/faces/face_edge_repair.h"
#include "core/healutil/faces/kernel_face_repair.h"
#include "core/healutil/queries/geom_queries.h"
#include "core/healutil/replacement/session_check_guard.h"
#include "core/inspect/unfixed_faults.h"
#include "core/simplify/recognisers/analytic_tests.h"
#include "core/simplify/surf_sense.h"
#include "kernel/common/entity.h"
#include "kernel/face/checks.h"
#include "kernel/face/facets.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/bsurf_creation.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/faces.h"

namespace mendrix {

namespace {

// A B-surface of higher degree is converted within this many tolerances.
constexpr double kFormToleranceFactor = 10.0;
// Shares of the tolerance for the kernel's first fix, the refit, and the constrained fit.
constexpr double kFirstFixShare = 0.1;
constexpr double kRefitShare = 0.333;
// Handed to the refit beside the first share; the two add up to 0.999 of the tolerance and so stay
// just below it.
constexpr double kRefitSecondShare = 0.666;
constexpr double kConstrainedFitShare = 0.1;
// One attempt at a tenth of the tolerance and one at the full tolerance.
constexpr int kFixAttempts = 2;
constexpr int kFindLayout = 1;
constexpr int kFixLayout = 1;

bool TracksKernelRepair(int version) { return IsVersionAtLeast(version, Release(16, 0, 0)); }
// Older versions do not call ReplaceIncompleteSurf and treat an incomplete fix like a complete
// one, leaving the later tests to judge the surface.
bool ChecksIncompleteFixes(int version) { return IsVersionAtLeast(version, Release(37, 1, 8)); }
bool ReplacesWithoutContinuityCheck(int version) {
  return IsVersionAtLeast(version, Release(38, 0, 1));
}
// Older versions go on after a failed search and let the number of self-intersections found
// decide.
bool RefusesFailedSearch(int version) { return IsVersionAtLeast(version, Release(29, 1, 9)); }
bool RefitsWithSecondTolerance(int version) { return IsVersionAtLeast(version, Release(35, 1, 3)); }
bool RefitsFace(int version) { return IsVersionAtLeast(version, Release(27, 1, 0)); }
// Read with the test before it, this gives three ranges: before 27.1.0 only the constrained fit
// runs, up to 31.0.4 it is the fallback when the refit fails, and from then on a failed refit ends
// the attempt.
bool FitsOnlyByRefit(int version) { return IsVersionAtLeast(version, Release(31, 0, 4)); }

MX_UV_t Centre(const MX_UVBOX_t& box) {
  return {0.5 * (box.umin + box.umax), 0.5 * (box.vmin + box.vmax)};
}

// The sense for a new surface on the face: the face's own, turned over where the new surface runs
// against the old at the middle of the face's box.
bool SenseOnFace(MX_FACE_t face, MX_SURF_t surf) {
  MX_UVBOX_t box{};
  MX_SURF_t old = MX_ENTITY_null;
  bool orientation = true;
  ToMXApi::Face::FindUVBox(face, box);
  ToMXApi::Face::AskOrientedSurf(face, old, orientation);
  bool same = true;
  // When the two surfaces cannot be compared, they are taken to run the same way and the face
  // keeps its orientation.
  if (!CompareSurfSense(surf, old, Centre(box), same)) same = true;
  return same ? orientation : !orientation;
}

// The face's surface, which the fault is made to name when it names another.
MX_SURF_t SurfOfFaultFace(MX_FACE_t face, FaultRecord& fault) {
  // Earlier steps may have put another surface on the face since the fault was found. The search
  // for self-intersections has to run on the surface the face has now, not on one that may be
  // gone.
  MX_SURF_t surf = MX_ENTITY_null;
  ToMXApi::Face::AskSurf(face, surf);
  if (fault.entity1 != surf) {
    DebugTrace(1, "fault entity needs updating\n");
    fault.entity1 = surf;
  }
  return surf;
}

// The search result, freed when it ends.
class FoundSelfInts {
 public:
  FoundSelfInts() = default;
  // Copying is forbidden because two objects holding the same arrays would free them twice.
  FoundSelfInts(const FoundSelfInts&) = delete;
  FoundSelfInts& operator=(const FoundSelfInts&) = delete;
  ~FoundSelfInts() {
    // A search that filled nothing leaves the pointer null, and then there is nothing to free.
    if (found_.self_ints != nullptr) MX_SURF_self_ints_f(&found_);
  }
  // To be called once for each object: a second search would write over arrays that have not been
  // freed.
  int Find(MX_SURF_t surf) {
    const MX_SURF_find_self_int_o_t options{.o_t_version = kFindLayout};
    return MX_SURF_find_self_int(surf, &options, &found_);
  }
  const MX_SURF_self_ints_t& Get() const { return found_; }

 private:
  MX_SURF_self_ints_t found_{};
};

}  // namespace

// Works from cheap to costly and leaves as soon as the surface has no faults. Conversions come
// first, then edge and face repairs, simplification, the fix of self-intersections and finally the
// refit. With surface modification suppressed, the conversions and everything after the first
// verdict on the surface are left out.
bool RemoveFaceErrors::RepairSurfFault() {
  const double tol = options_->tolerance;
  const double eff = RepairTolerance();
  const bool suppressed = options_->suppress_surf_modification != 0;
  MX_LOGICAL_t isSurf = MX_LOGICAL_false;
  if (MX_ENTITY_is_surf(currentFault_.entity1, &isSurf) != MX_ERROR_none || !isSurf) {
    // Not the face's to repair: its later checks leave the geometry out.
    checkOptions_.geometry = MX_CHECK_geometry_off;
    // Keeps RunOnSurfFaults from noting or reporting this fault as one that the remover failed to
    // fix.
    recordUnfixed_ = false;
    return false;
  }
  // Shared settings for the replacements made in this method; the argument states whether a
  // replacement may stand although faces come out with faults.
  const auto how = [&](bool acceptFaultyFaces) {
    return RemoverSurfReplacement(*options_, !generalTopology_, acceptFaultyFaces);
  };

  if (!suppressed) {
    if (options_->clean_to_blends != MND_BODY_clean_to_blends_no &&
        CleanFaceToBlends(options_->clean_to_blends, true)) {
      return true;
    }
    const MX_SURF_t surf = currentFault_.entity1;
    if (ToMXApi::Common::AskEntityClass(surf) == MX_CLASS_bsurf) {
      // Healing the B-surface is tried before the conversion to a lower form, and a surface
      // replaced by it ends the repair at once.
      if (HealFaceBSurf(false, true, false, true) == kSurfaceReplaced) return true;
      MX_UVBOX_t box{};
      MX_SURF_t lower = MX_ENTITY_null;
      ToMXApi::Surf::AskUVBox(surf, box);
      // The conversion is allowed ten tolerances, so 1e-4 for a tolerance of 1e-5. That is looser
      // than the replacement that follows, which gets the plain tolerance.
      if (CheckBSurfForm(surf, box, kFormToleranceFactor * tol, lower, false, true, false) &&
          lower != MX_ENTITY_null) {
        if (CountGeomFaults(lower) == 0) {
          // Every face on the old surface takes the new one, up to and including this face: only
          // this face's replacement decides.
          std::vector<int> faces;
          ToMXApi::Surf::AskFacesVector(surf, faces);
          FaceSurfReplacement keep = how(true);
          // One new surface serves several faces in turn. If a failure on one of them deleted it,
          // the next turn of the loop would work with a dead tag.
          keep.deleteOnFailure = false;
          bool ownReplaced = false;
          for (const MX_FACE_t face : faces) {
            int code = MX_ERROR_none;
            const bool replaced =
                ReplaceFaceSurf(face, lower, tol, code, SenseOnFace(face, lower), keep);
            if (face == face_) {
              ownReplaced = replaced;
              break;
            }
          }
          // Some face may have taken the surface even if this one did not, so it goes only when
          // nothing owns it.
          DeleteGeomIfUnowned(lower);
          if (ownReplaced) return true;
        } else {
          ToMXApi::Geom::DeleteWithOwners(lower);
        }
      }
    }
  }

  // The face is given a tolerant B-surface where the fault lies outside it in both directions;
  // true when the fault lies within the face's box. The caller keeps the session's check of
  // self-intersections off meanwhile.
  const auto replaceIfOutside = [&] {
    MX_UV_t uv{0.0, 0.0};
    if (ToMXApi::Surf::ParameteriseVector(currentFault_.entity1, currentFault_.point, uv) !=
        MX_ERROR_none) {
      // A fault point that cannot be placed on the surface is treated as lying at the parameter
      // origin.
      uv = {0.0, 0.0};
    }
    MX_UVBOX_t box{};
    if (ToMXApi::Face::FindUVBox(face_, box) != MX_ERROR_none) return false;
    // Both directions have to miss. For a box from 0 to 1 each way, a fault at (2, 3) leads to the
    // new surface, while one at (2, 0.5) misses in one direction only and yields true, which lets
    // the kernel repair go ahead.
    if ((uv.u < box.umin || uv.u > box.umax) && (uv.v < box.vmin || uv.v > box.vmax)) {
      MX_BSURF_t tolerant = MX_ENTITY_null;
      if (ToMXApi::Surf::MakeBSurfTolerant(currentFault_.entity1, box, tol, tolerant) ==
              MX_ERROR_none &&
          tolerant != MX_ENTITY_null) {
        int code = MX_ERROR_none;
        // The outcome is not looked at here. The fault count of the face's surface further down
        // decides whether the step has helped.
        ReplaceFaceSurf(face_, tolerant, tol, code, FaceAgreesWithSurf(face_), how(true));
      }
      return false;
    }
    return true;
  };
  const auto addNewFaces = [&](const std::vector<int>& faces) {
    newFacesMade_ = true;
    newFaces_.insert(newFaces_.end(), faces.begin(), faces.end());
  };

  // This first pass is for a face that has faults itself; if the count cannot be had, it is
  // skipped as though there were none.
  int faults = 0;
  if (ToMXApi::Face::CountFaults(face_, faults) != MX_ERROR_none) faults = 0;
  if (faults > 0) {
    MX_FACE_t face = face_;
    RepairFaceEdgesByVersion(face, eff);
    // Lives to the end of the block, so the session's setting holds through both the replacement
    // and the kernel's repair that may follow.
    const SessionCheckGuard guard(false, false, true, false);
    if (replaceIfOutside()) {
      std::vector<int> faces;
      if (RepairFaceByKernelOnce(face_, faces)) {
        addNewFaces(faces);
        // Comes after the new faces have been added to the list, since the list as a whole is what
        // gets registered.
        AddTrackedEntities(newFaces_);
      }
    }
  }

  MX_FACE_t face = face_;
  // The edges are repaired again even if the first pass ran, and the result selects the path: the
  // kernel repairs the face when the edges came out well, otherwise only the replacement for a
  // fault outside the face is tried.
  if (RepairFaceEdgesByVersion(face, eff) == MX_ERROR_none) {
    std::vector<int> faces;
    if (RepairFaceByKernel(face_, {.discontinuities = true, .selfIntersections = true}, faces,
                           TracksKernelRepair(version_) ? trackResults_ : nullptr)) {
      addNewFaces(faces);
    }
  } else {
    const SessionCheckGuard guard(false, false, true, false);
    replaceIfOutside();
  }

  MX_SURF_t now = MX_ENTITY_null;
  // The return codes of the steps above are not trusted for the verdict. The surface is asked for
  // again, as it may have been exchanged, and its faults are counted afresh.
  if (ToMXApi::Face::AskSurf(face_, now) == MX_ERROR_none && CountGeomFaults(now) == 0) return true;
  if (suppressed) return false;

  const MX_FACE_simplify_geom_o_t simplify{.o_t_version = 1, .list_geoms = MX_LOGICAL_false};
  const MX_FACE_t faces[] = {face_};
  // Simplification may put a different surface on the face, so the surface is read once more
  // before it is judged. A call that succeeds but leaves faults falls through to the next repair.
  if (MX_FACE_simplify_geom(1, faces, &simplify, nullptr, nullptr) == MX_ERROR_none &&
      ToMXApi::Face::AskSurf(face_, now) == MX_ERROR_none && CountGeomFaults(now) == 0) {
    return true;
  }
  // A setting that asks for the refit skips the kernel's fix; with other settings the refit is the
  // fallback when the fix fails.
  if (options_->self_int_repair != MND_BODY_clean_self_int_refit && RepairSelfIntersectingSurf()) {
    return true;
  }
  return RefitSelfIntersectingSurf();
}

// Finds the self-intersections once, then has the kernel cut them out of a copy of the surface,
// first tightly and then at the full tolerance. A result reaches the face only as a single surface
// without faults, and success also needs CheckReplacedSurf to agree.
bool RemoveFaceErrors::RepairSelfIntersectingSurf() {
  const double tol = options_->tolerance;
  const MX_SURF_t surf = SurfOfFaultFace(face_, currentFault_);
  // Blend surfaces are turned down here, which sends the caller on to the refit.
  if (ToMXApi::Common::AskEntityClass(surf) == MX_CLASS_blendsf) return false;
  DebugTrace(1, "attempt fix on %d , %d\n", face_, surf);

  FoundSelfInts found;
  const int searched = found.Find(surf);
  if (searched != MX_ERROR_none) DebugTrace(1, "failed to find SX: %d\n", searched);
  MX_SURF_t working = MX_ENTITY_null;
  // The fix is run on a copy so that the face's own surface stays as it is while attempts may
  // still fail.
  ToMXApi::Common::CopyEntity(surf, working);
  const ScopedGeomTag workingCopy(working);

  // A failed search skips the loop altogether, so the method ends with false. For a tolerance of
  // 1e-5 the attempts use 1e-6 and then 1e-5.
  for (int attempt = 0; searched == MX_ERROR_none && attempt < kFixAttempts; ++attempt) {
    DebugTrace(1, "fix attempt %d\n", attempt);
    const MX_SURF_fix_self_int_o_t options{.o_t_version = kFixLayout,
                                           .method = MX_FIX_method_cut_out,
                                           .allow_partial = MX_LOGICAL_false,
                                           .scope = MX_SURF_fix_scope_whole,
                                           .tolerance = attempt == 0 ? kFirstFixShare * tol : tol};
    MX_SURF_fix_self_int_r_t result{};
    const int fixedCode = MX_SURF_fix_self_int(working, &found.Get(), &options, &result);
    if (fixedCode != MX_ERROR_none) {
      DebugTrace(1, "failed to fix SX %d\n", fixedCode);
      continue;
    }
    // Declared inside the loop, so the result arrays are freed on every continue and return that
    // follows. It holds a reference to the result and therefore has to be declared after it.
    struct FreeResult {
      MX_SURF_fix_self_int_r_t& result;
      ~FreeResult() {
        if (result.surfs != nullptr) MX_SURF_fix_self_int_r_f(&result);
      }
    } freeResult{result};
    // An incomplete fix is looked at only when it gave a surface to look at.
    if (result.fault != MX_FIX_fault_none && ChecksIncompleteFixes(version_) &&
        result.n_surfs >= 1 && !ReplaceIncompleteSurf(result)) {
      continue;
    }
    DebugTrace(4, "    Returned fault %d\n", result.fault);
    if (result.fault != MX_FIX_fault_none) DebugTrace(1, "    Not complete\n");
    // The face can carry one surface only, so a fix that splits the surface into several, or
    // returns none, is of no use here.
    if (result.n_surfs != 1) {
      DebugTrace(1, "Fix returned %d surfaces\n", result.n_surfs);
      continue;
    }
    const MX_SURF_fixed_t fixed = result.surfs[0];
    DebugTrace(4, "fixed surface %d , status %d , at tol %f\n", fixed.surf, fixed.status,
               fixed.deviation);
    // Checked before the face is touched: a surface that still has faults would only replace one
    // problem with another.
    if (CountGeomFaults(fixed.surf) != 0) {
      DebugTrace(1, "sx repair returned invalid surf\n");
      continue;
    }
    // Has to be worked out before the replacement, because it compares the new surface with the
    // one still on the face. Both replacements below use the same value.
    const bool sense = SenseOnFace(face_, fixed.surf);
    MX_SURF_t spare = MX_ENTITY_null;
    // A second copy is taken ahead of the first replacement, which may use up or delete the fixed
    // surface even when it fails.
    ToMXApi::Common::CopyEntity(fixed.surf, spare);
    const ScopedGeomTag spareCopy(spare);
    SessionCheckGuard guard(false, false, false, false);
    // From 38.0.1 the continuity check is switched off as well for the time the guard lives, which
    // covers both replacements of this attempt.
    if (ReplacesWithoutContinuityCheck(version_)) SetSessionCheckContinuity(guard, false);

    int code = MX_ERROR_none;
    const bool replaced =
        ReplaceFaceSurf(face_, fixed.surf, tol, code, sense,
                        RemoverSurfReplacement(*options_, !generalTopology_, true));
    if (replaced && CheckReplacedSurf()) {
      DebugTrace(1, "sx repair successful\n");
      return true;
    }
    if (!replaced) DebugTrace(1, "failed to replace\n");
    // Reached when the first replacement failed and also when it went through but did not pass the
    // check. The copy is now tried under the stricter setting that does not accept faulty faces.
    if (spare != MX_ENTITY_null &&
        ReplaceFaceSurf(face_, spare, tol, code, sense,
                        RemoverSurfReplacement(*options_, !generalTopology_, false))) {
      // With the copy on the face, the first surface is superfluous unless something else has
      // taken it.
      DeleteGeomIfUnowned(fixed.surf);
      if (CheckReplacedSurf()) {
        DebugTrace(1, "sx repair successful\n");
        return true;
      }
    } else {
      DebugTrace(1, "failed to replace\n");
    }
  }
  return false;
}

// The last resort: a new surface is fitted to the face rather than the old one mended. Depending
// on the version it comes from the refit or from facet points outside the self-intersecting
// region, and both go through the same check, replacement and final test.
bool RemoveFaceErrors::RefitSelfIntersectingSurf() {
  const double tol = options_->tolerance;
  const MX_SURF_t surf = SurfOfFaultFace(face_, currentFault_);
  FoundSelfInts found;
  if (found.Find(surf) != MX_ERROR_none && RefusesFailedSearch(version_)) return false;
  // Without a self-intersection on record there is no reason for a refit, so the fault is left as
  // unfixed.
  if (found.Get().n_self_ints == 0) return false;
  MX_UVBOX_t box{};
  ToMXApi::Face::FindUVBox(face_, box);
  const double extra = RefitsWithSecondTolerance(version_) ? kRefitSecondShare * tol : 0.0;

  MX_SURF_t fitted = MX_ENTITY_null;
  bool sense = true;
  // The tests are in short-circuit order, so versions without the refit never call it and go
  // straight to the other fit.
  const bool refitted =
      RefitsFace(version_) &&
      RefitFaceSurface(face_, kRefitShare * tol, version_, fitted, sense, extra) &&
      fitted != MX_ENTITY_null;
  if (!refitted) {
    if (FitsOnlyByRefit(version_)) return false;
    // Fit through the face's facet points away from the self-intersections.
    constexpr double kNone = std::numeric_limits<double>::infinity();
    // An inverted box: the first real box replaces all four bounds. If no box is recorded it stays
    // inverted, and every facet point then passes the test below and is kept.
    MX_UVBOX_t excluded{kNone, kNone, -kNone, -kNone};
    const MX_SURF_self_ints_t& ints = found.Get();
    for (int i = 0; i < ints.n_self_ints; ++i) {
      for (int k = 0; k < ints.self_ints[i].n_uvboxes; ++k) {
        const MX_UVBOX_t& item = ints.self_ints[i].uvboxes[k];
        // The bounds grow to one box around all the self-intersections. Boxes from 0.1 to 0.3 and
        // from 0.6 to 0.7 in u give 0.1 to 0.7, so the stretch between them is excluded too.
        excluded.umin = std::min(excluded.umin, item.umin);
        excluded.vmin = std::min(excluded.vmin, item.vmin);
        excluded.umax = std::max(excluded.umax, item.umax);
        excluded.vmax = std::max(excluded.vmax, item.vmax);
      }
    }
    std::vector<MX_VECTOR_t> points;
    std::vector<double> us;
    std::vector<double> vs;
    if (ToMXApi::Face::FacetWithTolerance(face_, tol, points, us, vs) != MX_ERROR_none) {
      return false;
    }
    std::vector<MX_VECTOR_t> kept;
    // The index is held within all three arrays, as points and parameters are read side by side
    // and their lengths are not assumed equal.
    for (std::size_t i = 0; i < points.size() && i < us.size() && i < vs.size(); ++i) {
      // Being outside in one direction is enough for a point to be kept; points on the border of
      // the excluded box are dropped.
      if (us[i] < excluded.umin || us[i] > excluded.umax || vs[i] < excluded.vmin ||
          vs[i] > excluded.vmax) {
        kept.push_back(points[i]);
      }
    }
    MX_BSURF_t constrained = MX_ENTITY_null;
    // The fit gets a tenth of the tolerance, which leaves the rest as room for the replacement
    // that follows at the full value.
    if (ToMXApi::Surf::CreateConstrainedBSurf(kept, kConstrainedFitShare * tol, constrained) !=
            MX_ERROR_none ||
        constrained == MX_ENTITY_null) {
      return false;
    }
    fitted = constrained;
  }
  const ScopedGeomTag held(fitted);
  // Applies to both kinds of fit, and comes before the face is changed.
  if (CountGeomFaults(fitted) != 0) return false;
  MX_SURF_t previous = MX_ENTITY_null;
  // The old surface has to be remembered now, since after the replacement the face no longer leads
  // to it.
  ToMXApi::Face::AskSurf(face_, previous);
  int code = MX_ERROR_none;
  if (!ReplaceFaceSurf(face_, fitted, tol, code, SenseOnFace(face_, fitted),
                       RemoverSurfReplacement(*options_, !generalTopology_, true))) {
    DebugTrace(1, "failed to replace\n");
    return false;
  }
  // If this check fails the method answers false with the fitted surface already on the face, and
  // the previous surface is not deleted.
  if (!CheckReplacedSurf()) return false;
  DebugTrace(1, "sx repair successful\n");
  // Another face may still lie on the old surface.
  DeleteGeomIfUnowned(previous);
  return true;
}

}  // namespace mendrix
