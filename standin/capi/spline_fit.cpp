// B-geometry by approximation: fits, lofts, helices and degree lowering.
#include <vormel/spline_fit.h>

#include "capi/smooth_geometry.h"
#include "geometry/approximate/degree_lowering.h"
#include "geometry/approximate/helix.h"
#include "geometry/approximate/loft.h"
#include "geometry/approximate/scattered_fit.h"
#include "geometry/approximate/smoothing.h"
#include "geometry/defects/geometry_faults.h"

using namespace standin;

namespace {

// For sections whose knots cannot be merged.
constexpr double kLoftTolerance = 1e-7;

// Turns the C arguments of a screw motion into a Screw whose flag is true for a right-handed one.
// No test is made here on the sign of the pitch or of the radial growth.
Screw InScrew(const MX_AXIS_t* axis, MX_HAND_t hand, double pitch, double radialGrowth) {
  Require(hand == MX_HAND_left || hand == MX_HAND_right, MX_ERROR_bad_token);
  return {InAxis(In(axis)), hand == MX_HAND_right, InNumber(pitch), InNumber(radialGrowth)};
}

// The turns must run forwards: 0 to 2.5 is accepted, while 2 to 2 and 3 to 1 are refused.
Interval InTurns(MX_INTERVAL_t turns) {
  const Interval interval{InParam(turns.low), InParam(turns.high)};
  Require(interval.Length() > 0, MX_ERROR_bad_interval);
  return interval;
}

// The caller's tolerance is read only when have_tolerance is set, so the field may be left
// unfilled otherwise. The fallback is the length resolution. It is a template because the curve
// and surface functions have option structures of their own.
template <class Options>
double InLoweringTolerance(const Options& options) {
  return options.have_tolerance ? InFitTolerance(options.tolerance) : kLengthResolution;
}

// Returns the degree to aim for, which is at least 1. Degree 5 lowered by 2 gives 3, while degree
// 3 lowered by 3 is refused, and so is any decrease for degree 1.
int InLowerDegree(int degree, int decrease) {
  Require(decrease > 0 && decrease < degree, MX_ERROR_bad_argument);
  return degree - decrease;
}

}  // namespace

MX_ERROR_t MX_BCURVE_create_fitted(const MX_BCURVE_create_fitted_o_t* options, MX_BCURVE_t* bcurve,
                                   MX_FIT_r_t* result) {
  return Call(__func__, [&] {
    // A curve is the one kind of source accepted, and the token must be tested before
    // options->curve is read as one.
    Require(In(options).source == MX_FIT_source_curve, MX_ERROR_bad_token);
    const Curve& curve = *InEvaluableCurve(options->curve);
    const double tolerance = InFitTolerance(options->tolerance);
    const CurveFit fit = SmoothCurve(curve, InStretch(options->interval, curve), tolerance);
    // A fit that misses the tolerance is still handed out, with a status that says so. Only an
    // error that is not finite means there is no curve to give. With a tolerance of 1e-5, an error
    // of 3e-5 yields a curve marked as out of tolerance.
    Require(std::isfinite(fit.error), MX_ERROR_no_spline_made);
    Out(result) = {
        fit.error <= tolerance ? MX_FIT_status_curve_fitted : MX_FIT_status_curve_out_of_tolerance,
        fit.error};
    Out(bcurve) = CreateCurve(fit.curve);
  });
}

MX_ERROR_t MX_CURVE_make_approx(MX_CURVE_t curve, MX_INTERVAL_t interval,
                                const MX_CURVE_make_approx_o_t* options,
                                MX_CURVE_t* approximation) {
  return Call(__func__, [&] {
    // Weights that are not positive are worth a try: the curve may be sound for all that.
    const Curve& source = *CurveOf(curve);
    // The tolerance may have been raised by InFitTolerance, and the raised value is the one that
    // the error is held to below.
    const double tolerance = InFitTolerance(In(options).tolerance);
    const CurveFit fit = SmoothCurve(source, InStretch(interval, source), tolerance);
    // Unlike MX_BCURVE_create_fitted, this has no status to return, so a poor fit is a failure. As
    // the source was let in without a check of its weights, the result is searched for faults
    // before it becomes a curve.
    Require(fit.error <= tolerance && FaultsOf(*fit.curve).empty(), MX_ERROR_tolerance_not_met,
            curve);
    Out(approximation) = CreateCurve(fit.curve);
  });
}

MX_ERROR_t MX_BSURF_create_fitted(const MX_BSURF_create_fitted_o_t* options, MX_BSURF_t* bsurf,
                                  MX_FIT_r_t* result) {
  return Call(__func__, [&] {
    Require(In(options).source == MX_FIT_source_surf, MX_ERROR_bad_token);
    const Surface& surface = *InSmoothSurface(options->surf);
    const UvBox box{InInterval(options->u_range, surface.U()),
                    InInterval(options->v_range, surface.V())};
    // InInterval alone does not rule out a range of no length, and a box that is flat in either
    // direction leaves no surface to fit.
    Require(box.u.Length() > 0 && box.v.Length() > 0, MX_ERROR_bad_interval);
    const double tolerance = InFitTolerance(options->tolerance);
    const SurfaceFit fit = SmoothSurface(surface, box, tolerance);
    // The same rule as for curves: a finite error above the tolerance changes the status and not
    // the outcome of the call.
    Require(std::isfinite(fit.error), MX_ERROR_no_spline_made);
    Out(result) = {
        fit.error <= tolerance ? MX_FIT_status_surf_fitted : MX_FIT_status_surf_out_of_tolerance,
        fit.error};
    Out(bsurf) = CreateSurface(fit.surface);
  });
}

MX_ERROR_t MX_BSURF_create_constrained(const MX_BSURF_create_constrained_o_t* options,
                                       MX_BSURF_t* bsurf, MX_FIT_r_t* result) {
  return Call(__func__, [&] {
    Require(In(options).normals == nullptr, MX_ERROR_not_supported);
    const std::vector<Vec3> points = InVectors(options->n_positions, options->positions);
    // A tag of 0 means that there is no seed, and the fit then gets a null pointer. Any other tag
    // must pass the checks for a smooth surface.
    const Tag seed = options->seed_surf;
    const double tolerance = InFitTolerance(options->tolerance);
    const SurfaceFit fit =
        FitScatteredPoints(points, seed ? InSmoothSurface(seed).get() : nullptr, tolerance);
    // This stands before the first use of the error, since without a surface the error has no
    // meaning. A fit that merely misses the tolerance passes here and is reported through the
    // status.
    Require(fit.surface != nullptr, MX_ERROR_too_few_points);
    Out(result) = {fit.error <= tolerance ? MX_FIT_status_points_fitted
                                          : MX_FIT_status_points_out_of_tolerance,
                   fit.error};
    Out(bsurf) = CreateSurface(fit.surface);
  });
}

MX_ERROR_t MX_BCURVE_make_bsurf_lofted(int n_bcurves, const MX_BCURVE_t* bcurves,
                                       const MX_BCURVE_make_bsurf_lofted_o_t* options,
                                       MX_BSURF_t* bsurf) {
  return Call(__func__, [&] {
    // Both ends must be free, since Loft takes no end conditions that could carry another wish.
    Require(In(options).start_condition == MX_SPLINE_end_free &&
                options->end_condition == MX_SPLINE_end_free,
            MX_ERROR_bad_end_condition);
    std::vector<BCurvePtr> sections;
    // The sections keep the caller's order, which is the order in which the loft passes through
    // them.
    for (const Tag bcurve : InTags(n_bcurves, bcurves, MX_CLASS_bcurve)) {
      sections.push_back(AsBCurve(InEvaluableCurve(bcurve)));
    }
    Require(sections.size() >= 2, MX_ERROR_unsuitable_entities);
    const BSurfacePtr loft = Loft(sections, kLoftTolerance);
    Require(loft != nullptr, MX_ERROR_no_spline_made);
    Out(bsurf) = CreateSurface(loft);
  });
}

MX_ERROR_t MX_POINT_make_helical_curve(MX_POINT_t point, const MX_AXIS_t* axis, MX_HAND_t hand,
                                       MX_INTERVAL_t turns, double pitch, double radial_growth,
                                       double tolerance, MX_CURVE_t* curve,
                                       MX_INTERVAL_t* interval) {
  return Call(__func__, [&] {
    const Screw screw = InScrew(axis, hand, pitch, radial_growth);
    // The point's distance from the axis is the starting radius of the helix. On the axis there is
    // no radial direction to start from, so a distance within the length resolution is refused.
    Require(Length(screw.axis.RadialTo(PositionOf(point))) > kLengthResolution,
            MX_ERROR_bad_position, point);
    const double wanted = InFitTolerance(tolerance);
    // The fit aims at half the tolerance and is accepted up to the whole of it, which leaves a
    // margin for a fit that falls a little short. With 1e-4 wanted it aims at 5e-5, and an error
    // of 8e-5 still passes.
    const CurveFit fit = HelicalCurve(PositionOf(point), screw, InTurns(turns), 0.5 * wanted);
    Require(fit.error <= wanted, MX_ERROR_tolerance_not_met);
    Out(curve) = CreateCurve(fit.curve);
    // The interval handed back is the parameter range of the fitted curve, read from the curve
    // itself and not copied from the turns.
    SetOptional(interval, ToC(fit.curve->Range()));
  });
}

MX_ERROR_t MX_CURVE_make_helical_surf(MX_CURVE_t profile, MX_INTERVAL_t interval,
                                      const MX_AXIS_t* axis, MX_HAND_t hand, MX_INTERVAL_t turns,
                                      double pitch, double radial_growth, double tolerance,
                                      MX_SURF_t* surf) {
  return Call(__func__, [&] {
    const Curve& curve = *InEvaluableCurve(profile);
    const double wanted = InFitTolerance(tolerance);
    // The profile's stretch is swept by the same screw as in MX_POINT_make_helical_curve, again
    // aiming at half the accepted error.
    const SurfaceFit fit =
        HelicalSurface(curve, InStretch(interval, curve), InScrew(axis, hand, pitch, radial_growth),
                       InTurns(turns), 0.5 * wanted);
    Require(fit.error <= wanted, MX_ERROR_tolerance_not_met);
    Out(surf) = CreateSurface(fit.surface);
  });
}

MX_ERROR_t MX_BCURVE_lower_degree(MX_BCURVE_t bcurve, int decrease,
                                  const MX_BCURVE_lower_degree_o_t* options) {
  return Call(__func__, [&] {
    // The class is checked first because the result of As is dereferenced at once, which holds
    // only for a B-curve.
    const BCurve& curve = *InEvaluableCurve(Checked(bcurve, MX_CLASS_bcurve))->As<BCurve>();
    const BCurvePtr lowered = WithLowerDegree(curve, InLowerDegree(curve.form.Degree(), decrease),
                                              InLoweringTolerance(In(options)));
    Require(lowered != nullptr, MX_ERROR_tolerance_not_met, bcurve);
    // The new form replaces the old under the same tag, so the caller's tag stays in use. This
    // comes after the last check, and a failed lowering therefore leaves the curve as it was.
    SetCurve(bcurve, lowered);
  });
}

MX_ERROR_t MX_BSURF_lower_degree(MX_BSURF_t bsurf, MX_DIRECTION_t direction, int decrease,
                                 const MX_BSURF_lower_degree_o_t* options) {
  return Call(__func__, [&] {
    const BSurface& surface = *InSmoothSurface(Checked(bsurf, MX_CLASS_bsurf))->As<BSurface>();
    const ParamDir dir = InDirection(direction);
    // Only the chosen direction is lowered, so the allowed decrease is measured against the degree
    // of that direction's basis. The other degree plays no part in the check.
    const BSurfacePtr lowered =
        WithLowerDegree(surface, dir, InLowerDegree(surface.form[dir].basis.degree, decrease),
                        InLoweringTolerance(In(options)));
    Require(lowered != nullptr, MX_ERROR_tolerance_not_met, bsurf);
    SetSurface(bsurf, lowered);
  });
}
