// A B-curve whose knots crowd together at an end of the curve that uses it: the B-curve cut off
// at the fault's parameter and put in place on every edge and fin.
#include "core/bodyheal/edge_fault_remover.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/queries.h"
#include "kernel/scoped_setting.h"

namespace mendrix {

namespace {

// How far inside the fault's parameter the shortened curve ends.
constexpr double kTrimGap = 1.5e-11;

MX_CLASS_t ClassOf(MX_ENTITY_t entity) {
  MX_CLASS_t entityClass = 0;
  ToMXApi::Common::AskEntityClass(entity, entityClass);
  return entityClass;
}

// The interval is asked for because the call returns it, and then dropped: callers need just the
// curve underneath. A failed call leaves the result null.
MX_CURVE_t BasisOf(MX_CURVE_t trimmed) {
  MX_CURVE_t basis = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  ToMXApi::Common::AskTRCurve(trimmed, basis, interval);
  return basis;
}

}  // namespace

// Trimmed curves are peeled off by writing the basis into currentFault_ and calling again, so the
// fault changes even when a later step fails. A trimmed curve over a trimmed curve over a B-curve
// takes two further calls. The first entity must end as a B-curve.
bool RemoveEdgeErrors::FixTrimmedCurve() {
  const ScopedSessionFlag closeKnots(SessionFlag::kCloseKnots, true);
  const MX_CURVE_t c1 = currentFault_.entity1, c2 = currentFault_.entity2;
  const MX_CLASS_t firstClass = ClassOf(c1), secondClass = ClassOf(c2);
  if (firstClass == MX_CLASS_trcurve) {
    const MX_CURVE_t basis = BasisOf(c1);
    if (basis == MX_ENTITY_null) return false;
    currentFault_.entity1 = basis;
    return FixTrimmedCurve();
  }
  if (firstClass != MX_CLASS_bcurve) return false;
  // The second entity is unwrapped only when an SP-curve lies beneath. Any other trimmed curve
  // stays, and its own interval then governs the cut.
  if (secondClass == MX_CLASS_trcurve) {
    const MX_CURVE_t basis = BasisOf(c2);
    if (basis != MX_ENTITY_null && ClassOf(basis) == MX_CLASS_spcurve) {
      currentFault_.entity2 = basis;
      return FixTrimmedCurve();
    }
  }
  // The fault's point.x is used here as a curve parameter, not as a coordinate in space.
  const MX_BCURVE_t shortened =
      TrimBCurveAtFaultParameter(c1, c2, currentFault_.point.x, tolerance_);
  if (shortened == MX_ENTITY_null) return false;
  MX_CURVE_t old = c1, replacement = shortened;
  if (secondClass == MX_CLASS_spcurve) {
    MX_SURF_t surf = MX_ENTITY_null;
    MX_SPCURVE_t spcurve = MX_ENTITY_null;
    ToMXApi::Common::AskSPCurveSurf(c2, surf);
    // An SP-curve is defined by a B-curve in the parameter space of its surface. The shortened
    // B-curve therefore needs a new SP-curve on the same surface, and that one replaces c2 on its
    // users.
    if (ToMXApi::Common::CreateSPCurveOn(surf, shortened, spcurve, true) != MX_ERROR_none ||
        spcurve == MX_ENTITY_null) {
      ToMXApi::Common::DeleteEntity(shortened);
      return false;
    }
    old = c2;
    replacement = spcurve;
  }
  if (!CountsAsFixed(ReplaceCurveOnUsers(old, replacement, tolerance_, true, true, false)))
    return false;
  // The fault now names the new curves, so code that reads it afterwards does not go back to the
  // old ones.
  currentFault_.entity1 = shortened;
  currentFault_.entity2 = replacement;
  return true;
}

// The interval comes from the curve that uses the B-curve, while the cut is made on the B-curve
// itself. An unclamped B-curve gives null.
MX_BCURVE_t RemoveEdgeErrors::TrimBCurveAtFaultParameter(MX_BCURVE_t bcurve, MX_CURVE_t curve,
                                                         double t, double tolerance) {
  MX_INTERVAL_t interval{};
  bool clamped = false;
  if (ToMXApi::Curve::AskInterval(curve, interval) != MX_ERROR_none ||
      ToMXApi::Common::IsBCurveClamped(bcurve, clamped) != MX_ERROR_none || !clamped)
    return MX_ENTITY_null;
  // Exactly one end must match. A parameter near neither end gives no place to cut, and one near
  // both, as on a very short interval, does not say which end to drop.
  bool nearStart = false, nearEnd = false;
  if (ToMXApi::Curve::IsAtIntervalEnds(curve, interval, t, tolerance, nearStart, nearEnd) !=
          MX_ERROR_none ||
      nearStart == nearEnd)
    return MX_ENTITY_null;
  // With the interval [0, 1] and a fault at 0, the part kept is [1.5e-11, 1]; with a fault at 1 it
  // is [0, 1 - 1.5e-11].
  const MX_INTERVAL_t kept = nearStart ? MX_INTERVAL_t{t + kTrimGap, interval.high}
                                       : MX_INTERVAL_t{interval.low, t - kTrimGap};
  MX_BCURVE_t shortened = MX_ENTITY_null;
  if (ToMXApi::Common::MakeBCurveFromCurve(bcurve, kept, shortened) != MX_ERROR_none)
    return MX_ENTITY_null;
  return shortened;
}

}  // namespace mendrix
