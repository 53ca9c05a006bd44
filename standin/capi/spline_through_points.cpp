// B-curves through ordered positions.
#include <algorithm>

#include <vormel/spline_fit.h>

#include "capi/smooth_geometry.h"
#include "geometry/approximate/point_spline.h"

using namespace standin;

namespace {

// Reads the positions in order and refuses one that is not finite, or a list of fewer than two.
// Coincident neighbours are let through, because the two callers treat them differently.
std::vector<Vec3> InPositions(int count, const MX_VECTOR_t* positions) {
  std::vector<Vec3> points;
  for (const MX_VECTOR_t& position : InArray(count, positions)) {
    points.push_back(FromC(position));
    Require(IsFinite(points.back()), MX_ERROR_bad_position);
  }
  Require(points.size() >= 2, MX_ERROR_too_few_points);
  return points;
}

bool Coincide(Vec3 a, Vec3 b) { return Distance(a, b) <= kLengthResolution; }

// Positions with strictly ascending parameters; a periodic list ends on its first position.
struct Sites {
  // Both lists have the same length, and params[i] is the parameter at points[i].
  std::vector<Vec3> points;
  std::vector<double> params;
};

// Spaces the parameters by chord length over the caller's range. Neighbours that coincide are
// merged here, which is possible because no parameters were given that would have to match the
// positions.
Sites ChordalSites(std::vector<Vec3> points, const MX_BCURVE_create_spline_2_o_t& options) {
  const Vec3 end = options.is_periodic ? points.front() : points.back();
  // The end is appended in both cases, and the merge below drops it when it repeats the last
  // point. Periodic A B C becomes A B C A, and A B C A stays as it is; an open A B C also comes
  // out unchanged.
  points.push_back(end);
  points.erase(std::ranges::unique(points, Coincide).begin(), points.end());
  Require(points.size() >= 2, MX_ERROR_coincident_points);
  // The merge keeps the first point of a run, which may differ slightly from the true end. Putting
  // the end back makes an open curve stop exactly on its last position and a periodic one close
  // exactly.
  points.back() = end;

  const Interval range{InParam(options.first_param), InParam(options.last_param)};
  Require(range.Length() > 0, MX_ERROR_bad_interval);
  std::vector<double> params = ChordalParams(points);
  const double length = params.back();
  // The last chordal parameter is the total length, so the division gives a fraction of the range.
  // Chords of 3 and 1 over the range 0 to 2 give the parameters 0, 1.5 and 2.
  for (double& param : params) param = range.At(param / length);
  return {std::move(points), std::move(params)};
}

// Uses the caller's parameters, one for each position. Merging points would break that pairing, so
// nothing is dropped here.
Sites GivenSites(std::vector<Vec3> points, const MX_BCURVE_create_spline_2_o_t& options) {
  Require(options.n_params == std::ssize(points), MX_ERROR_not_supported);
  const auto indices = InArray(options.n_params, options.param_indices);
  std::vector<double> params;
  for (const double param : InArray(options.n_params, options.params)) {
    // params.size() is the index of the parameter being read, as it is pushed last. The indices
    // must therefore run 0, 1, 2 and so on; a list in another order is refused, not sorted.
    Require(indices[params.size()] == std::ssize(params), MX_ERROR_not_supported);
    // An exact repeat has an error of its own and must be tested before the next line, which would
    // also reject it as not ascending.
    Require(params.empty() || param != params.back(), MX_ERROR_repeated_knots);
    Require(std::isfinite(param) && (params.empty() || param > params.back()), MX_ERROR_bad_knots);
    params.push_back(param);
  }
  if (options.is_periodic && !Coincide(points.front(), points.back())) {
    // A range that leaves no room for the closing span is given some, at the mean speed.
    const double speed = ChordalParams(points).back() / (params.back() - params.front());
    // Take (0,0), (3,0), (3,4) at 0, 1, 3.5: a length of 7 over 3.5 is a speed of 2, and the
    // closing chord of 5 adds 2.5, giving 6. A last_param of 5 would be used as it is.
    params.push_back(InParam(options.last_param) > params.back()
                         ? options.last_param
                         : params.back() + Distance(points.back(), points.front()) / speed);
    points.emplace_back();
  }
  // This fills the place added above, or snaps a last point that only nearly met the first, so the
  // closure is exact.
  if (options.is_periodic) points.back() = points.front();
  return {std::move(points), std::move(params)};
}

// Accepts first derivatives at the first or last position, the latter counted in the caller's list
// before any merging or closing. With 5 positions the indices are 0 and 4. A periodic curve has no
// ends and takes none.
SplineEnds InEnds(const MX_BCURVE_create_spline_2_o_t& options, int positionCount) {
  const auto derivatives = InArray(options.n_derivatives, options.derivatives);
  const auto orders = InArray(options.n_derivatives, options.derivative_orders);
  const auto indices = InArray(options.n_derivatives, options.derivative_indices);
  Require(derivatives.empty() || !options.is_periodic, MX_ERROR_incompatible_end_conditions);
  SplineEnds ends{.periodic = options.is_periodic != 0};
  for (std::size_t i = 0; i < derivatives.size(); ++i) {
    const Vec3 derivative = FromC(derivatives[i]);
    Require(IsFinite(derivative) && derivative != Vec3{}, MX_ERROR_bad_derivative);
    Require(orders[i] == 1 && (indices[i] == 0 || indices[i] == positionCount - 1),
            MX_ERROR_not_supported);
    (indices[i] == 0 ? ends.startDerivative : ends.endDerivative) = derivative;
  }
  return ends;
}

}  // namespace

MX_ERROR_t MX_BCURVE_create_splinewise(const MX_BCURVE_splinewise_sf_t* form, MX_BCURVE_t* bcurve) {
  return Call(__func__, [&] {
    Require(In(form).degree == 3 && form->spacing == MX_SPLINE_spacing_chordal,
            MX_ERROR_not_supported);
    Require(
        form->start_condition == MX_SPLINE_end_free && form->end_condition == MX_SPLINE_end_free,
        MX_ERROR_bad_end_condition);
    const std::vector<Vec3> points = InPositions(form->n_positions, form->positions);
    // Neighbours that coincide are refused here, where MX_BCURVE_create_spline_2 with chordal
    // spacing merges them. They would get equal parameters.
    Require(std::ranges::adjacent_find(points, Coincide) == points.end(),
            MX_ERROR_coincident_points);
    Out(bcurve) = CreateCurve(SplineThrough(points, ChordalParams(points)).curve);
  });
}

MX_ERROR_t MX_BCURVE_create_spline_2(int n_positions, const MX_VECTOR_t* positions,
                                     const MX_BCURVE_create_spline_2_o_t* options,
                                     MX_BCURVE_spline_r_t* result) {
  return Call(__func__, [&] {
    // Emptied before any check, so that a call that fails further on leaves no stale pointer or
    // count in the result.
    Out(result) = {};
    const std::vector<Vec3> points = InPositions(n_positions, positions);
    // A total length above the resolution also keeps the mean speed in GivenSites above zero,
    // where it is a divisor.
    Require(ChordalParams(points).back() > kLengthResolution, MX_ERROR_coincident_points);
    const Sites sites =
        In(options).n_params == 0 ? ChordalSites(points, *options) : GivenSites(points, *options);
    // The count includes the closing repeat. Three distinct points make four sites and pass, while
    // two make three and are refused.
    Require(!options->is_periodic || sites.points.size() > 3, MX_ERROR_too_few_points);
    const CurveFit fit =
        SplineThrough(sites.points, sites.params, InEnds(*options, n_positions),
                      options->have_fit_tolerance ? InTolerance(options->fit_tolerance) : 0);
    const MX_BCURVE_spline_t splines[] = {{CreateCurve(fit.curve), fit.error}};
    HandOut(splines, &result->n_splines, &result->splines);
    result->status = MX_SPLINE_status_made;
  });
}

MX_ERROR_t MX_BCURVE_spline_r_f(MX_BCURVE_spline_r_t* result) {
  return Call(__func__, [&] {
    // The result is cleared after the release, so a second call on it does not release the same
    // array again.
    Release(Out(result).splines);
    *result = {};
  });
}
