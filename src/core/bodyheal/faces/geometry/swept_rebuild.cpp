// A face's corrupt surface rebuilt by its class: a spun surface by its wrapper's repairs, a swept
// one from a B-curve of its profile or as a plane, a B-surface by its heal, a blend by finding the
// blend again, and any of them refitted from the face when none of that answers.

#include <algorithm>
#include <vector>

#include <vormel/derived_geom.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/bodyheal/faces/geometry/repair_support.h"
#include "core/fit/curve_approximation.h"
#include "core/fit/surface_queries.h"
#include "core/fit/surface_refit.h"
#include "core/kw/bsurf/kw_bsurf.h"
#include "core/kw/heal_wrapped_geom.h"
#include "core/kw/procedural_surfaces.h"
#include "core/util/vector/angles.h"
#include "kernel/common/analytic.h"
#include "kernel/common/analytic_values.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/face/blends.h"
#include "kernel/face/boundary_data.h"
#include "kernel/face/change.h"
#include "kernel/face/queries.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/ownership.h"

namespace mendrix {

namespace {

// The kernel's answer to a query of an entity that has gone.
constexpr int kEntityGone = 22;
// No class yet.
constexpr MX_CLASS_t kNoClass = 500;
constexpr int kSurfFaultLimit = 20;
// Shares of the tolerance that the profile's B-curve, the blend's fit and the refit keep to.
constexpr double kProfileShare = 0.5;
constexpr double kFitShare = 0.333;
constexpr double kLeastFitTolerance = 1e-7;
constexpr double kRefitSecondShare = 0.666;

bool RebuildsLater(int version) { return IsVersionAtLeast(version, Release(35, 1, 3)); }
bool RebuildsBlends(int version) { return IsVersionAtLeast(version, Release(27, 1, 0)); }

}  // namespace

bool RemoveFaceErrors::CleanFaceToBlends(int mode, bool onlyBSurfaces) {
  if (mode == MND_BODY_clean_to_blends_no) return false;
  std::vector<int> blends;
  if (ToMXApi::Face::IdentifyBlends(face_, RepairTolerance(), blends) != MX_ERROR_none ||
      blends.empty()) {
    return false;
  }
  if (ToMXApi::Face::Change(face_, RepairTolerance(), nullptr, 0.0, onlyBSurfaces) !=
      MX_ERROR_none) {
    return false;
  }
  if (mode == MND_BODY_clean_to_blends_chain) {
    for (const MX_FACE_t other : blends) {
      if (other != face_)
        ToMXApi::Face::Change(other, RepairTolerance(), nullptr, 0.0, onlyBSurfaces);
    }
  }
  return true;
}

bool RemoveFaceErrors::RebuildSweptSurf() {
  const double tol = options_->tolerance;
  const MX_GEOM_t geom = currentFault_.entity1;
  const bool later = RebuildsLater(version_);
  const bool suppressed = options_->suppress_surf_modification != 0;
  MX_CLASS_t geomClass = kNoClass;
  const int classCode = ToMXApi::Common::AskEntityClass(geom, geomClass);
  if (classCode != MX_ERROR_none) {
    // An entity that has gone has nothing left to repair.
    if (classCode == kEntityGone && later) return true;
    geomClass = kNoClass;
  }
  bool isCurve = false;
  if (ToMXApi::Common::IsCurve(geom, isCurve) == MX_ERROR_none && isCurve) {
    recordUnfixed_ = false;
    return false;
  }
  const auto replace = [&](MX_SURF_t surf, bool sameSense, bool acceptFaultyFaces) {
    int code = MX_ERROR_none;
    return ReplaceFaceSurf(face_, surf, tol, code, sameSense,
                           RemoverSurfReplacement(*options_, !generalTopology_, acceptFaultyFaces));
  };

  switch (geomClass) {
    case MX_CLASS_spun: {
      if (suppressed) break;
      KW_Spun wrapper(geom);
      StepResult crossings = StepResult::kNothingDone;
      if (options_->remove_self_intersections) crossings = wrapper.CureSelfIntersections(tol);
      const StepResult rebuilt = wrapper.Rebuild(tol);
      const StepResult repaired = wrapper.Repair(tol);
      if (crossings == StepResult::kChanged || rebuilt == StepResult::kChanged ||
          repaired == StepResult::kChanged) {
        const MX_SURF_t result =
            wrapper.SpunResult() != MX_ENTITY_null ? wrapper.SpunResult() : wrapper.WorkingTag();
        // The rebuilt surface runs as the old one did.
        if (result != MX_ENTITY_null && replace(result, FaceAgreesWithSurf(face_), true)) {
          return true;
        }
      }
      break;
    }
    case MX_CLASS_swept: {
      if (suppressed) break;
      MX_SWEPT_form_t swept{};
      if (MX_SWEPT_ask(geom, &swept) != MX_ERROR_none) break;
      const MX_CLASS_t profileClass = ToMXApi::Common::AskEntityClass(swept.profile);
      if (profileClass == MX_CLASS_circle || profileClass == MX_CLASS_ellipse) {
        MX_VECTOR_t centre{};
        MX_VECTOR_t axis{};
        MX_VECTOR_t reference{};
        double first = 0.0;
        double second = 0.0;
        const int asked = profileClass == MX_CLASS_circle
                              ? ToMXApi::Common::AskCircle(swept.profile, centre, axis, first)
                              : ToMXApi::Common::AskEllipse(swept.profile, centre, axis, reference,
                                                            first, second);
        MX_PLANE_t plane = MX_ENTITY_null;
        if (asked == MX_ERROR_none && ArePerpendicular(axis, swept.direction) &&
            ToMXApi::Common::CreatePlaneFromAxes(centre, axis, swept.direction, plane) ==
                MX_ERROR_none &&
            plane != MX_ENTITY_null && replace(plane, true, true)) {
          return true;
        }
        break;
      }
      MX_INTERVAL_t interval{};
      if (ToMXApi::Curve::AskInterval(swept.profile, interval) != MX_ERROR_none || !later) break;
      MX_CURVE_t bcurve = MX_ENTITY_null;
      if (!ApproximateCurveByBCurve(swept.profile, interval, kProfileShare * tol, bcurve,
                                    version_) ||
          bcurve == MX_ENTITY_null) {
        break;
      }
      MX_SURF_t sweptAgain = MX_ENTITY_null;
      MX_VECTOR_t middle{};
      bool sameSense = true;
      const bool made =
          ToMXApi::Common::CreateSwept(bcurve, swept.direction, sweptAgain) == MX_ERROR_none &&
          sweptAgain != MX_ENTITY_null &&
          ToMXApi::Curve::FindVectors(swept.profile, interval, middle, true) == MX_ERROR_none &&
          SurfPointDeviationPair(sweptAgain, geom, sameSense, &middle);
      if (made && replace(sweptAgain, sameSense, true)) return true;
      if (sweptAgain != MX_ENTITY_null) ToMXApi::Geom::DeleteIfUnused(sweptAgain);
      ToMXApi::Geom::DeleteIfUnused(bcurve);
      break;
    }
    case MX_CLASS_bsurf: {
      KW_BSurf wrapper(geom);
      if (HealWrappedGeom(wrapper, options_->remove_discontinuity != 0,
                          options_->remove_self_intersections != 0, false,
                          options_->angular_tolerance, tol) == MND_ERROR_no_errors) {
        const MX_BSURF_t healed = wrapper.CreateEntity();
        if (healed != MX_ENTITY_null && replace(healed, FaceAgreesWithSurf(face_), false)) {
          return true;
        }
      }
      break;
    }
    case MX_CLASS_blendsf: {
      if (suppressed || !RebuildsBlends(version_)) break;
      ScopedMark mark;
      bool answer = false;
      bool blended = false;
      if (CleanFaceToBlends(MND_BODY_clean_to_blends_chain, false)) {
        MX_SURF_t surf = MX_ENTITY_null;
        bool orientation = true;
        int faults = 0;
        if (ToMXApi::Face::AskOrientedSurf(face_, surf, orientation) == MX_ERROR_none &&
            ToMXApi::Geom::Check(surf, faults, kSurfFaultLimit) == MX_ERROR_none) {
          if (faults == 0) {
            blended = true;
          } else {
            mark.RollBack();
          }
        }
      }
      bool fitted = blended;
      if (!blended) {
        MX_BSURF_t fit = MX_ENTITY_null;
        MX_SURF_t surf = MX_ENTITY_null;
        bool orientation = true;
        const double fitTolerance = std::max(kFitShare * tol, kLeastFitTolerance);
        if (ToMXApi::Face::CreateFittedBSurf(face_, fitTolerance, options_->angular_tolerance,
                                             fit) != MX_ERROR_none ||
            fit == MX_ENTITY_null) {
          mark.RollBack();
        } else if (ToMXApi::Face::AskOrientedSurf(face_, surf, orientation) != MX_ERROR_none ||
                   !replace(fit, orientation, false)) {
          mark.RollBack();
        } else {
          fitted = true;
        }
      }
      // Before the later releases the new surface stays, but does not count as a repair.
      if (fitted && later) answer = true;
      mark.Release();
      if (answer) return true;
      break;
    }
    default: break;
  }

  if (suppressed || !later) return false;
  MX_SURF_t refitted = MX_ENTITY_null;
  bool sense = true;
  if (!RefitFaceSurface(face_, kFitShare * tol, version_, refitted, sense,
                        kRefitSecondShare * tol) ||
      refitted == MX_ENTITY_null) {
    return false;
  }
  if (replace(refitted, sense, true)) return true;
  ToMXApi::Geom::DeleteIfUnused(refitted);
  return false;
}

}  // namespace mendrix
