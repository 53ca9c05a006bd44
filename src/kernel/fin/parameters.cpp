/*
 * Samples a fin in the (u, v) space of its surface and finds the side of a parameter box along
 * which it runs. Sampling steps through the curve's parameter in the fin's direction, and a sample
 * that the kernel finds out of range can be projected onto the surface instead. The side search
 * takes the fin's own box, turns the model-space tolerance into one for each parameter, and
 * compares the boxes one parameter at a time through Extent.
 */
#include "kernel/fin/parameters.h"

#include <algorithm>
#include <cmath>

#include <vormel/errors.h>
#include <vormel/face_geometry.h>
#include <vormel/surface.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/util/params/periodic.h"
#include "kernel/curve/queries.h"
#include "kernel/fin/geometry.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/evaluation.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/values/parameters.h"

namespace mendrix::ToMXApi::Fin {

namespace {

// What the search for a side answers in place of the kernel's internal failure.
constexpr int kFinBoxFailed = 1;

bool ProjectsParametersOutOfRange() { return BehaviourAtLeast(Release(31, 0, 4)); }

// Appends the parameters of the surface's point nearest the curve's.
bool AppendByProjection(MX_FIN_t fin, MX_CURVE_t curve, double param,
                        std::vector<MX_UV_t>& parameters) {
  MX_SURF_t surf = MX_ENTITY_null;
  MX_VECTOR_t position{};
  MX_UV_t uv{};
  // The latest sample is the hint, and with kept parameters it may be that of the previous fin.
  // The pointer leads into the vector, so it must not be used after push_back, which can move the
  // elements.
  const MX_UV_t* hint = parameters.empty() ? nullptr : &parameters.back();
  if (AskSurf(fin, surf) != MX_ERROR_none || Curve::Eval(curve, param, position) != MX_ERROR_none ||
      Surf::RangeParamWithHint(surf, position, hint, uv.u, uv.v) != MX_ERROR_none) {
    return false;
  }
  parameters.push_back(uv);
  return true;
}

void UnwrapOnSurfaceOf(MX_FIN_t fin, std::vector<MX_UV_t>& parameters) {
  MX_SURF_t surf = MX_ENTITY_null;
  bool periodic[2] = {};
  MX_INTERVAL_t ranges[2] = {};
  // On failure the parameters stay as they were, wrapped.
  if (AskSurf(fin, surf) != MX_ERROR_none ||
      Surf::AskPeriodicity(surf, periodic[0], periodic[1], &ranges[0], &ranges[1]) != MX_ERROR_none)
    return;
  // Each axis is unwrapped by itself, with the length of its range as the period.
  for (const int axis : {0, 1}) {
    if (periodic[axis])
      UnwrapPeriodicSequence(parameters, axis, IntervalLength(ranges[axis]), ranges[axis].low);
  }
}

// A distance in model space as steps in u and v, where the surface moves fastest within the box.
MX_UV_t ParameterTolerances(MX_FIN_t fin, const MX_UVBOX_t& box, double tolerance) {
  MX_SURF_t surf = MX_ENTITY_null;
  MX_INTERVAL_t uSpeed{}, vSpeed{};
  // After a failure both steps are 0. The comparisons in Extent are strict, so no parameter then
  // counts as constant and the search finds no side.
  if (AskSurf(fin, surf) != MX_ERROR_none ||
      Surf::AskDerivativeScales(surf, box, uSpeed, vSpeed) != MX_ERROR_none)
    return {};
  // A tolerance of 0.01 at speed 4 gives a step of 0.0025. Speed 0 cannot be divided by, so the
  // tolerance is then taken as it is.
  const auto scaled = [tolerance](double speed) {
    return speed == 0.0 ? tolerance : tolerance / speed;
  };
  return {scaled(uSpeed.high), scaled(vSpeed.high)};
}

// One parameter's view of a fin in a box.
struct Extent {
  MX_INTERVAL_t fin;
  MX_INTERVAL_t box;
  double tolerance;
  Surf::Side lowSide, highSide;

  bool IsConstant() const { return IntervalLength(fin) < tolerance; }
  // A fin that reaches past the box spans it too, as the differences are signed. With box [0, 1],
  // tolerance 0.01 and fin [0.005, 1.2] they are 0.005 and -0.2, both below the tolerance.
  bool SpansBox() const { return fin.low - box.low < tolerance && box.high - fin.high < tolerance; }
  // Looks at fin.low alone, so it has meaning only where IsConstant holds. The low side is tested
  // first and wins in a box narrower than the tolerance.
  Surf::Side Side() const {
    if (std::abs(fin.low - box.low) < tolerance) return lowSide;
    return std::abs(fin.low - box.high) < tolerance ? highSide : Surf::Side::kNone;
  }
};

}  // namespace

int FindSurfParameters(MX_FIN_t fin, int count, std::vector<MX_UV_t>& parameters,
                       Existing existing) {
  if (existing == Existing::kClear) parameters.clear();
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sense = true;
  if (const int code = AskOrientedGeometry(fin, curve, interval, sense)) return code;
  if (curve == MX_ENTITY_null) return MX_ERROR_missing_geometry;

  // `count` samples have count - 1 gaps, and the maximum keeps a single sample from dividing by
  // zero. Against the curve the walk starts at the high end: interval [2, 6] with 5 samples gives
  // 6, 5, 4, 3, 2.
  const double step = (sense ? 1 : -1) * IntervalLength(interval) / std::max(count - 1, 1);
  int code = MX_ERROR_none;
  for (int i = 0; i < count; ++i) {
    const double param = (sense ? interval.low : interval.high) + i * step;
    MX_UV_t uv{};
    code = MX_FIN_find_surf_parameters(fin, param, &uv);
    if (code == MX_ERROR_none) {
      parameters.push_back(uv);
    } else if (code == MX_ERROR_parameter_out_of_range && ProjectsParametersOutOfRange()) {
      // Unlike other failed samples, a failed projection ends the sampling at once, with the
      // kernel's out-of-range code.
      if (!AppendByProjection(fin, curve, param, parameters)) return code;
      code = MX_ERROR_none;
    }
  }
  return code;
}

int FindSurfParamsOfFins(const std::vector<int>& fins, int countPerFin,
                         std::vector<MX_UV_t>& parameters, bool unwrap) {
  parameters.clear();
  for (const MX_FIN_t fin : fins) {
    // The samples of earlier fins must survive each call, hence kKeep.
    if (const int code = FindSurfParameters(fin, countPerFin, parameters, Existing::kKeep)) {
      parameters.clear();
      return code;
    }
  }
  // Unwrapping waits until all samples are in, so that jumps from one fin to the next are treated
  // like those within a fin.
  if (unwrap && !fins.empty()) UnwrapOnSurfaceOf(fins.front(), parameters);
  return MX_ERROR_none;
}

int FindSurfParametersAt(MX_FIN_t fin, double fraction, MX_UV_t& uv) {
  uv = {};
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sense = true;
  if (const int code = AskOrientedGeometry(fin, curve, interval, sense)) return code;
  // The fraction is of the parameter interval and not of arc length. On [2, 6] a fraction of 0.25
  // gives 3 for a fin along its curve and 5 for one against it.
  const double along = std::clamp(fraction, 0.0, 1.0) * IntervalLength(interval);
  return MX_FIN_find_surf_parameters(fin, sense ? interval.low + along : interval.high - along,
                                     &uv);
}

int FindUVBoxGuarded(MX_FIN_t fin, MX_UVBOX_t& box) {
  box = {};
  // Set before the kernel call, so that there is a state to return to.
  ScopedMark mark;
  const int code = MX_FIN_find_uvbox(fin, &box);
  if (code == MX_ERROR_internal_failure) mark.RollBack();
  return code;
}

int FindSideOfSurfBox(MX_FIN_t fin, const MX_UVBOX_t& box, Surf::Side& side, double& parameter,
                      MX_INTERVAL_t& range, bool& spansSide, double tolerance) {
  side = Surf::Side::kNone;
  parameter = 0.0;
  range = {};
  spansSide = false;
  MX_UVBOX_t finBox;
  if (const int code = FindUVBoxGuarded(fin, finBox))
    return code == MX_ERROR_internal_failure ? kFinBoxFailed : code;

  const MX_UV_t tolerances = ParameterTolerances(fin, finBox, tolerance);
  const Extent u{{finBox.umin, finBox.umax},
                 {box.umin, box.umax},
                 tolerances.u,
                 Surf::Side::kULow,
                 Surf::Side::kUHigh};
  const Extent v{{finBox.vmin, finBox.vmax},
                 {box.vmin, box.vmax},
                 tolerances.v,
                 Surf::Side::kVLow,
                 Surf::Side::kVHigh};
  // A fin that varies in both parameters follows no side, and the outputs keep their reset values.
  if (!u.IsConstant() && !v.IsConstant()) return MX_ERROR_none;
  // Where both are constant, as for a very short fin, u is the one taken as fixed.
  const Extent& across = u.IsConstant() ? u : v;
  const Extent& along = u.IsConstant() ? v : u;
  // Set before the side is known, so a fin on a parameter line inside the box still reports its
  // parameter, with side kNone.
  parameter = across.fin.low;
  side = across.Side();
  if (side == Surf::Side::kNone) return MX_ERROR_none;
  range = along.fin;
  spansSide = along.SpansBox();
  return MX_ERROR_none;
}

int FindSideOfFaceBox(MX_FIN_t fin, Surf::Side& side, double& parameter, bool& spansSide,
                      double tolerance) {
  side = Surf::Side::kNone;
  parameter = 0.0;
  spansSide = false;
  MX_SURF_t surf = MX_ENTITY_null;
  MX_UVBOX_t box{};
  if (AskSurf(fin, surf) != MX_ERROR_none || MX_SURF_ask_uvbox(surf, &box) != MX_ERROR_none)
    return MX_ERROR_none;
  MX_INTERVAL_t range;
  return FindSideOfSurfBox(fin, box, side, parameter, range, spansSide, tolerance);
}

}  // namespace mendrix::ToMXApi::Fin
