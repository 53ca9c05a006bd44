// What the C interface adds to intersection, projection and fitting: senses, owners and refusals.
#include <cmath>

#include <vormel/curve.h>
#include <vormel/geom.h>
#include <vormel/intersect.h>
#include <vormel/project.h>
#include <vormel/spline_fit.h>

#include "support/geometry.h"
#include "support/geoms.h"
#include "support/kernel_test.h"
#include "support/space.h"

namespace {

using namespace support;
using Construction = KernelTest;

// Asks for no derivatives, so one vector is room enough for the answer. A failed evaluation is
// recorded but does not stop the test, and the point handed back is then the origin it was
// initialised to unless the call wrote to it.
MX_VECTOR_t PointAt(MX_CURVE_t curve, double t) {
  MX_VECTOR_t point{};
  EXPECT_OK(MX_CURVE_eval(curve, t, 0, &point));
  return point;
}

TEST_F(Construction, AnOverlapIsReportedByItsEnds) {
  const MX_CURVE_intersect_curve_o_t options{1};
  int count = 0;
  double* params = nullptr;
  MX_MEETING_t* kinds = nullptr;
  // The second argument of NewLine is a point to aim at. The first line covers x from 0 to 2 and
  // the second, running backwards from 3, covers x from 3 to 1, so they share x from 1 to 2.
  ASSERT_OK(MX_CURVE_intersect_curve(NewLine({0, 0, 0}, {1, 0, 0}), {0, 2},
                                     NewLine({3, 0, 0}, {0, 0, 0}), {0, 2}, &options, &count,
                                     nullptr, nullptr, &params, &kinds));
  EXPECT_EQ(Take(count, kinds),
            (std::vector<int>{MX_MEETING_overlap_start, MX_MEETING_overlap_end}));
  // These are parameters on the second line. The overlap starts at x = 1, which that line reaches
  // at 2, and ends at x = 2, which it reaches at 1, so they fall while those on the first line
  // rise.
  EXPECT_EQ(Take(count, params), (std::vector<double>{2, 1}));
}

TEST_F(Construction, AnIntersectionCurveRestsOnTheGivenSurfaces) {
  // The axes cross at right angles and the thinner rod passes right through the thicker one, so
  // the two meet in separate loops, one on each side.
  const std::vector<int> rods{NewCylinder({0, 0, 0}, {0, 0, 1}, 0.01),
                              NewCylinder({0, 0, 0}, {1, 0, 0}, 0.004)};
  const MX_SURF_intersect_surf_o_t options{.o_t_version = 3, .have_uvboxes = true};
  int touches = 0, count = 0;
  MX_CURVE_t* curves = nullptr;
  ASSERT_OK(MX_SURF_intersect_surf(rods[0], rods[1], &options, &touches, nullptr, &count, &curves,
                                   nullptr, nullptr));
  EXPECT_EQ(count, 2);
  // The comparison is of whole lists, so each curve must name both rods, nothing else, and in the
  // order they were passed.
  for (const MX_CURVE_t curve : Take(count, curves))
    EXPECT_EQ(Ask(MX_GEOM_ask_dependents, curve), rods);
}

TEST_F(Construction, AConeTouchingACylinderMeetsItAlongALineAndAnEllipse) {
  // The apex lies on the cylinder and the axis leans in at the half angle.
  const double halfAngle = 0.3;
  // Leaning by exactly the half angle turns one ruling of the cone parallel to z. That ruling lies
  // on the cylinder at x = 0.01 and touches it all along, which leaves an ellipse as the rest of
  // the intersection.
  const MX_VECTOR_t axis{-std::sin(halfAngle), 0, std::cos(halfAngle)};
  const MX_SURF_t rod = NewCylinder({0, 0, 0}, {0, 0, 1}, 0.01);
  // The cone is placed by a point 0.02 along its axis from the apex, with the radius it has there,
  // about 0.0062. Going back 0.02 brings the radius to zero at (0.01, 0, 0), on the rod.
  const MX_SURF_t cone = NewCone({0.01 + 0.02 * axis.x, 0, 0.02 * axis.z}, axis,
                                 0.02 * std::tan(halfAngle), halfAngle);
  const MX_SURF_intersect_surf_o_t options{.o_t_version = 3};
  int touches = 0, count = 0;
  MX_CURVE_t* curves = nullptr;
  MX_BRANCH_t* kinds = nullptr;
  ASSERT_OK(MX_SURF_intersect_surf(rod, cone, &options, &touches, nullptr, &count, &curves, nullptr,
                                   &kinds));
  ASSERT_EQ(count, 2);
  const std::vector<MX_CURVE_t> made = Take(count, curves);
  // Order matters here: the tangent branch comes first, and the classes below are matched to the
  // branches by index.
  EXPECT_EQ(Take(count, kinds), (std::vector<MX_BRANCH_t>{MX_BRANCH_tangent, MX_BRANCH_crossing}));
  EXPECT_EQ(Get(MX_ENTITY_ask_class, made[0]), MX_CLASS_line);
  EXPECT_EQ(Get(MX_ENTITY_ask_class, made[1]), MX_CLASS_ellipse);
  // The line has its parameter origin at the apex of the cone.
  EXPECT_LT(space::Distance(PointAt(made[0], 0), {0.01, 0, 0}), 1e-12);
}

TEST_F(Construction, ProjectionObeysSenseAndReach) {
  const MX_SURF_t plane = NewPlane({0, 0, 0}, {0, 0, 1});
  const MX_CURVE_t line = NewLine({0, 0, 0.1}, {1, 0, 0.1});
  const MX_INTERVAL_t interval{1, 3};
  for (const bool sameSense : {true, false}) {
    // The projected curve keeps the interval 1 to 3 in either sense. Reversing it swaps the ends,
    // so parameter 1 lies over x = 3 instead of x = 1.
    const auto made = Ask(MX_CURVE_make_spcurves, line, interval, plane, false, sameSense, 1e-6);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_LT(space::Distance(PointAt(made[0], 1), {sameSense ? 1.0 : 3.0, 0, 0}), 1e-12);
  }
  int count = 0;
  // An interval of no length is refused as an argument error, not answered with an empty list of
  // curves.
  EXPECT_EQ(MX_CURVE_make_spcurves(line, {0, 0}, plane, false, true, 1e-6, &count, nullptr),
            MX_ERROR_bad_interval);

  // The line runs 0.1 above the plane, so a reach of 0.05 falls short and 0.2 is enough. Falling
  // short is no error: the call succeeds with no projections, and its result is still handed back
  // to be freed.
  for (const double reach : {0.05, 0.2}) {
    const MX_CURVE_project_o_t options{.o_t_version = 6,
                                       .reach = MX_PROJECT_reach_limited,
                                       .max_distance = reach,
                                       .action = MX_PROJECT_action_make_curves};
    MX_CURVE_project_r_t result{};
    ASSERT_OK(MX_CURVE_project(1, &line, &interval, 1, &plane, &options, &result, nullptr));
    EXPECT_EQ(result.n_projections, reach > 0.1 ? 1 : 0);
    EXPECT_OK(MX_CURVE_project_r_f(&result));
  }
}

TEST_F(Construction, SplinesTakeTheirParametersAndRefuseBadPoints) {
  std::vector<MX_VECTOR_t> points{{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
  const double params[] = {0, 1, 2, 3};
  const int indices[] = {0, 1, 2, 3};
  // The last point is not repeated. The four points take parameters 0 to 3, and last_param sets
  // where the curve comes back to the first one, making the period 4.
  const MX_BCURVE_create_spline_2_o_t options{.o_t_version = 2,
                                              .last_param = 4,
                                              .n_params = 4,
                                              .params = params,
                                              .param_indices = indices,
                                              .is_periodic = true};
  MX_BCURVE_spline_r_t result{};
  ASSERT_OK(MX_BCURVE_create_spline_2(4, points.data(), &options, &result));
  // Parameter 6 lies beyond the range and wraps by one period to 2, the parameter given to the
  // third point.
  EXPECT_LT(space::Distance(PointAt(result.splines[0].bcurve, 6), points[2]), 1e-12);
  EXPECT_OK(MX_BCURVE_spline_r_f(&result));

  // The lambda reads the points afresh at each call, so the edits below take effect without
  // building a new form by hand.
  const auto create = [&](int count) {
    const MX_BCURVE_splinewise_sf_t form{
        3, count, points.data(), MX_SPLINE_end_free, MX_SPLINE_end_free, MX_SPLINE_spacing_chordal};
    MX_BCURVE_t curve = 0;
    return MX_BCURVE_create_splinewise(&form, &curve);
  };
  EXPECT_OK(create(4));
  EXPECT_EQ(create(1), MX_ERROR_too_few_points);
  points[2] = points[1];
  EXPECT_EQ(create(4), MX_ERROR_coincident_points);
  // The coincident pair is still in place, so this also fixes the order of the checks: a position
  // that is not a number is reported before points that coincide.
  points[0].x = NAN;
  EXPECT_EQ(create(4), MX_ERROR_bad_position);
}

TEST_F(Construction, FitsSayWhetherTheyMetTheirTolerance) {
  const MX_SURF_t rod = NewCylinder({0, 0, 0}, {0, 0, 1}, 0.01);
  MX_FIT_r_t result{};
  MX_BSURF_t fitted = 0;
  // The u range of 5 to 8 runs past a full turn at about 6.283, so the fit has to carry on across
  // the seam of the cylinder.
  const MX_BSURF_create_fitted_o_t whole{1, MX_FIT_source_surf, rod, {5, 8}, {0, 1}, 1e-7};
  ASSERT_OK(MX_BSURF_create_fitted(&whole, &fitted, &result));
  EXPECT_EQ(result.status, MX_FIT_status_surf_fitted);
  EXPECT_LE(result.deviation, 1e-7);

  // Two of the points lie one above the other.
  const std::vector<MX_VECTOR_t> points{{0, 0, 0}, {2, 0, 0},      {0, 1, 0},
                                        {2, 1, 0}, {1, 0.5, 0.01}, {1, 0.5, -0.01}};
  const MX_BSURF_create_constrained_o_t scattered{
      .o_t_version = 2, .n_positions = 6, .positions = points.data(), .tolerance = 1e-6};
  // Missing the tolerance does not fail the call. No single sheet can pass through both heights at
  // (1, 0.5); the best lies midway and misses each by 0.01, and the surface is still made, with
  // the status telling the caller.
  ASSERT_OK(MX_BSURF_create_constrained(&scattered, &fitted, &result));
  EXPECT_EQ(result.status, MX_FIT_status_points_out_of_tolerance);
  EXPECT_NEAR(result.deviation, 0.01, 1e-3);
  EXPECT_EQ(ClassOf(fitted), MX_CLASS_bsurf);
}

}  // namespace
