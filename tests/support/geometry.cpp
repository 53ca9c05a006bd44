/*
 * Makes orphan curves and surfaces by filling the kernel's forms, and turns B-geometry into plain
 * structs and back. Most analytic makers hand a braced form to one helper, which calls the
 * kernel's create function and returns the new tag. For B-geometry the structs hold plain points
 * and repeated knots, while the kernel's forms hold weighted coordinates and distinct knots with
 * multiplicities, so the readers and makers here are inverses and must change together. Spline
 * conversion and gap sampling share one rule for cutting unbounded ranges. The functions keep no
 * state between calls.
 */
#include "support/geometry.h"

#include <algorithm>
#include <numbers>

#include <vormel/analytic.h>
#include <vormel/bform.h>
#include <vormel/bspline.h>
#include <vormel/curve.h>
#include <vormel/standin_geometry.h>
#include <vormel/surface.h>

#include "support/kernel_test.h"
#include "support/measures.h"
#include "support/space.h"

namespace support {

using namespace space;

namespace {

// A parameter value, not a length: how far it reaches in space depends on how the geometry is
// parameterised.
constexpr double kUnboundedReach = 0.1;
constexpr double kSplineTolerance = 1e-7;

// The high bound alone decides whether the range is cut. A finite low end is kept if it lies above
// -0.1: a range from -0.05 to infinity becomes [-0.05, 0.1], and one without ends becomes [-0.1,
// 0.1]. The low end is expected to be below 0.1, or the interval would run backwards.
MX_INTERVAL_t Bounded(const MX_PARAM_RANGE_t& param) {
  if (param.high_bound != MX_BOUND_infinite) return param.range;
  return {std::max(param.range.low, -kUnboundedReach), kUnboundedReach};
}

MX_INTERVAL_t BoundedInterval(MX_CURVE_t curve) {
  return Bounded(Get<MX_PARAM_RANGE_t>(MX_CURVE_ask_param, curve));
}

// Cuts each direction on its own, so a cylinder with u over [0, 2 pi] and v unbounded keeps its
// full turn and gives {0, -0.1, 2 pi, 0.1}. The box lists both low ends before both high ends.
MX_UVBOX_t BoundedBox(MX_SURF_t surf) {
  MX_PARAM_RANGE_t params[2] = {};
  EXPECT_OK(MX_SURF_ask_params(surf, params));
  const MX_INTERVAL_t u = Bounded(params[0]), v = Bounded(params[1]);
  return {u.low, v.low, u.high, v.high};
}

bool IsCurve(MX_GEOM_t geom) { return Get<MX_LOGICAL_t>(MX_ENTITY_is_curve, geom); }

// Distinct knots and their multiplicities, from the knots written out with their repeats.
void Distinct(const std::vector<double>& expanded, std::vector<double>& knots,
              std::vector<int>& multiplicities) {
  for (double knot : expanded) {
    // The comparison is exact and looks only at the previous knot: 0, 0, 0, 1, 1 gives knots 0, 1
    // with multiplicities 3, 2. Knots a hair apart stay distinct, and a value that comes back out
    // of order gets a new entry, so unsound data reach the kernel unmended. Both output vectors
    // must be empty on entry.
    if (knots.empty() || knots.back() != knot) {
      knots.push_back(knot);
      multiplicities.push_back(0);
    }
    ++multiplicities.back();
  }
}

// The inverse of Distinct: knots 0, 1 with multiplicities 4, 4 give four zeros and then four ones.
std::vector<double> Expanded(int count, const double* knots, const int* multiplicities) {
  std::vector<double> expanded;
  for (int k = 0; k < count; ++k) expanded.insert(expanded.end(), multiplicities[k], knots[k]);
  return expanded;
}

// A braced list takes no part in template deduction, so Form comes from the create function. That
// is what lets callers write the form's fields in place without naming its type.
template <class Form>
MX_GEOM_t Make(MX_ERROR_t (*create)(const Form*, MX_GEOM_t*), const Form& form) {
  return Get(create, &form);
}

}  // namespace

MX_CURVE_t NewEllipse(MX_VECTOR_t centre, MX_VECTOR_t axis, double firstRadius,
                      double secondRadius) {
  return Make(MX_ELLIPSE_create, {PlacementAbout(centre, axis), firstRadius, secondRadius});
}

MX_CURVE_t NewPolyline(std::vector<MX_VECTOR_t> positions, bool closed) {
  return Make(MX_PLINE_create, {static_cast<int>(positions.size()), positions.data(), closed, 0});
}

MX_CURVE_t NewTrimmed(MX_CURVE_t curve, MX_INTERVAL_t interval) {
  MX_CURVE_t trimmed = 0;
  EXPECT_OK(MX_CURVE_make_trimmed(curve, interval.low, interval.high, &trimmed, nullptr));
  return trimmed;
}

// Weights, if given, must be as many as the vertices, since they are read by the same index.
MX_CURVE_t NewBCurveOf(const BCurveData& data) {
  const bool rational = !data.weights.empty();
  std::vector<double> coordinates, knots;
  std::vector<int> multiplicities;
  for (std::size_t k = 0; k < data.vertices.size(); ++k) {
    // The kernel's form holds coordinates already multiplied by the weight, with the weight after
    // them: the point (1, 2, 3) of weight 2 is stored as 2, 4, 6, 2.
    const MX_VECTOR_t weighted = (rational ? data.weights[k] : 1) * data.vertices[k];
    coordinates.insert(coordinates.end(), {weighted.x, weighted.y});
    if (!data.planar) coordinates.push_back(weighted.z);
    if (rational) coordinates.push_back(data.weights[k]);
  }
  Distinct(data.knots, knots, multiplicities);
  MX_BCURVE_form_t form = MX_BCURVE_form_defaults;
  form.degree = data.degree;
  form.n_vertices = static_cast<int>(data.vertices.size());
  // The weight counts as a dimension: 2 or 3 for a planar curve, 3 or 4 for one in space, the
  // larger where it is rational. It must equal the number of values pushed for each vertex above.
  form.dimension = (data.planar ? 2 : 3) + (rational ? 1 : 0);
  form.is_rational = rational;
  // The form only points into the local vectors, so they must not grow or go away before the
  // create call.
  form.vertices = coordinates.data();
  form.n_knots = static_cast<int>(knots.size());
  form.multiplicities = multiplicities.data();
  form.knots = knots.data();
  form.is_periodic = data.periodic;
  form.is_closed = data.closed;
  return Make(MX_BCURVE_create, form);
}

// The planar flag is left false, so a two-dimensional curve read here and made again becomes a
// curve in space at z = 0.
BCurveData DataOf(MX_BCURVE_t bcurve) {
  const auto form = Get<MX_BCURVE_form_t>(MX_BCURVE_ask, bcurve);
  BCurveData data{form.degree, {}, {}, {}, form.is_periodic != 0, form.is_closed != 0};
  const std::vector<double> coordinates = Take(form.n_vertices * form.dimension, form.vertices);
  for (int k = 0; k < form.n_vertices; ++k) {
    const double* at = &coordinates[k * form.dimension];
    const double weight = form.is_rational ? at[form.dimension - 1] : 1;
    // Dimension 3 alone is ambiguous: it is x, y, z for a polynomial curve but x, y, weight for a
    // rational planar one. Taking the weight off first keeps it from being read as z.
    const double z = form.dimension - form.is_rational == 3 ? at[2] : 0;
    data.vertices.push_back({at[0] / weight, at[1] / weight, z / weight});
    if (form.is_rational) data.weights.push_back(weight);
  }
  const std::vector<double> knots = Take(form.n_knots, form.knots);
  const std::vector<int> multiplicities = Take(form.n_knots, form.multiplicities);
  data.knots = Expanded(form.n_knots, knots.data(), multiplicities.data());
  return data;
}

// The grid must have at least one row, and its rows must be equally long, because the v count is
// taken from the first.
MX_SURF_t NewBSurfOf(const BSurfData& data) {
  const bool rational = !data.weights.empty();
  std::vector<double> coordinates, uKnots, vKnots;
  std::vector<int> uMultiplicities, vMultiplicities;
  for (std::size_t i = 0; i < data.vertices.size(); ++i) {
    // The inner loop runs along v, so vertex (i, j) lands at place i * n_v_vertices + j.
    // BSurfDataOf relies on the same order.
    for (std::size_t j = 0; j < data.vertices[i].size(); ++j) {
      const double weight = rational ? data.weights[i][j] : 1;
      const MX_VECTOR_t weighted = weight * data.vertices[i][j];
      coordinates.insert(coordinates.end(), {weighted.x, weighted.y, weighted.z});
      if (rational) coordinates.push_back(weight);
    }
  }
  Distinct(data.uKnots, uKnots, uMultiplicities);
  Distinct(data.vKnots, vKnots, vMultiplicities);
  MX_BSURF_form_t form = MX_BSURF_form_defaults;
  form.u_degree = data.uDegree;
  form.v_degree = data.vDegree;
  form.n_u_vertices = static_cast<int>(data.vertices.size());
  form.n_v_vertices = static_cast<int>(data.vertices.front().size());
  form.dimension = rational ? 4 : 3;
  form.is_rational = rational;
  form.vertices = coordinates.data();
  form.n_u_knots = static_cast<int>(uKnots.size());
  form.n_v_knots = static_cast<int>(vKnots.size());
  form.u_multiplicities = uMultiplicities.data();
  form.v_multiplicities = vMultiplicities.data();
  form.u_knots = uKnots.data();
  form.v_knots = vKnots.data();
  form.is_u_periodic = data.uPeriodic;
  form.is_v_periodic = data.vPeriodic;
  form.is_u_closed = data.uClosed;
  form.is_v_closed = data.vClosed;
  return Make(MX_BSURF_create, form);
}

BSurfData BSurfDataOf(MX_BSURF_t bsurf) {
  const auto form = Get<MX_BSURF_form_t>(MX_BSURF_ask, bsurf);
  BSurfData data{form.u_degree, form.v_degree};
  const std::vector<double> coordinates =
      Take(form.n_u_vertices * form.n_v_vertices * form.dimension, form.vertices);
  for (int i = 0; i < form.n_u_vertices; ++i) {
    data.vertices.emplace_back();
    if (form.is_rational) data.weights.emplace_back();
    for (int j = 0; j < form.n_v_vertices; ++j) {
      // With 3 vertices along v and dimension 4, vertex (1, 2) starts at (1 * 3 + 2) * 4 = 20.
      const double* at = &coordinates[(i * form.n_v_vertices + j) * form.dimension];
      const double weight = form.is_rational ? at[3] : 1;
      data.vertices.back().push_back({at[0] / weight, at[1] / weight, at[2] / weight});
      if (form.is_rational) data.weights.back().push_back(weight);
    }
  }
  const std::vector<double> uKnots = Take(form.n_u_knots, form.u_knots);
  const std::vector<double> vKnots = Take(form.n_v_knots, form.v_knots);
  const std::vector<int> uMultiplicities = Take(form.n_u_knots, form.u_multiplicities);
  const std::vector<int> vMultiplicities = Take(form.n_v_knots, form.v_multiplicities);
  data.uKnots = Expanded(form.n_u_knots, uKnots.data(), uMultiplicities.data());
  data.vKnots = Expanded(form.n_v_knots, vKnots.data(), vMultiplicities.data());
  data.uPeriodic = form.is_u_periodic;
  data.vPeriodic = form.is_v_periodic;
  data.uClosed = form.is_u_closed;
  data.vClosed = form.is_v_closed;
  return data;
}

MX_SURF_t NewCone(MX_VECTOR_t location, MX_VECTOR_t axis, double radius, double halfAngle) {
  return Make(MX_CONE_create, {PlacementAbout(location, axis), radius, halfAngle});
}

MX_SURF_t NewSphere(MX_VECTOR_t centre, double radius) {
  return Make(MX_SPHERE_create, {PlacementAbout(centre, {0, 0, 1}), radius});
}

MX_SURF_t NewTorus(MX_VECTOR_t centre, MX_VECTOR_t axis, double majorRadius, double minorRadius) {
  return Make(MX_TORUS_create, {PlacementAbout(centre, axis), majorRadius, minorRadius});
}

MX_SURF_t NewOffset(MX_SURF_t base, double distance) {
  return Make(MX_OFFSET_create, {base, distance});
}

MX_SURF_t NewSwept(MX_CURVE_t profile, MX_VECTOR_t direction) {
  // Scaled to unit length, so a direction of {0, 0, 5} sweeps the same surface as {0, 0, 1}.
  return Make(MX_SWEPT_create, {profile, Unit(direction)});
}

MX_SURF_t NewSpun(MX_CURVE_t profile, MX_VECTOR_t location, MX_VECTOR_t axis) {
  return Make(MX_SPUN_create, {profile, {location, Unit(axis)}});
}

MX_SURF_t NewBlend(MX_SURF_t first, MX_SURF_t second, double offset, MX_CURVE_t spine,
                   MX_INTERVAL_t interval) {
  return Make(MX_STANDIN_create_blend, {{first, second}, {offset, offset}, spine, interval});
}

MX_GEOM_t AsSpline(MX_GEOM_t curveOrSurf, SplineKind kind) {
  return IsCurve(curveOrSurf) ? CurveAsSpline(curveOrSurf, BoundedInterval(curveOrSurf), kind)
                              : SurfAsSpline(curveOrSurf, BoundedBox(curveOrSurf), kind);
}

MX_CURVE_t CurveAsSpline(MX_CURVE_t curve, MX_INTERVAL_t interval, SplineKind kind) {
  const bool polynomial = kind == SplineKind::kPolynomial;
  MX_CURVE_t bcurve = 0;
  // Both flags follow the kind, as the cubic and polynomial options do in SurfAsSpline:
  // kPolynomial sets the two, kExact neither. The tolerance is passed either way.
  EXPECT_OK(MX_CURVE_make_bcurve(curve, interval, polynomial, polynomial, kSplineTolerance, &bcurve,
                                 nullptr));
  return bcurve;
}

MX_SURF_t SurfAsSpline(MX_SURF_t surf, MX_UVBOX_t box, SplineKind kind) {
  MX_SURF_make_bsurf_2_o_t options = MX_SURF_make_bsurf_2_o_defaults;
  options.tolerance = kSplineTolerance;
  options.cubic = options.polynomial = kind == SplineKind::kPolynomial;
  MX_SURF_t bsurf = 0;
  EXPECT_OK(MX_SURF_make_bsurf_2(surf, box, &options, nullptr, &bsurf, nullptr, nullptr));
  return bsurf;
}

MX_SURF_t NewSeamedCylinder(double radius) {
  const MX_SURF_t cylinder = Make(MX_CYL_create, {PlacementAbout({0, 0, 0}, {0, 0, 1}), radius});
  BSurfData data = BSurfDataOf(SurfAsSpline(cylinder, {0, -1, 2 * std::numbers::pi, 1}));
  // Only the periodic flag changes; the closed flag stays as it was read, and the new surface is
  // built from the edited data.
  data.uPeriodic = false;
  return NewBSurfOf(data);
}

MX_INTERVAL_t CurveInterval(MX_CURVE_t curve) {
  return Get<MX_INTERVAL_t>(MX_CURVE_ask_interval, curve);
}

MX_VECTOR_t CurvePoint(MX_CURVE_t curve, double t) {
  return Get<MX_VECTOR_t>(MX_CURVE_eval, curve, t, 0);
}

MX_VECTOR_t CurveTangent(MX_CURVE_t curve, double t) {
  MX_VECTOR_t position;
  // The tangent is the last output, which Get returns; the position comes before it and has to be
  // given a place, though it is dropped.
  return Get<MX_VECTOR_t>(MX_CURVE_eval_with_tangent, curve, t, 0, &position);
}

MX_UVBOX_t SurfBox(MX_SURF_t surf) { return Get<MX_UVBOX_t>(MX_SURF_ask_uvbox, surf); }

MX_VECTOR_t SurfPoint(MX_SURF_t surf, MX_UV_t uv) {
  return Get<MX_VECTOR_t>(MX_SURF_eval, surf, uv, 0, 0, false);
}

MX_VECTOR_t SurfNormal(MX_SURF_t surf, MX_UV_t uv) {
  MX_VECTOR_t position;
  return Get<MX_VECTOR_t>(MX_SURF_eval_with_normal, surf, uv, 0, 0, false, &position);
}

// Measures one way only, from the first geometry to the other, so swapping the arguments can
// change the result. It looks at samples alone and may miss a larger gap between them.
double GreatestGap(MX_GEOM_t curveOrSurf, MX_GEOM_t other) {
  constexpr int kCurveSteps = 101, kSurfSteps = 13;
  double gap = 0;
  if (IsCurve(curveOrSurf)) {
    const auto [low, high] = BoundedInterval(curveOrSurf);
    // Both ends are included, which makes 102 samples on a curve and 14 by 14 on a surface. Over
    // [-0.1, 0.1] the curve's step is 0.2 / 101, about 0.002.
    for (int k = 0; k <= kCurveSteps; ++k) {
      gap = std::max(
          gap, DistanceTo(other, CurvePoint(curveOrSurf, low + (high - low) * k / kCurveSteps)));
    }
    return gap;
  }
  const MX_UVBOX_t box = BoundedBox(curveOrSurf);
  for (int i = 0; i <= kSurfSteps; ++i) {
    for (int j = 0; j <= kSurfSteps; ++j) {
      const MX_UV_t uv{box.umin + (box.umax - box.umin) * i / kSurfSteps,
                       box.vmin + (box.vmax - box.vmin) * j / kSurfSteps};
      gap = std::max(gap, DistanceTo(other, SurfPoint(curveOrSurf, uv)));
    }
  }
  return gap;
}

}  // namespace support
