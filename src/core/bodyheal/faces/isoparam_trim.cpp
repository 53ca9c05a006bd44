// Close knots at an end of a face's B-surface: the surface remade without the sliver between them.

#include <array>

#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/util/topology/periodic_box.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/face/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/scoped_setting.h"
#include "kernel/surf/isoparams.h"

namespace mendrix {

namespace {

// How far past the close knot the new parameter range starts or ends.
constexpr double kPastCloseKnot = 1.5e-11;

}  // namespace

bool RemoveFaceErrors::ReplaceSurfByIsoparamBSurf(bool uDirection) {
  const ScopedSessionFlag closeKnots(SessionFlag::kCloseKnots, true);
  const MX_SURF_t surface = currentFault_.entity1;
  if (ToMXApi::Common::AskEntityClass(surface) != MX_CLASS_bsurf ||
      surface != currentFault_.entity2) {
    return false;
  }
  const MX_SURF_t trimmed = MakeTrimmedIsoparamBSurf(surface, currentFault_.entity2, uDirection,
                                                     currentFault_.point.x, options_->tolerance);
  if (trimmed == MX_ENTITY_null) return false;
  bool sameSense = true;
  ToMXApi::Face::AskOrientation(face_, sameSense);
  const FaceSurfReplacement how{.useSecondTolerance = options_->use_repair_tolerance != 0,
                                .secondTolerance = options_->repair_tolerance,
                                .noGroups = !generalTopology_};
  int code = MX_ERROR_none;
  if (!ReplaceFaceSurf(face_, trimmed, options_->tolerance, code, sameSense, how)) {
    // The trial surface is this repair's own.
    ToMXApi::Geom::DeleteIfUnused(trimmed);
    return false;
  }
  currentFault_.entity1 = trimmed;
  currentFault_.entity2 = trimmed;
  return true;
}

int RemoveFaceErrors::MakeTrimmedIsoparamBSurf(int surface, int, bool uDirection, double parameter,
                                               double tolerance) {
  const PeriodicUVBox box = SurfUVBoxWithPeriodicity(surface);
  ParamInterval range = uDirection ? box.u : box.v;
  bool onLowEnd = false;
  bool onHighEnd = false;
  if (ToMXApi::Surf::IsoparamCoincidesWith(surface, {range.low, range.high}, uDirection, parameter,
                                           tolerance, onLowEnd, onHighEnd) != MX_ERROR_none) {
    return MX_ENTITY_null;
  }
  // Keep the side of the knot away from the end that it coincides with; a knot that coincides
  // with both ends or with neither leaves nothing to cut.
  if (onLowEnd == onHighEnd) return MX_ENTITY_null;
  if (onLowEnd) {
    range.low = parameter + kPastCloseKnot;
  } else {
    range.high = parameter - kPastCloseKnot;
  }
  MX_UVBOX_t newBox{box.u.low, box.v.low, box.u.high, box.v.high};
  if (uDirection) {
    newBox.umin = range.low;
    newBox.umax = range.high;
  } else {
    newBox.vmin = range.low;
    newBox.vmax = range.high;
  }
  MX_BSURF_t result = MX_ENTITY_null;
  if (ToMXApi::Common::MakeBSurfFromSurf(surface, newBox, result) != MX_ERROR_none) {
    return MX_ENTITY_null;
  }
  return result;
}

}  // namespace mendrix
