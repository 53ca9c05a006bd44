/*
 * Makes curves by fitting splines through positions, by converting or approximating existing
 * curves, and by reversing them, and also makes wire bodies and swept surfaces from curves. The
 * two spline functions differ in the closing span and the chord limit and share one kernel call,
 * which accepts a result only if it is a single curve within tolerance. The B-curve conversions
 * come in an older form that reports exactness, a second form that reports deviation and
 * smoothing, and a batch form. Functions for the whole curve first ask for its interval and then
 * convert over that. New geometry that fails a check is deleted before the return, so the caller
 * owns only what arrives in the output.
 */
#include "kernel/curve/creation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include <vormel/curve.h>
#include <vormel/derived_geom.h>
#include <vormel/sheets.h>
#include <vormel/spline_fit.h>

#include "api/version.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/kernel_result.h"
#include "kernel/scoped_geom.h"
#include "kernel/values/vector.h"

namespace mendrix::ToMXApi::Curve {
namespace {

// Affects CreateSplineFromVector alone; CreateSplineFromPositions gives its periodic splines a
// closing span whatever the release.
bool PeriodicSplineHasClosingSpan() { return BehaviourAtLeast(Release(28, 1, 0)); }

// Borrows everything it points to, so the caller's data must outlive the call to CreateSpline.
// Neither span may be empty, which both callers ensure by asking for at least two entries in each.
struct SplineRequest {
  std::span<const MX_VECTOR_t> positions;
  std::span<const double> params;
  bool periodic;
  double closingSpan;  // in parameters, of a periodic spline
  const MX_VECTOR_t* endDerivatives;
  double tolerance;
  bool limitChords;
  double acceptedTolerance;
};

// Writes `bcurve` only on success and relies on the callers to have set it to 0 before.
int CreateSpline(const SplineRequest& request, MX_BCURVE_t& bcurve) {
  // The indices 0, 1, 2 and so on tie parameter i to position i. They count the parameters, not
  // the positions.
  std::vector<int> indices(request.params.size());
  std::iota(indices.begin(), indices.end(), 0);
  // A periodic spline needs room after the last position to return to the first. Parameters 0, 1,
  // 2, 3 with a closing span of 1 give the range 0 to 4; without periodicity it ends at 3.
  MX_BCURVE_create_spline_2_o_t options{
      .o_t_version = 2,
      .first_param = request.params.front(),
      .last_param = request.params.back() + (request.periodic ? request.closingSpan : 0.0),
      .n_params = CountOf(request.params),
      .params = request.params.data(),
      .param_indices = indices.data(),
      .method = MX_SPLINE_method_default,
      .have_fit_tolerance = true,
      .fit_tolerance = request.tolerance,
      .have_chord_tolerance = request.limitChords,
      .chord_tolerance = request.limitChords ? request.tolerance : 0.0,
      .is_periodic = request.periodic,
      .smoothing = MX_SPLINE_smoothing_default,
      .splitting = MX_SPLINE_splitting_none,
      .behaviour = MX_SPLINE_behaviour_current};
  // First derivatives at the first and the last position: with five positions the indices are 0
  // and 4. The options keep pointers to both arrays, so these must live until the kernel call and
  // cannot move into the block below.
  const std::array orders{1, 1};
  const std::array ends{0, CountOf(request.positions) - 1};
  if (request.endDerivatives != nullptr && !request.periodic) {
    options.n_derivatives = CountOf(ends);
    options.derivatives = request.endDerivatives;
    options.derivative_orders = orders.data();
    options.derivative_indices = ends.data();
  }

  KernelResult<MX_BCURVE_spline_r_t, MX_BCURVE_spline_r_f> result;
  if (const int code = MX_BCURVE_create_spline_2(CountOf(request.positions),
                                                 request.positions.data(), &options, &result)) {
    return code;
  }
  // The larger tolerance decides. With a fit tolerance of 0.001 and an accepted one of 0.01, a
  // deviation of 0.005 passes although the fit missed its own goal.
  if (result.n_splines == 1 && result.status == MX_SPLINE_status_made &&
      result.splines[0].deviation <= std::max(request.tolerance, request.acceptedTolerance)) {
    bcurve = result.splines[0].bcurve;
    return MX_ERROR_none;
  }
  // The splines are geometry of their own in the session, apart from the result structure that
  // lists them. Dropping their tags here would leave them behind, so they are deleted first.
  std::vector<MX_BCURVE_t> rejected;
  for (int index = 0; index < result.n_splines; ++index)
    rejected.push_back(result.splines[index].bcurve);
  Geom::DeleteSingles(rejected);
  return MX_ERROR_not_one_curve;
}

// Holds what the kernel says about a conversion beside the curve itself. Callers that need only
// the curve use a temporary; MakeBCurveWithin keeps the object to judge the result.
struct Conversion {
  MX_BCURVE_MADE_t status = MX_BCURVE_MADE_within_tolerance;
  double deviation = 0.0;
  MX_BFORM_SMOOTHED_t smoothed = MX_BFORM_SMOOTHED_yes;

  int Run(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
          const MX_CURVE_make_bcurve_2_o_t& options, MX_BCURVE_t& bcurve) {
    bcurve = MX_ENTITY_null;
    return MX_CURVE_make_bcurve_2(curve, interval, &options, &status, &bcurve, &deviation,
                                  &smoothed);
  }
};

// The continuity is filled in even without smoothing, but only enforced smoothing asks the kernel
// to meet it.
MX_CURVE_make_bcurve_2_o_t ConversionOptions(double tolerance, bool smooth,
                                             MX_CONTINUITY_t continuity) {
  MX_CURVE_make_bcurve_2_o_t options = MX_CURVE_make_bcurve_2_o_defaults;
  options.tolerance = tolerance;
  options.smoothing = smooth ? MX_BFORM_SMOOTHING_enforced : MX_BFORM_SMOOTHING_none;
  options.continuity = continuity;
  return options;
}

}  // namespace

int CreateSplineFromPositions(std::span<const MX_VECTOR_t> positions,
                              std::span<const double> params, bool periodic, double tolerance,
                              double acceptedTolerance, MX_BCURVE_t& bcurve,
                              const MX_VECTOR_t* endDerivatives) {
  bcurve = MX_ENTITY_null;
  if (positions.size() < 2 || params.size() < 2) return MX_ERROR_too_few_points;
  const double lastChord = Distance(positions.back(), positions[positions.size() - 2]);
  const double lastSpan = std::abs(params.back() - params[params.size() - 2]);
  // Carries the parameter speed of the last span over to the closing one. A last chord of 2 over a
  // span of 0.5 gives 0.25 per unit length, so a closing distance of 4 gets a span of 1. If the
  // last two positions coincide there is no speed to measure, and 1 avoids dividing by almost
  // nothing.
  const double paramsPerLength = lastChord < kNullLength ? 1.0 : lastSpan / lastChord;
  return CreateSpline(
      {.positions = positions,
       .params = params,
       .periodic = periodic,
       .closingSpan = Distance(positions.front(), positions.back()) * paramsPerLength,
       .endDerivatives = endDerivatives,
       .tolerance = tolerance,
       .limitChords = true,
       .acceptedTolerance = acceptedTolerance},
      bcurve);
}

int CreateSplineFromVector(std::span<const MX_VECTOR_t> positions, std::span<const double> params,
                           bool periodic, double tolerance, double acceptedTolerance,
                           MX_BCURVE_t& bcurve, const MX_VECTOR_t* endDerivatives) {
  bcurve = MX_ENTITY_null;
  if (positions.size() < 2 || params.size() < 2) return MX_ERROR_too_few_points;
  // Used directly as a parameter span, which is what gives unit speed: a gap of 4 adds 4 to the
  // parameter range.
  const double closingChord = Distance(positions.front(), positions.back());
  return CreateSpline({.positions = positions,
                       .params = params,
                       .periodic = periodic,
                       .closingSpan = PeriodicSplineHasClosingSpan() ? closingChord : 0.0,
                       .endDerivatives = endDerivatives,
                       .tolerance = tolerance,
                       .limitChords = false,
                       .acceptedTolerance = acceptedTolerance},
                      bcurve);
}

int CreateFittedBCurve(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double tolerance,
                       double angularTolerance, bool allowRational, MX_BCURVE_t& bcurve) {
  bcurve = MX_ENTITY_null;
  const MX_BCURVE_create_fitted_o_t options{.o_t_version = 2,
                                            .source = MX_FIT_source_curve,
                                            .curve = curve,
                                            .interval = interval,
                                            .tolerance = tolerance,
                                            .angular_tolerance = angularTolerance,
                                            .allow_rational = allowRational};
  // The scope owns whatever the kernel made until the status has been checked. A curve that is not
  // released below is deleted on return, and the output stays 0.
  ScopedSingleGeomTag fitted;
  MX_FIT_r_t fit{};
  if (const int code = MX_BCURVE_create_fitted(&options, &fitted.Out(), &fit)) return code;
  if (fit.status == MX_FIT_status_curve_fitted) bcurve = fitted.Release();
  return MX_ERROR_none;
}

int MakeApprox(MX_CURVE_t curve, double tolerance, MX_CURVE_t& approximation) {
  MX_INTERVAL_t whole{};
  // The kernel wants an explicit interval even for the whole curve. If this query fails,
  // `approximation` has not been touched.
  if (const int code = AskInterval(curve, whole)) return code;
  const MX_CURVE_make_approx_o_t options{.o_t_version = 2,
                                         .form = MX_APPROX_form_bcurve,
                                         .tolerance = tolerance,
                                         .continuity = MX_CONTINUITY_c1};
  return MX_CURVE_make_approx(curve, whole, &options, &approximation);
}

int MakeBCurve(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double tolerance,
               MX_BCURVE_t& bcurve) {
  return MakeBCurveRaw(curve, interval, /*cubic=*/false, /*polynomial=*/false, tolerance, bcurve);
}

int MakeBCurveOverInterval(MX_CURVE_t curve, double tolerance, MX_BCURVE_t& bcurve) {
  // MakeBCurve resets the output too, but is never reached if the interval query fails.
  bcurve = MX_ENTITY_null;
  MX_INTERVAL_t whole{};
  if (const int code = AskInterval(curve, whole)) return code;
  return MakeBCurve(curve, whole, tolerance, bcurve);
}

int MakeBCurveRaw(MX_CURVE_t curve, const MX_INTERVAL_t& interval, bool cubic, bool polynomial,
                  double tolerance, MX_BCURVE_t& bcurve) {
  // Required by the call and then dropped; callers that care whether the conversion is exact use
  // MakeBCurveExact.
  bool exact = false;
  return MakeBCurveExact(curve, interval, cubic, polynomial, tolerance, bcurve, exact);
}

int MakeBCurveExact(MX_CURVE_t curve, const MX_INTERVAL_t& interval, bool cubic, bool polynomial,
                    double tolerance, MX_BCURVE_t& bcurve, bool& exact) {
  bcurve = MX_ENTITY_null;
  // Wrapped so that AskFlag can supply the kernel's logical and hand it on as a bool. The curve's
  // tag goes to the caller's output directly.
  const auto convert = [&](MX_LOGICAL_t* isExact) {
    return MX_CURVE_make_bcurve(curve, interval, cubic, polynomial, tolerance, &bcurve, isExact);
  };
  return AskFlag(convert, exact);
}

int MakeBCurve2OverInterval(MX_CURVE_t curve, double tolerance, bool smooth, MX_BCURVE_t& bcurve) {
  // Run resets the output as well, but too late for the early return below.
  bcurve = MX_ENTITY_null;
  MX_INTERVAL_t whole{};
  if (const int code = AskInterval(curve, whole)) return code;
  return Conversion().Run(curve, whole, ConversionOptions(tolerance, smooth, MX_CONTINUITY_c1),
                          bcurve);
}

int MakeBCurve2(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double tolerance,
                MX_BCURVE_t& bcurve) {
  return Conversion().Run(curve, interval,
                          ConversionOptions(tolerance, /*smooth=*/true, MX_CONTINUITY_c2), bcurve);
}

int MakeBCurveWithin(MX_CURVE_t curve, double tolerance, MX_BCURVE_t& bcurve) {
  bcurve = MX_ENTITY_null;
  // Stays true for a curve that is not a B-curve, so the conversion may then give a rational
  // result. A B-curve replaces it by its own answer, and a polynomial one thereby demands a
  // polynomial result.
  bool rational = true;
  // False only for a B-curve that could not be asked whether it is rational. The conversion still
  // runs and can report its own error, but its curve is not handed out.
  const bool isKnown = Common::AskEntityClass(curve) != MX_CLASS_bcurve ||
                       Common::IsBCurveRational(curve, rational) == MX_ERROR_none;
  MX_INTERVAL_t whole{};
  if (const int code = AskInterval(curve, whole)) return code;

  auto options = ConversionOptions(tolerance, /*smooth=*/true, MX_CONTINUITY_g1);
  options.polynomial = !rational;
  Conversion conversion;
  ScopedSingleGeomTag made;
  if (const int code = conversion.Run(curve, whole, options, made.Out())) return code;
  // A kernel call that succeeds may still miss the tolerance or the smoothness, so both are
  // checked here. With a tolerance of 0.01 and a deviation of 0.02 the curve is deleted by its
  // scope, and the caller gets 0 without an error. Callers must test the tag as well as the code.
  if (isKnown && conversion.smoothed == MX_BFORM_SMOOTHED_yes &&
      conversion.deviation <= tolerance) {
    bcurve = made.Release();
  }
  return MX_ERROR_none;
}

int MakeBCurveArray(std::span<const MX_CURVE_t> curves, std::span<const MX_INTERVAL_t> intervals,
                    std::vector<MX_BCURVE_t>& bcurves, std::vector<MX_BCURVE_MADE_t>& statuses,
                    double tolerance, const BCurveDemands& demands) {
  // Interval i belongs to curve i. Surplus intervals are ignored, but too few would make the
  // kernel read past the end of the array.
  if (intervals.size() < curves.size()) return MX_ERROR_bad_argument;
  MX_CURVE_make_bcurve_array_o_t options = MX_CURVE_make_bcurve_array_o_defaults;
  options.tolerance = tolerance;
  options.has_degree = demands.hasDegree;
  if (demands.hasDegree) options.degree = demands.degree;
  // Without this demand the smoothing and the continuity keep the kernel's defaults, as the degree
  // does without its own flag.
  if (demands.hasContinuity) {
    options.smoothing = MX_BFORM_SMOOTHING_enforced;
    options.continuity = demands.continuity;
  }
  options.polynomial = demands.polynomial;
  options.reserved = demands.reserved;
  options.behaviour = demands.behaviour;

  std::vector<MX_CURVE_make_bcurve_array_r_t> results(curves.size());
  if (const int code = MX_CURVE_make_bcurve_array(CountOf(curves), curves.data(), intervals.data(),
                                                  &options, results.data())) {
    return code;
  }
  // Reached only when the whole call succeeds, so a failure appends nothing. Every result is
  // appended, whatever its status, to keep the lists in step: with three entries there before,
  // curve 0 lands at index 3 in both.
  for (const auto& result : results) {
    bcurves.push_back(result.bcurve);
    statuses.push_back(result.status);
  }
  return MX_ERROR_none;
}

int MakeCurveNoOp(MX_CURVE_t& made) {
  made = MX_ENTITY_null;
  return MX_ERROR_none;
}

int MakeWireBody(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_BODY_t& body) {
  // After a success the caller must give up its own claim to the curve, as MakeWireBodyClosest
  // does by releasing its copy.
  body = MX_ENTITY_null;
  return MX_CURVE_make_wire_body(curve, interval, &body);
}

int Sweep(MX_CURVE_t curve, const MX_VECTOR_t& direction, MX_SURF_t& surf) {
  return MX_CURVE_sweep(curve, direction, &surf);
}

int MakeReversed(MX_CURVE_t curve, MX_CURVE_t& reversed) {
  return AskValue(MX_CURVE_make_curve_reversed, curve, reversed);
}

int ReverseInPlace(MX_CURVE_t& curve) {
  // The copy is made into a local tag first, so the caller's curve is replaced only once the new
  // one exists.
  MX_CURVE_t reversed = MX_ENTITY_null;
  if (const int code = MakeReversed(curve, reversed)) return code;
  // The exchange stores the new tag and passes the old one to a temporary owner, which deletes it
  // at once. Other holders of the old tag are left with a dead one. The code of the deletion is
  // not passed on, since the caller already has the reversed curve.
  ScopedEntity(std::exchange(curve, reversed)).DeleteNow(Common::DeleteEntity);
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Curve
