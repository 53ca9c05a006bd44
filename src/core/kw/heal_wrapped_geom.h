// The repair steps of a B-spline geometry wrapper, run in one fixed order.
//
//   KW_BCurve wrapper(bcurve);
//   if (HealWrappedGeom(wrapper, true, true, true, angle, tolerance) == MND_ERROR_no_errors)
//     healed = wrapper.CreateEntity();
#pragma once

#include <mendrix/base.h>

#include "core/kw/bcurve/bcurve.h"
#include "core/kw/bsurf/kw_bsurf.h"
#include "core/kw/spcurve/kw_spcurve.h"

namespace mendrix {

// What a class of wrapper does in the steps that differ between classes. A wrapper class that
// HealWrappedGeom serves specialises it, with:
//   kHasEndStep: whether its RepairEnds runs first;
//   SmoothDiscontinuities(wrapper, angularTolerance, tolerance) -> StepResult;
//   CloseEnds(wrapper, tolerance) -> StepResult;
//   kClosingCanChange: whether the closing step's kChanged counts as a change.
template <class Wrapper>
struct GeomHealSteps;

template <>
struct GeomHealSteps<KW_BCurve> {
  static constexpr bool kHasEndStep = true;
  static constexpr bool kClosingCanChange = true;
  static StepResult SmoothDiscontinuities(KW_BCurve& wrapper, double angularTolerance,
                                          double tolerance) {
    return wrapper.SmoothG1DiscontinuitiesWithin(angularTolerance, tolerance);
  }
  static StepResult CloseEnds(KW_BCurve& wrapper, double tolerance) {
    return wrapper.InsertKnotsNearClosedEnds(tolerance);
  }
};

template <>
struct GeomHealSteps<KW_BSurf> {
  static constexpr bool kHasEndStep = true;
  static constexpr bool kClosingCanChange = true;
  static StepResult SmoothDiscontinuities(KW_BSurf& wrapper, double angularTolerance,
                                          double tolerance) {
    return wrapper.SmoothG1Discontinuities(angularTolerance, tolerance);
  }
  static StepResult CloseEnds(KW_BSurf& wrapper, double tolerance) {
    return wrapper.RepairWithIsoparams(tolerance);
  }
};

// An SP-curve's closing only ever edits its cache, and never counts as a change.
template <>
struct GeomHealSteps<KW_SPCurve> {
  static constexpr bool kHasEndStep = false;
  static constexpr bool kClosingCanChange = false;
  static StepResult SmoothDiscontinuities(KW_SPCurve& wrapper, double angularTolerance,
                                          double tolerance) {
    return wrapper.SmoothG1Discontinuities(angularTolerance, tolerance);
  }
  static StepResult CloseEnds(KW_SPCurve& wrapper, double /*tolerance*/) {
    return wrapper.MakePeriodicIfClosed() ? StepResult::kNothingDone : StepResult::kFailed;
  }
};

// Runs the end repair (where the class has one), the discontinuity smoothing, the self-
// intersection cure, the closing of the ends, the rebuild and the repair, committing the changes
// of the first three as it goes; the last three are left in the wrapper for the caller. A step not
// asked for counts as having nothing to do, except the closing.
//
// MND_ERROR_no_errors when the geometry changed; MND_ERROR_valid_geom when no step had anything to
// do; MND_ERROR_geom_heal_failure when a commit failed and the data could not be read again, or
// when nothing changed although not every step found nothing to do (so also for sound geometry
// when the ends are not to be closed).
template <class Wrapper>
int HealWrappedGeom(Wrapper& wrapper, bool removeDiscontinuities, bool removeSelfIntersections,
                    bool closeEnds, double angularTolerance, double tolerance) {
  using Steps = GeomHealSteps<Wrapper>;
  int error = MND_ERROR_no_errors;
  const auto commit = [&](StepResult& result) {
    if (wrapper.Commit()) return true;
    result = StepResult::kFailed;
    if (!wrapper.RefreshData()) error = MND_ERROR_geom_heal_failure;
    return false;
  };

  StepResult ends = StepResult::kNothingDone;
  if constexpr (Steps::kHasEndStep) {
    ends = wrapper.RepairEnds(angularTolerance, tolerance, /*useCurveData=*/false);
    if (ends == StepResult::kChanged) commit(ends);
  }
  StepResult discontinuities = StepResult::kNothingDone;
  if (removeDiscontinuities && error == MND_ERROR_no_errors) {
    discontinuities = Steps::SmoothDiscontinuities(wrapper, angularTolerance, tolerance);
    // Smoothing can leave faults that a second pass over the new curve removes.
    if (discontinuities == StepResult::kChanged && commit(discontinuities) && wrapper.HasFaults() &&
        Steps::SmoothDiscontinuities(wrapper, angularTolerance, tolerance) == StepResult::kChanged)
      commit(discontinuities);
  }
  wrapper.Commit();
  StepResult crossings = StepResult::kNothingDone;
  if (removeSelfIntersections && error == MND_ERROR_no_errors) {
    crossings = wrapper.CureSelfIntersections(tolerance);
    if (crossings == StepResult::kChanged) commit(crossings);
  }
  bool closingRan = false;
  StepResult closing = StepResult::kNothingDone;
  StepResult rebuild = StepResult::kNothingDone, repair = StepResult::kNothingDone;
  if (error == MND_ERROR_no_errors) {
    if (closeEnds) {
      closing = Steps::CloseEnds(wrapper, tolerance);
      closingRan = true;
    }
    rebuild = wrapper.Rebuild(tolerance);
    repair = wrapper.Repair(tolerance);
  }

  const auto changed = [](StepResult result) { return result == StepResult::kChanged; };
  if (changed(ends) || changed(discontinuities) || changed(crossings) || changed(rebuild) ||
      changed(repair) || (Steps::kClosingCanChange && changed(closing)))
    return error;
  if (discontinuities == StepResult::kDoneInPlace) return error;
  const auto idle = [](StepResult result) { return result == StepResult::kNothingDone; };
  if (idle(ends) && idle(discontinuities) && idle(crossings) && closingRan && idle(closing) &&
      idle(rebuild) && idle(repair))
    return MND_ERROR_valid_geom;
  return MND_ERROR_geom_heal_failure;
}

}  // namespace mendrix
