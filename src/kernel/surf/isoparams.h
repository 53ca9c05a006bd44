// New curves of constant u or v. A function that makes several leaves none behind when it fails.
#pragma once

#include <array>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Surf {

// None of these resets the curve. An `independent` one is not built on the surface.
int MakeCurveIsoparam(MX_SURF_t surf, double param, bool inU, MX_CURVE_t& curve,
                      MX_INTERVAL_t* interval = nullptr, bool independent = false);
int MakeCurveUIsoparam(MX_SURF_t surf, double u, MX_CURVE_t& curve);
int MakeCurveVIsoparam(MX_SURF_t surf, double v, MX_CURVE_t& curve);
// The same, but always a B-curve on a B-surface.
int MakeUIsoparam(MX_SURF_t surf, double u, MX_CURVE_t& curve);
int MakeVIsoparam(MX_SURF_t surf, double v, MX_CURVE_t& curve);

enum class Side { kNone, kULow, kUHigh, kVLow, kVHigh };

// At a side of the surface or of a box. Where the surface collapses the curve is 0, and so is the
// code. No side gives MX_ERROR_unsuitable_entities.
int MakeBoundIsoparam(MX_SURF_t surf, Side side, MX_CURVE_t& curve);
int MakeBoxSideIsoparam(MX_SURF_t surf, const MX_UVBOX_t& box, Side side, MX_CURVE_t& curve);

// At u low, v low, u high and v high. A failure leaves the output untouched.
int MakeBoundaryIsoparams(MX_SURF_t surf, std::array<MX_CURVE_t, 4>& curves);

// The seams of the directions in which `other` is not periodic; 0 where there is none.
int MakeSeamIsoparams(MX_SURF_t surf, MX_SURF_t other, MX_CURVE_t& uSeam, MX_CURVE_t& vSeam);

// Whether the curve at `param` lies within the tolerance of those at the two `others`.
int IsoparamCoincidesWith(MX_SURF_t surf, const std::array<double, 2>& others, bool inU,
                          double param, double tolerance, bool& onFirst, bool& onSecond);

}  // namespace mendrix::ToMXApi::Surf
