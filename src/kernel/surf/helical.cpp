#include "kernel/surf/helical.h"

#include <cmath>
#include <numbers>
#include <optional>

#include <vormel/spline_fit.h>

#include "core/util/geometry/lines_and_planes.h"
#include "kernel/codes.h"
#include "kernel/common/bsurf.h"
#include "kernel/curve/queries.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/parameters.h"

namespace mendrix::ToMXApi::Surf {
namespace {

constexpr double kHelixTolerance = 1e-7;

// How many turns from the middle of the profile the two v ends of the surface lie. An angle leaves
// the whole turns open, so those nearest to the turns asked for are taken.
std::optional<MX_INTERVAL_t> MeasureTurns(MX_SURF_t surf, MX_CURVE_t profile,
                                          const MX_INTERVAL_t& interval, const MX_AXIS_t& axis,
                                          bool rightHanded, const MX_INTERVAL_t& asked) {
  MX_VECTOR_t middle{}, start{}, end{};
  MX_UVBOX_t box{};
  if (Curve::FindVectors(profile, interval, middle, /*atMidParam=*/true) != MX_ERROR_none ||
      AskUVBox(surf, box) != MX_ERROR_none ||
      EvalAt(surf, UVBoxCentre(box).u, box.vmin, start) != MX_ERROR_none ||
      EvalAt(surf, UVBoxCentre(box).u, box.vmax, end) != MX_ERROR_none) {
    return std::nullopt;
  }
  const MX_VECTOR_t foot = ProjectPointOnLine(middle, axis.location, axis.direction);
  const MX_VECTOR_t outwards = UnitVector(middle - foot);
  const MX_VECTOR_t onwards = Cross(axis.direction, outwards);
  const auto turnsAt = [&](const MX_VECTOR_t& position, double expected) {
    const double angle = std::atan2(Dot(position - foot, onwards), Dot(position - foot, outwards));
    const double fraction = (rightHanded ? angle : -angle) / (2.0 * std::numbers::pi);
    return fraction + std::round(expected - fraction);
  };
  return MX_INTERVAL_t{turnsAt(start, asked.low), turnsAt(end, asked.high)};
}

double MapLinearly(double value, const MX_INTERVAL_t& from, const MX_INTERVAL_t& to) {
  return (value - from.low) / IntervalLength(from) * IntervalLength(to) + to.low;
}

}  // namespace

int MakeHelicalSurf(MX_CURVE_t profile, const MX_INTERVAL_t& interval,
                    const MX_VECTOR_t& axisLocation, const MX_VECTOR_t& axisDirection,
                    const MX_INTERVAL_t& turns, double pitch, double radialGrowth, bool rightHanded,
                    MX_SURF_t& surf, const MX_INTERVAL_t* uRange, const MX_INTERVAL_t* vMap,
                    MX_INTERVAL_t* measuredTurns) {
  surf = MX_ENTITY_null;
  const MX_AXIS_t axis{axisLocation, axisDirection};
  const MX_HAND_t hand = rightHanded ? MX_HAND_right : MX_HAND_left;
  ScopedEntity made;
  if (const int code = MX_CURVE_make_helical_surf(profile, interval, &axis, hand, turns, pitch,
                                                  radialGrowth, kHelixTolerance, &made.Out())) {
    return code;
  }
  const auto measured = MeasureTurns(made.Get(), profile, interval, axis, rightHanded, turns);
  if (!measured) return MX_ERROR_unsuitable_entity;

  MX_INTERVAL_t vRange = *measured;
  if (vMap)
    vRange = {MapLinearly(vRange.low, turns, *vMap), MapLinearly(vRange.high, turns, *vMap)};
  if (measuredTurns) *measuredTurns = *measured;
  if (const int code = Common::ReparameteriseBSurf(made.Get(), uRange, &vRange)) return code;
  surf = made.Release();
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Surf
