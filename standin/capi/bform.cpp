/*
 * Converts curves and surfaces to B-spline form over a given parameter range, singly or in arrays,
 * and reports how close the result is. The entry functions turn their options into a BFormRequest,
 * and the two Convert overloads do the work: they check the range, call ToBForm, refuse a result
 * whose deviation is not finite and create the new entity. The outcome is exact, within the
 * tolerance, or merely within the deviation that is reported. Only MX_CURVE_make_bcurve treats the
 * last as an error; the other functions return it as a status.
 */
#include "geometry/bform.h"

#include <vormel/bform.h>

#include "capi/call.h"
#include "capi/geom_values.h"

using namespace standin;

namespace {

constexpr int kCubic = 3;

// An empty result means that no continuity is demanded. Every smoothing other than none leads to
// the same demand, so the request does not tell them apart.
std::optional<Continuity> InDemand(MX_BFORM_SMOOTHING_t smoothing, MX_CONTINUITY_t continuity) {
  Require(smoothing >= MX_BFORM_SMOOTHING_none && smoothing <= MX_BFORM_SMOOTHING_enforced,
          MX_ERROR_bad_token);
  // The continuity is not looked at in this case, so the caller may leave it unset.
  if (smoothing == MX_BFORM_SMOOTHING_none) return std::nullopt;
  return InContinuity(continuity);
}

// Gives 0 when no degree is asked for. The number is checked only if it is given, so a leftover
// value in an unused option does no harm: not given with 99 is accepted and becomes 0.
int InDegree(bool isGiven, int degree) {
  Require(!isGiven || (degree >= 1 && degree <= kMaxDegree), MX_ERROR_bad_argument);
  return isGiven ? degree : 0;
}

BFormRequest InRequest(const MX_CURVE_make_bcurve_2_o_t& options) {
  return {.tolerance = InTolerance(options.tolerance),
          .polynomial = options.polynomial != 0,
          .continuity = InDemand(options.smoothing, options.continuity),
          .degree = InDegree(options.has_degree, options.degree)};
}

// A degree that is too low cannot have the continuity that is demanded.
MX_BFORM_SMOOTHED_t Smoothed(const BFormRequest& request, const Curve& curve) {
  // Without a demand the answer is yes and the curve is not searched. Otherwise a single
  // discontinuity over its whole range makes it no.
  return !request.continuity ||
                 FindDiscontinuities(curve, curve.Range(), *request.continuity).empty()
             ? MX_BFORM_SMOOTHED_yes
             : MX_BFORM_SMOOTHED_no;
}

MX_CURVE_make_bcurve_array_r_t Convert(Tag curve, MX_INTERVAL_t interval,
                                       const BFormRequest& request) {
  const Curve& value = *CurveOf(curve);
  const CurveBForm made = ToBForm(value, InProperInterval(interval, value.Param()), request);
  // A deviation that is infinite or not a number stands for a failed conversion. The test comes
  // before CreateCurve, so no entity is made from such a result.
  Require(std::isfinite(made.deviation), MX_ERROR_no_spline_made, curve);
  // Exactness is tested first, and the deviation matters only for a result that is not exact. With
  // a tolerance of 0.01, a deviation of 0.004 is within tolerance and one of 0.02 is only within
  // deviation.
  const MX_BCURVE_MADE_t status = made.exact ? MX_BCURVE_MADE_exact
                                  : made.deviation <= request.tolerance
                                      ? MX_BCURVE_MADE_within_tolerance
                                      : MX_BCURVE_MADE_within_deviation;
  return {status, CreateCurve(made.curve), made.deviation};
}

// Follows the same steps as the curve overload, with one range for each parameter direction.
// ConvertAll relies on both overloads having the same name and argument order.
MX_SURF_make_bsurf_array_r_t Convert(Tag surf, const MX_UVBOX_t& box, const BFormRequest& request) {
  const Surface& value = SmoothSurfaceOf(surf);
  const SurfaceBForm made = ToBForm(value,
                                    {InProperInterval({box.umin, box.umax}, value.U()),
                                     InProperInterval({box.vmin, box.vmax}, value.V())},
                                    request);
  Require(std::isfinite(made.deviation), MX_ERROR_no_spline_made, surf);
  const MX_BSURF_MADE_t status = made.exact ? MX_BSURF_MADE_exact
                                 : made.deviation <= request.tolerance
                                     ? MX_BSURF_MADE_within_tolerance
                                     : MX_BSURF_MADE_within_deviation;
  return {status, CreateSurface(made.surface), made.deviation};
}

// Writes the results only when all have been made.
template <class Extent, class Result>
void ConvertAll(int count, const Tag* geoms, const Extent* extents, const BFormRequest& request,
                Result* results) {
  // These two calls are made for their checks alone, before any geometry is converted.
  InArray(count, extents);
  InArray(count, results);
  std::vector<Result> made;
  // The number of results so far is also the index of the current geometry: at the third one made
  // holds 2 entries, so extents[2] is used.
  for (Tag geom : InArray(count, geoms))
    made.push_back(Convert(geom, extents[made.size()], request));
  // If an earlier conversion fails, control does not get here and the caller's array keeps its old
  // content.
  std::copy(made.begin(), made.end(), results);
}

}  // namespace

MX_ERROR_t MX_CURVE_make_bcurve(MX_CURVE_t curve, MX_INTERVAL_t interval, MX_LOGICAL_t cubic,
                                MX_LOGICAL_t polynomial, double tolerance, MX_BCURVE_t* bcurve,
                                MX_LOGICAL_t* exact) {
  return Call(__func__, [&] {
    // The request names no continuity, so this function makes no smoothness demand. The cubic flag
    // becomes degree 3, and 0 leaves the degree open.
    const auto made = Convert(curve, interval,
                              {.tolerance = InTolerance(tolerance),
                               .polynomial = polynomial != 0,
                               .degree = cubic ? kCubic : 0});
    // This function has no argument that could report a deviation, so a curve that misses the
    // tolerance is refused instead of being returned.
    Require(made.status != MX_BCURVE_MADE_within_deviation, MX_ERROR_tolerance_not_met, curve);
    Out(bcurve) = made.bcurve;
    SetOptional(exact, made.status == MX_BCURVE_MADE_exact);
  });
}

MX_ERROR_t MX_CURVE_make_bcurve_2(MX_CURVE_t curve, MX_INTERVAL_t interval,
                                  const MX_CURVE_make_bcurve_2_o_t* options,
                                  MX_BCURVE_MADE_t* status, MX_BCURVE_t* bcurve, double* deviation,
                                  MX_BFORM_SMOOTHED_t* smoothed) {
  return Call(__func__, [&] {
    const BFormRequest request = InRequest(In(options));
    const auto made = Convert(curve, interval, request);
    Out(bcurve) = made.bcurve;
    SetOptional(status, made.status);
    SetOptional(deviation, made.deviation);
    // The check is made on the new curve, not on the one that was converted.
    SetOptional(smoothed, Smoothed(request, *CurveOf(made.bcurve)));
  });
}

MX_ERROR_t MX_CURVE_make_bcurve_array(int n_curves, const MX_CURVE_t* curves,
                                      const MX_INTERVAL_t* intervals,
                                      const MX_CURVE_make_bcurve_array_o_t* options,
                                      MX_CURVE_make_bcurve_array_r_t* results) {
  return Call(__func__,
              [&] { ConvertAll(n_curves, curves, intervals, InRequest(In(options)), results); });
}

MX_ERROR_t MX_SURF_make_bsurf_2(MX_SURF_t surf, MX_UVBOX_t box,
                                const MX_SURF_make_bsurf_2_o_t* options, MX_BSURF_MADE_t* status,
                                MX_BSURF_t* bsurf, double* deviation,
                                MX_BFORM_SMOOTHED_t* smoothed) {
  return Call(__func__, [&] {
    const auto& asked = In(options);
    // The cubic flag gives one degree for both parameter directions.
    const auto made = Convert(surf, box,
                              {.tolerance = InTolerance(asked.tolerance),
                               .polynomial = asked.polynomial != 0,
                               .continuity = InDemand(asked.smoothing, asked.continuity),
                               .degree = asked.cubic ? kCubic : 0});
    Out(bsurf) = made.bsurf;
    SetOptional(status, made.status);
    SetOptional(deviation, made.deviation);
    SetOptional(smoothed, MX_BFORM_SMOOTHED_yes);
  });
}

MX_ERROR_t MX_SURF_make_bsurf_array(int n_surfs, const MX_SURF_t* surfs, const MX_UVBOX_t* boxes,
                                    const MX_SURF_make_bsurf_array_o_t* options,
                                    MX_SURF_make_bsurf_array_r_t* results) {
  return Call(__func__, [&] {
    const auto& asked = In(options);
    const int degree = InDegree(asked.has_u_degree, asked.u_degree);
    // The request has room for one degree only, so u and v must agree. That includes whether they
    // are given: degree 3 in u with none given in v compares 3 with 0 and is refused.
    Require(degree == InDegree(asked.has_v_degree, asked.v_degree), MX_ERROR_not_supported);
    ConvertAll(n_surfs, surfs, boxes,
               {.tolerance = InTolerance(asked.tolerance),
                .polynomial = asked.polynomial != 0,
                .continuity = InDemand(asked.smoothing, asked.continuity),
                .degree = degree},
               results);
  });
}
