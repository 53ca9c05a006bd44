/*
 * Joins the curve pieces into one B-curve, then heals its discontinuities through a wrapper and
 * makes a new entity from that. Healing is optional: only a failed join yields null at once.
 */
#include "core/simplify/healed_bcurve.h"

#include <numbers>
#include <vector>

#include "core/healutil/replacement/curve_spline_conversion.h"
#include "core/kw/heal_wrapped_geom.h"
#include "kernel/common/entity.h"

namespace mendrix {
namespace {

constexpr double kHealingAngle = std::numbers::pi;
constexpr double kHealingTolerance = 1e-6;

}  // namespace

MX_CURVE_t MakeHealedBCurve(std::span<const MX_CURVE_t> curves,
                            std::span<const MX_INTERVAL_t> intervals) {
  const MX_CURVE_t joined =
      CreateJoinedBCurve(std::vector<MX_CURVE_t>(curves.begin(), curves.end()),
                         std::vector<MX_INTERVAL_t>(intervals.begin(), intervals.end()));
  if (joined == MX_ENTITY_null) return MX_ENTITY_null;
  KW_BCurve wrapper(joined);
  if (HealWrappedGeom(wrapper, /*removeDiscontinuities=*/true, /*removeSelfIntersections=*/false,
                      /*closeEnds=*/false, kHealingAngle,
                      kHealingTolerance) != MND_ERROR_no_errors) {
    // The joined curve is still usable when healing fails, so it is returned as it was joined.
    return joined;
  }
  const MX_CURVE_t rebuilt = wrapper.CreateEntity();
  // The wrapper may answer with the same tag, and deleting that would destroy the result.
  if (rebuilt != joined) ToMXApi::Common::DeleteEntity(joined);
  return rebuilt;
}

}  // namespace mendrix
