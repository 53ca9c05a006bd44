#include "kernel/surf/isoparams.h"

#include <vormel/surface.h>

#include "core/fit/curve_deviation.h"
#include "kernel/codes.h"
#include "kernel/common/bsurf.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/classes.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/values/thresholds.h"

namespace mendrix::ToMXApi::Surf {
namespace {

int MakeAnyIsoparam(MX_SURF_t surf, bool inU, double param, MX_CURVE_t& curve) {
  return inU ? MakeCurveUIsoparam(surf, param, curve) : MakeCurveVIsoparam(surf, param, curve);
}

int MakeIsoparamByClass(MX_SURF_t surf, bool inU, double param, MX_CURVE_t& curve) {
  bool isBSurf = false;
  if (const int code = IsClass4006(surf, isBSurf)) return code;
  return isBSurf ? Common::MakeBSurfIsoparam(surf, inU, param, curve)
                 : MakeAnyIsoparam(surf, inU, param, curve);
}

// A null box is the surface's own.
int MakeSideIsoparam(MX_SURF_t surf, const MX_UVBOX_t* box, Side side, MX_CURVE_t& curve) {
  curve = MX_ENTITY_null;
  if (side == Side::kNone) return MX_ERROR_unsuitable_entities;
  SurfParams params{};
  if (const int code = AskParamsRaw(surf, params)) return code;

  const bool inU = side == Side::kULow || side == Side::kUHigh;
  const bool isLow = side == Side::kULow || side == Side::kVLow;
  const MX_PARAM_RANGE_t& own = params[inU ? 0 : 1];
  MX_INTERVAL_t range = own.range;
  if (box != nullptr)
    range = inU ? MX_INTERVAL_t{box->umin, box->umax} : MX_INTERVAL_t{box->vmin, box->vmax};

  const MX_BOUND_t bound = isLow ? own.low_bound : own.high_bound;
  const double inset = isLow ? range.low - own.range.low : own.range.high - range.high;
  if (bound == MX_BOUND_collapsed && inset <= kParamResolution) return MX_ERROR_none;
  return MakeIsoparamByClass(surf, inU, isLow ? range.low : range.high, curve);
}

}  // namespace

int MakeCurveIsoparam(MX_SURF_t surf, double param, bool inU, MX_CURVE_t& curve,
                      MX_INTERVAL_t* interval, bool independent) {
  const MX_SURF_make_curve_isoparam_o_t options{
      .o_t_version = 1,
      .kind = independent ? MX_ISOCURVE_independent : MX_ISOCURVE_any,
      .want_interval = interval != nullptr};
  MX_INTERVAL_t covered{};
  const int code = MX_SURF_make_curve_isoparam(surf, param, inU ? MX_DIRECTION_u : MX_DIRECTION_v,
                                               &options, &curve, &covered);
  if (interval) *interval = code == MX_ERROR_none ? covered : MX_INTERVAL_t{};
  return code;
}

int MakeCurveUIsoparam(MX_SURF_t surf, double u, MX_CURVE_t& curve) {
  return MX_SURF_make_curve_u_isoparam(surf, u, &curve);
}

int MakeCurveVIsoparam(MX_SURF_t surf, double v, MX_CURVE_t& curve) {
  return MX_SURF_make_curve_v_isoparam(surf, v, &curve);
}

int MakeUIsoparam(MX_SURF_t surf, double u, MX_CURVE_t& curve) {
  return MakeIsoparamByClass(surf, /*inU=*/true, u, curve);
}

int MakeVIsoparam(MX_SURF_t surf, double v, MX_CURVE_t& curve) {
  return MakeIsoparamByClass(surf, /*inU=*/false, v, curve);
}

int MakeBoundIsoparam(MX_SURF_t surf, Side side, MX_CURVE_t& curve) {
  return MakeSideIsoparam(surf, nullptr, side, curve);
}

int MakeBoxSideIsoparam(MX_SURF_t surf, const MX_UVBOX_t& box, Side side, MX_CURVE_t& curve) {
  return MakeSideIsoparam(surf, &box, side, curve);
}

int MakeBoundaryIsoparams(MX_SURF_t surf, std::array<MX_CURVE_t, 4>& curves) {
  MX_UVBOX_t box{};
  if (const int code = AskUVBox(surf, box)) return code;
  const std::array params{box.umin, box.vmin, box.umax, box.vmax};
  std::array<ScopedEntity, 4> made;
  for (std::size_t side = 0; side < made.size(); ++side) {
    if (const int code = MakeAnyIsoparam(surf, side % 2 == 0, params[side], made[side].Out()))
      return code;
    if (!made[side]) return MX_ERROR_unsuitable_entity;
  }
  for (std::size_t side = 0; side < made.size(); ++side) curves[side] = made[side].Release();
  return MX_ERROR_none;
}

int MakeSeamIsoparams(MX_SURF_t surf, MX_SURF_t other, MX_CURVE_t& uSeam, MX_CURVE_t& vSeam) {
  uSeam = vSeam = MX_ENTITY_null;
  bool inU = false, inV = false;
  if (const int code = PeriodicOnlyInFirst(surf, other, inU, inV)) return code;
  ScopedEntity first;
  if (inU) {
    if (const int code = MakeBoundIsoparam(surf, Side::kULow, first.Out())) return code;
  }
  if (inV) {
    if (const int code = MakeBoundIsoparam(surf, Side::kVLow, vSeam)) return code;
  }
  uSeam = first.Release();
  return MX_ERROR_none;
}

int IsoparamCoincidesWith(MX_SURF_t surf, const std::array<double, 2>& others, bool inU,
                          double param, double tolerance, bool& onFirst, bool& onSecond) {
  onFirst = onSecond = false;
  ScopedEntity curve, first, second;
  if (const int code = MakeAnyIsoparam(surf, inU, param, curve.Out())) return code;
  if (const int code = MakeAnyIsoparam(surf, inU, others[0], first.Out())) return code;
  if (const int code = MakeAnyIsoparam(surf, inU, others[1], second.Out())) return code;
  onFirst = CurveEndsDeviationFromGeom(curve.Get(), first.Get(), tolerance);
  onSecond = CurveEndsDeviationFromGeom(curve.Get(), second.Get(), tolerance);
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Surf
