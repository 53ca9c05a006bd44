// The geometry simplifier's own pieces: its settings, the shared geometric tests, the point fits,
// the recogniser chain, curve and SP-curve simplification, and the option records.
#include "core/simplify/geom_simplifier.h"

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <thread>
#include <vector>

#include <vormel/analytic.h>
#include <vormel/attach.h>
#include <vormel/euler.h>
#include <vormel/surface.h>

#include "core/healutil/replacement/checked_replacement.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/simplify/analytic_records.h"
#include "core/simplify/body_simplify_data.h"
#include "core/simplify/recognisers/analytic_tests.h"
#include "core/simplify/recognisers/point_fits.h"
#include "core/simplify/surf_sense.h"
#include "core/util/spline/bcurves.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/closest_point.h"
#include "kernel/edge/curves.h"
#include "kernel/throwing/geometry.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ToMXApi::Common::AskEntityClass;

constexpr double kTolerance = 1e-5;

std::vector<MX_VECTOR_t> OnCircle(int n, double radius, double from, double to) {
  std::vector<MX_VECTOR_t> points;
  for (int i = 0; i < n; ++i) {
    const double a = from + (to - from) * i / (n - 1);
    points.push_back({radius * std::cos(a), radius * std::sin(a), 0.01});
  }
  return points;
}

class GeomSimplifier : public OperationTest {
 protected:
  GeomSimplifier() { simplifier_.SetTolerance(kTolerance); }

  VHL_GeomSimplifier simplifier_{kCurrentBehaviour};
};

TEST_F(GeomSimplifier, FloorsItsTolerancesAndStartsFromTheThreadsDefaults) {
  VHL_GeomSimplifier simplifier(kCurrentBehaviour);
  simplifier.SetTolerance(0.0);
  EXPECT_EQ(simplifier.tolerance, 1e-8);
  EXPECT_EQ(simplifier.fineTolerance, 1e-9);
  simplifier.SetFineTolerance(0.0);
  EXPECT_EQ(simplifier.fineTolerance, 1e-11);
  // On a thread of its own, so that the defaults of this one stay.
  std::thread([] {
    const VHL_GeomSimplifier fresh(kCurrentBehaviour);
    EXPECT_EQ(fresh.tolerance, 1e-6);
    EXPECT_EQ(fresh.fineTolerance, 1e-7);
    SetDefaultSimplifyTolerance(1e-3);
    const VHL_GeomSimplifier later(kCurrentBehaviour);
    EXPECT_EQ(later.tolerance, 1e-3);
    EXPECT_EQ(later.fineTolerance, 1e-4);
    EXPECT_EQ(later.angularTolerance, 0.00872664);
    EXPECT_EQ(later.classMask, 2003);
  }).join();
}

TEST_F(GeomSimplifier, SolvesCubicsOfEveryKind) {
  std::array<double, 3> roots{};
  // (t - 1)(t - 2)(t + 3)
  ASSERT_EQ(SolveCubic(6, -7, 0, 1, roots), 3);
  EXPECT_NEAR(roots[0], -3, 1e-12);
  EXPECT_NEAR(roots[1], 1, 1e-12);
  EXPECT_NEAR(roots[2], 2, 1e-12);
  // t^3 + t + 2 = (t + 1)(t^2 - t + 2)
  ASSERT_EQ(SolveCubic(2, 1, 0, 1, roots), 1);
  EXPECT_NEAR(roots[0], -1, 1e-12);
  ASSERT_EQ(SolveCubic(-4, 0, 1, 0, roots), 2);
  EXPECT_EQ(roots[0], -2);
  EXPECT_EQ(roots[1], 2);
  EXPECT_EQ(SolveCubic(1, 0, 1, 0, roots), 0);
  EXPECT_EQ(SolveCubic(1, 0, 0, 0, roots), 0);
}

TEST_F(GeomSimplifier, SharesItsMakersAndLineTests) {
  MX_VECTOR_t q1{}, q2{};
  bool parallel = false;
  EXPECT_NEAR(LinesIntersection({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, q1, q2, parallel), 1.0,
              1e-15);
  EXPECT_TRUE(parallel);
  EXPECT_NEAR(LinesIntersection({0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 0, 1}, q1, q2, parallel), 1.0,
              1e-15);
  EXPECT_FALSE(parallel);
  EXPECT_EQ(q1.x, 1.0);

  MX_SURF_t surf = -1;
  CylinderRecord tooWide{.placement = {.axis = {0, 0, 1}}, .radius = 1000 - 0.5e-8};
  EXPECT_FALSE(MakeCylinder(tooWide, surf));
  EXPECT_EQ(surf, 0);
  TorusRecord lemon{.placement = {.axis = {0, 0, 1}}, .major_radius = -0.5, .minor_radius = 0.6};
  ASSERT_TRUE(MakeTorus(lemon, surf));
  ToMXApi::Common::DeleteEntity(surf);
  TorusRecord empty{.placement = {.axis = {0, 0, 1}}, .major_radius = -0.6, .minor_radius = 0.5};
  EXPECT_FALSE(MakeTorus(empty, surf));

  const MX_SURF_t sphere = NewSphere({0, 0, 0}, 0.02);
  bool same = false;
  ASSERT_TRUE(CompareSurfSense(sphere, sphere, {0.3, 0.2}, same));
  EXPECT_TRUE(same);
}

TEST_F(GeomSimplifier, FitsCirclesAndLinesThroughShortRuns) {
  MX_VECTOR_t centre{}, reference{}, normal{};
  const std::vector<MX_VECTOR_t> arc = OnCircle(10, 0.03, 0.1, 2.0);
  ASSERT_TRUE(simplifier_.FitCircleToPoints(10, arc.data(), centre, reference, normal, false));
  EXPECT_NEAR(Length(reference), 0.03, 1e-12);
  EXPECT_NEAR(Distance(centre, {0, 0, 0.01}), 0, 1e-12);
  for (const bool alternative : {false, true}) {
    simplifier_.alternativeFits = alternative;
    ASSERT_TRUE(simplifier_.FitCircleLeastSquares(10, arc.data(), centre, reference, normal));
    EXPECT_NEAR(Length(reference), 0.03, 1e-9);
    // The samples run anticlockwise about the normal.
    EXPECT_GT(normal.z, 0.99);
  }
  const std::vector<MX_VECTOR_t> straight{{0, 0, 0}, {0.01, 0, 0}, {0.02, 0, 0}};
  EXPECT_FALSE(simplifier_.FitCircleToPoints(3, straight.data(), centre, reference, normal, false));
  MX_VECTOR_t point{}, direction{};
  ASSERT_TRUE(simplifier_.FitLineThroughPoints(3, straight.data(), point, direction, false, true));
  EXPECT_EQ(direction.x, 1.0);
  const std::vector<MX_VECTOR_t> bunched(3, MX_VECTOR_t{0.1, 0.1, 0.1});
  EXPECT_FALSE(simplifier_.FitLineThroughPoints(3, bunched.data(), point, direction, false, false));
  // A radius beyond 100 is no circle.
  const std::vector<MX_VECTOR_t> huge = OnCircle(10, 150, 0.0, 0.01);
  EXPECT_FALSE(simplifier_.FitCircleToPoints(10, huge.data(), centre, reference, normal, false));
}

TEST_F(GeomSimplifier, FitsEllipsesWithTheLongerAxisAsMajor) {
  for (const auto& [first, second] : {std::pair{0.03, 0.01}, std::pair{0.01, 0.03}}) {
    std::vector<MX_VECTOR_t> points;
    for (int i = 0; i < 20; ++i) {
      const double a = 0.1 + 5.0 * i / 19;
      points.push_back(
          {0.02 + first * std::cos(a), second * std::sin(a), 0.4 * first * std::cos(a)});
    }
    MX_VECTOR_t centre{}, major{}, normal{};
    double ratio = 0;
    ASSERT_TRUE(simplifier_.FitEllipseToPoints(20, points.data(), centre, major, normal, ratio));
    const double a = std::max(first, second) * (first > second ? std::hypot(1.0, 0.4) : 1.0);
    EXPECT_NEAR(Length(major), a, 1e-9);
    EXPECT_NEAR(Distance(centre, {0.02, 0, 0}), 0, 1e-9);
  }
  std::vector<MX_VECTOR_t> flat = OnCircle(10, 0.02, 0.0, 3.0);
  flat[5].z += 1e-4;
  MX_VECTOR_t centre{}, major{}, normal{};
  double ratio = 0;
  EXPECT_FALSE(simplifier_.FitEllipseToPoints(10, flat.data(), centre, major, normal, ratio));
}

TEST_F(GeomSimplifier, FindsAPlaneOnlyOnceTheCylinderTestHasFailed) {
  const MX_SURF_t flat = AsSpline(NewPlane({0, 0, 0}, {0, 1, 1}));
  const MX_UVBOX_t box = SurfBox(flat);
  CylinderRecord cylinder{};
  bool sense = false;
  EXPECT_FALSE(simplifier_.IsCylinder(flat, box, cylinder, sense));
  MX_SURF_t simpler = 0;
  bool same = true;
  ASSERT_TRUE(simplifier_.SimplifySurf(flat, box, simpler, same));
  EXPECT_EQ(AskEntityClass(simpler), MX_CLASS_plane);
  EXPECT_TRUE(same);
  // Too small a piece of a large sphere is not taken for one.
  const MX_SURF_t sphere = NewSphere({0, 0, 0}, 150);
  const MX_SURF_t patch = SurfAsSpline(sphere, {0, 0, 1e-3, 1e-3});
  SphereRecord found{};
  EXPECT_FALSE(simplifier_.IsSphere(patch, SurfBox(patch), found, sense));
}

TEST_F(GeomSimplifier, TurnsBCurvesIntoAnalyticCurvesOfTheKindsAsked) {
  const MX_CURVE_t arc = CurveAsSpline(NewCircle({0, 0, 0}, {0, 0, 1}, 0.02), {0.2, 2.5});
  MX_CURVE_t simpler = 0;
  EXPECT_FALSE(simplifier_.SimplifyCurveToAnalytic(arc, simpler, kLineKind, false, false, false));
  EXPECT_EQ(simpler, 0);
  ASSERT_TRUE(simplifier_.SimplifyCurveToAnalytic(arc, simpler, kLineKind | kCircleKind, false,
                                                  false, true));
  EXPECT_EQ(AskEntityClass(simpler), MX_CLASS_circle);
  // A clockwise arc gets a circle that runs clockwise too.
  BCurveData data = DataOf(arc);
  std::reverse(data.vertices.begin(), data.vertices.end());
  std::reverse(data.weights.begin(), data.weights.end());
  for (double& knot : data.knots) knot = -knot;
  std::reverse(data.knots.begin(), data.knots.end());
  const MX_CURVE_t backwards = NewBCurveOf(data);
  MX_CURVE_t reversed = 0;
  ASSERT_TRUE(
      simplifier_.SimplifyCurveToAnalytic(backwards, reversed, kCircleKind, false, false, true));
  const MX_INTERVAL_t interval = CurveInterval(backwards);
  const MX_VECTOR_t start = CurvePoint(backwards, interval.low);
  const MX_VECTOR_t ahead =
      CurvePoint(backwards, interval.low + 0.1 * (interval.high - interval.low));
  double t = 0;
  MX_VECTOR_t closest{};
  ASSERT_OK(ToMXApi::Curve::RangeVector(reversed, start, t, closest));
  EXPECT_GT(Dot(CurveTangent(reversed, t), ahead - start), 0);
}

TEST_F(GeomSimplifier, StraightensSPCurvesAlongParameterLines) {
  const MX_SURF_t plane = AsSpline(NewPlane({0, 0, 0}, {0, 0, 1}));
  const MX_CURVE_t nearlyAlongU =
      NewSpCurve(plane, {{0.1, 0.2}, {0.3, 0.2 + 1e-9}, {0.5, 0.2 + 2e-9}});
  MX_SPCURVE_t simpler = 0;
  ASSERT_TRUE(simplifier_.SimplifySPCurve(nearlyAlongU, simpler, 1e-6, true, true));
  MX_SPCURVE_form_t form{};
  ASSERT_OK(ToMXApi::Common::AskSPCurve(simpler, form));
  const BCurveData line = DataOf(form.bcurve);
  ASSERT_EQ(line.vertices.size(), 2u);
  EXPECT_EQ(line.vertices[1].y, line.vertices[0].y);
  EXPECT_NEAR(line.vertices[1].x, 0.5, 1e-12);
  // Already along u: nothing to do.
  MX_SPCURVE_t again = 0;
  EXPECT_FALSE(simplifier_.SimplifySPCurve(simpler, again, 1e-6, true, true));
  // Diagonal: no constant-uv line.
  const MX_CURVE_t diagonal = NewSpCurve(plane, {{0.1, 0.1}, {0.4, 0.4}});
  EXPECT_FALSE(simplifier_.SimplifySPCurve(diagonal, again, 1e-6, true, true));

  // Weighted control points: the ends are the points, not their weighted forms.
  const BCurveData weighted{.degree = 2,
                            .vertices = {{0.1, 0.2, 0}, {0.3, 0.2 + 1e-9, 0}, {0.5, 0.2 + 2e-9, 0}},
                            .knots = {0, 0, 0, 1, 1, 1},
                            .weights = {1.0, 2.0, 0.5}};
  MX_SPCURVE_t rationalAlongU = 0;
  ASSERT_OK(ToMXApi::Common::CreateSPCurveOn(plane, FlattenBCurveTo2D(NewBCurveOf(weighted)),
                                             rationalAlongU, true));
  ASSERT_TRUE(simplifier_.SimplifySPCurve(rationalAlongU, simpler, 1e-6, true, true));
  ASSERT_OK(ToMXApi::Common::AskSPCurve(simpler, form));
  const BCurveData straightened = DataOf(form.bcurve);
  ASSERT_EQ(straightened.vertices.size(), 2u);
  EXPECT_NEAR(Distance(straightened.vertices[0], {0.1, 0.2, 0}), 0, 1e-12);
  EXPECT_NEAR(Distance(straightened.vertices[1], {0.5, 0.2, 0}), 0, 1e-12);

  MX_SPCURVE_t rationalLine = 0;
  ASSERT_TRUE(MakeSPCurveLine({0.1, 0.1}, {0.2, 0.3}, plane, rationalLine, true));
  ASSERT_OK(ToMXApi::Common::AskSPCurve(rationalLine, form));
  EXPECT_EQ(DataOf(form.bcurve).weights, (std::vector<double>{1.0, 1.0}));
}

TEST_F(GeomSimplifier, MergesPolylinesInParameterSpaceIntoOneCurve) {
  const MX_SURF_t plane = AsSpline(NewPlane({0, 0, 0}, {0, 0, 1}));
  // Weighted control points: the ends must come out at the points, not at their weighted forms.
  BCurveData polyline{.degree = 1,
                      .vertices = {{0.1, 0.1, 0}, {0.2, 0.15, 0}, {0.3, 0.3, 0}, {0.4, 0.5, 0}},
                      .knots = {0, 0, 1, 2, 3, 3},
                      .weights = {1.0, 2.0, 0.5, 1.5}};
  const MX_CURVE_t bcurve = FlattenBCurveTo2D(NewBCurveOf(polyline));
  MX_SPCURVE_t spcurve = 0;
  ASSERT_OK(ToMXApi::Common::CreateSPCurveOn(plane, bcurve, spcurve, true));
  MX_SPCURVE_t merged = 0;
  ASSERT_TRUE(SimplifySPCurveGeom(spcurve, merged, 1e-6, kCurrentBehaviour));
  MX_SPCURVE_form_t form{};
  ASSERT_OK(ToMXApi::Common::AskSPCurve(merged, form));
  const BCurveData data = DataOf(form.bcurve);
  EXPECT_GE(data.degree, 2);
  EXPECT_NEAR(Distance(data.vertices.front(), {0.1, 0.1, 0}), 0, 1e-9);
  EXPECT_NEAR(Distance(data.vertices.back(), {0.4, 0.5, 0}), 0, 1e-9);
  // Two points are no polyline to merge.
  const MX_CURVE_t chord = NewSpCurve(plane, {{0.1, 0.1}, {0.4, 0.2}});
  EXPECT_FALSE(SimplifySPCurveGeom(chord, merged, 1e-6, kCurrentBehaviour));
}

// A radius more than ten times the size of the whole surface is refused, however well the surface
// follows the candidate. Strips of one turn's angle of a cylinder and of a torus of unit radius:
// the narrowest too narrow, the middle one within the limit only by its box, the widest well
// within.
TEST_F(GeomSimplifier, RefusesARadiusLargeForTheWholeSurfacesSize) {
  const MX_VECTOR_t origin{0, 0, 0}, up{0, 0, 1};
  const struct {
    double angle;
    bool taken;
  } strips[] = {{0.15, false}, {0.25, true}, {0.5, true}};
  for (const auto& [angle, taken] : strips) {
    SCOPED_TRACE(angle);
    const MX_SURF_t cylinder = SurfAsSpline(NewCylinder(origin, up, 1.0), {0, 0, angle, 0.01});
    CylinderRecord onCylinder{};
    bool sense = false;
    EXPECT_EQ(simplifier_.IsCylinder(cylinder, SurfBox(cylinder), onCylinder, sense), taken);
    if (taken) {
      EXPECT_NEAR(onCylinder.radius, 1.0, kTolerance);
    }
    const MX_SURF_t torus =
        SurfAsSpline(NewTorus(origin, up, 1.0, 0.01), {0, 0, angle, 2 * std::numbers::pi});
    TorusRecord onTorus{};
    EXPECT_EQ(simplifier_.IsTorus(&torus, SurfBox(torus), onTorus, sense), taken);
    if (taken) {
      EXPECT_NEAR(onTorus.major_radius, 1.0, kTolerance);
    }
  }
}

// A surface whose box the kernel cannot find has no size, and no radius is within its limit, even
// one far below the span of the surface's own points.
TEST_F(GeomSimplifier, RefusesASurfaceWhoseSizeCannotBeFound) {
  const MX_VECTOR_t origin{0, 0, 0}, up{0, 0, 1};
  const MX_SURF_t cylinder = SurfAsSpline(NewCylinder(origin, up, 1.0), {0, 0, 1.0, 0.5});
  const MX_SURF_t sphere = SurfAsSpline(NewSphere(origin, 1.0), {0, -0.5, 1.0, 0.5});
  const MX_SURF_t cone = SurfAsSpline(NewCone(origin, up, 0.02, 0.3), {0.0, 0.0, 2.0, 0.05});
  const MX_SURF_t torus =
      SurfAsSpline(NewTorus(origin, up, 1.0, 0.25), {0, 0, 1.0, 2 * std::numbers::pi});
  bool sense = false;
  const struct {
    const char* name;
    std::function<bool()> recognised;
  } cases[] = {
      {"cylinder",
       [&] {
         CylinderRecord found{};
         return simplifier_.IsCylinder(cylinder, SurfBox(cylinder), found, sense);
       }},
      {"sphere",
       [&] {
         SphereRecord found{};
         return simplifier_.IsSphere(sphere, SurfBox(sphere), found, sense);
       }},
      {"cone",
       [&] {
         ConeRecord found{};
         return simplifier_.IsCone(cone, SurfBox(cone), found, sense);
       }},
      {"torus",
       [&] {
         TorusRecord found{};
         return simplifier_.IsTorus(&torus, SurfBox(torus), found, sense);
       }},
  };
  for (const auto& [name, recognised] : cases) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(recognised());
    Fail("MX_SURF_find_non_aligned_box", MX_ERROR_failed, {.times = kAlways});
    EXPECT_FALSE(recognised());
    EXPECT_GT(ClearFailures(), 0);
  }
}

TEST_F(GeomSimplifier, RefitsASpunCylinderOnTheSpinAxis) {
  // The spline is within 1e-7 of the cylinder, and the spin axis a hair off its axis: the
  // radius-only refit holds the spin axis, and is close enough to replace the free fit.
  const MX_SURF_t spline = SurfAsSpline(NewCylinder({0, 0, 0}, {0, 0, 1}, 0.02),
                                        {0.0, -0.05, 2.0, 0.05}, SplineKind::kPolynomial);
  const MX_CURVE_t profile = CurveAsSpline(NewLine({0.02, 0, -0.05}, {0.02, 0, 0.05}), {0, 0.1});
  const MX_VECTOR_t axisPoint{1e-9, 0, 0}, axis{0, 0, 1};
  MX_SURF_t cylinder = 0;
  bool sameSense = false;
  ASSERT_TRUE(simplifier_.FitSpunSurfProfile(spline, SurfBox(spline), axisPoint, axis, profile,
                                             cylinder, sameSense));
  ASSERT_EQ(AskEntityClass(cylinder), MX_CLASS_cyl);
  MX_CYL_form_t form{};
  ASSERT_OK(MX_CYL_ask(cylinder, &form));
  const MX_VECTOR_t offAxis = form.placement.location - axisPoint;
  EXPECT_NEAR(std::hypot(offAxis.x, offAxis.y), 0.0, 1e-12);
  EXPECT_TRUE(sameSense);
}

TEST_F(GeomSimplifier, FitsTheConeOrTheTorusThatASplineProfileSpins) {
  const MX_VECTOR_t origin{0, 0, 0}, up{0, 0, 1};
  const MX_UVBOX_t coneBox{0.0, 0.0, 2.0, 0.05};
  const MX_SURF_t coneSpline =
      SurfAsSpline(NewCone(origin, up, 0.02, 0.3), coneBox, SplineKind::kPolynomial);
  const MX_VECTOR_t low = SurfPoint(coneSpline, {0, 0}), high = SurfPoint(coneSpline, {0, 0.05});
  const MX_UVBOX_t torusBox{0.0, 0.0, 2.0, 6.0};
  const MX_SURF_t torusSpline =
      SurfAsSpline(NewTorus(origin, up, 0.05, 0.01), torusBox, SplineKind::kPolynomial);
  const MX_CURVE_t tube = NewCircle({0.05, 0, 0}, {0, 1, 0}, 0.01);
  const struct {
    const char* name;
    MX_SURF_t spline;
    MX_CURVE_t profile;
    MX_CLASS_t expected;
  } cases[] = {
      {"cone", coneSpline, CurveAsSpline(NewLine(low, high), {0, Distance(low, high)}),
       MX_CLASS_cone},
      {"torus", torusSpline, CurveAsSpline(tube, CurveInterval(tube)), MX_CLASS_torus},
  };
  for (const auto& [name, spline, profile, expected] : cases) {
    SCOPED_TRACE(name);
    MX_SURF_t simpler = 0;
    bool sameSense = false;
    ASSERT_TRUE(simplifier_.FitSpunSurfProfile(spline, SurfBox(spline), origin, up, profile,
                                               simpler, sameSense));
    EXPECT_EQ(AskEntityClass(simpler), expected);
    EXPECT_LT(GreatestGap(spline, simpler), kTolerance);
  }
}

TEST_F(GeomSimplifier, EarlyReleasesRecogniseSpunSurfacesFromASampledProfile) {
  VHL_GeomSimplifier older(Release(33, 0, 0));
  older.SetTolerance(kTolerance);
  const MX_VECTOR_t origin{0, 0, 0}, up{0, 0, 1}, across{0, 1, 0};
  const struct {
    const char* name;
    MX_CURVE_t profile;
    MX_CLASS_t expected;
  } cases[] = {
      {"cylinder", NewLine({0.02, 0, 0}, {0.02, 0, 0.05}), MX_CLASS_cyl},
      {"sphere", NewTrimmed(NewCircle(origin, across, 0.02), {0.5, 2.5}), MX_CLASS_sphere},
      {"torus", NewCircle({0.05, 0, 0}, across, 0.01), MX_CLASS_torus},
      // Straight profiles that meet the axis beyond their start, at it, and opening downwards.
      {"cone", NewTrimmed(NewLine({0.01, 0, 0.01}, {0.03, 0, 0.05}), {0, 0.04}), MX_CLASS_cone},
      {"cone from its apex", NewTrimmed(NewLine(origin, {0.02, 0, 0.04}), {0, 0.04}),
       MX_CLASS_cone},
      {"falling cone", NewTrimmed(NewLine({0.01, 0, -0.01}, {0.03, 0, -0.05}), {0, 0.04}),
       MX_CLASS_cone},
  };
  for (const auto& [name, profile, expected] : cases) {
    SCOPED_TRACE(name);
    const MX_SURF_t spun = NewSpun(profile, origin, up);
    const MX_UVBOX_t box = SurfBox(spun);
    MX_SURF_t simpler = 0;
    bool sameSense = false;
    ASSERT_TRUE(older.SimplifySpunSurf(spun, box, simpler, sameSense));
    EXPECT_EQ(AskEntityClass(simpler), expected);
    EXPECT_LT(GreatestGap(spun, simpler), kTolerance);
  }
  // A line that passes the axis spins a hyperboloid, which is none of them.
  const MX_SURF_t skew = NewSpun(NewLine({0.01, 0.01, 0}, {0.02, 0.01, 0.05}), origin, up);
  MX_SURF_t simpler = 0;
  bool sameSense = false;
  EXPECT_FALSE(older.SimplifySpunSurf(skew, SurfBox(skew), simpler, sameSense));
  EXPECT_EQ(simpler, 0);
  // A line that crosses the axis spins both halves of a cone; a cone surface is one of them, so
  // the grid of the other half stands off it and the cone made is given up.
  const MX_SURF_t doubled =
      NewSpun(NewTrimmed(NewLine({-0.01, 0, -0.02}, {0.03, 0, 0.06}), {0, 0.08}), origin, up);
  EXPECT_FALSE(older.SimplifySpunSurf(doubled, SurfBox(doubled), simpler, sameSense));
  EXPECT_EQ(simpler, 0);
}

// The profile's extension is bracketed by a mark, which must be given up however the extension
// ends; the fixture fails a test that leaves one open.
TEST_F(GeomSimplifier, SweepsAnExtrusionsProfileAndGivesUpTheExtensionsMarkOnAnyFailure) {
  const MX_CURVE_t wave =
      NewBCurve({{0.02, 0, 0}, {0.03, 0, 0.01}, {0.02, 0, 0.02}, {0.04, 0, 0.03}});
  const MX_SURF_t spline = AsSpline(NewSwept(wave, {0.2, 1, 0.1}));
  const MX_UVBOX_t box = SurfBox(spline);
  const auto simplify = [&](MX_SURF_t& simpler) {
    bool sameSense = false;
    return simplifier_.SimplifySurfToSpunOrSwept(spline, box, simpler, sameSense,
                                                 /*analytic=*/false, /*noProcedural=*/false);
  };
  for (const MX_SEVERITY_t severity : {MX_SEVERITY_mild, MX_SEVERITY_fatal}) {
    SCOPED_TRACE(severity == MX_SEVERITY_mild ? "mild" : "fatal");
    Fail("MX_BCURVE_extend", MX_ERROR_failed, {.severity = severity});
    MX_SURF_t simpler = 0;
    const int code = CodeOf([&] {
      // A mild failure leaves the profile as it was, and the sweep goes on.
      EXPECT_TRUE(simplify(simpler));
      EXPECT_EQ(AskEntityClass(simpler), MX_CLASS_swept);
    });
    EXPECT_EQ(ClearFailures(), 1);
    EXPECT_EQ(code != 0, severity == MX_SEVERITY_fatal);
  }
}

// Normals are held to the tolerance over the surface's size, clamped: a small sheet whose rulings
// turn by 2e-4 rad is an extrusion, the same sheet a hundred times larger is not. Below the
// smallest size the loosest bound is the only one, and a sheet whose rulings turn just within it
// is still found, however early normals off every plane are given up on. A size that cannot be
// found gives false and changes no tolerance.
TEST_F(GeomSimplifier, HoldsAnExtrusionsNormalsToTheToleranceOverItsSize) {
  const auto sheet = [](double scale, double turn = 1e-4) {
    const std::vector<MX_VECTOR_t> profile{
        {0.02, 0, 0}, {0.03, 0, 0.01}, {0.02, 0, 0.02}, {0.04, 0, 0.03}};
    std::vector<std::vector<MX_VECTOR_t>> rows;
    for (std::size_t i = 0; i < profile.size(); ++i) {
      const MX_VECTOR_t turned{turn * 0.02 * (i % 2 ? 1.0 : -1.0), 0.02, 0};
      rows.push_back({scale * profile[i], scale * (profile[i] + turned)});
    }
    return NewBSurface(rows);
  };
  const auto extrudes = [&](MX_SURF_t surf) {
    MX_SURF_t simpler = MX_ENTITY_null;
    bool sameSense = false;
    return simplifier_.SimplifySurfToSpunOrSwept(surf, SurfBox(surf), simpler, sameSense,
                                                 /*analytic=*/false, /*noProcedural=*/false) &&
           AskEntityClass(simpler) == MX_CLASS_swept;
  };
  EXPECT_TRUE(extrudes(sheet(1)));
  EXPECT_FALSE(extrudes(sheet(100)));
  EXPECT_TRUE(extrudes(sheet(0.2, 6e-4)));
  EXPECT_FALSE(extrudes(sheet(0.2, 8e-4)));
  EXPECT_DOUBLE_EQ(simplifier_.fineTolerance, kTolerance / 10);

  for (const double fine : {kTolerance / 10, 3e-7}) {
    simplifier_.SetFineTolerance(fine);
    Fail("MX_SURF_find_non_aligned_box", MX_ERROR_failed);
    EXPECT_FALSE(extrudes(sheet(1)));
    EXPECT_EQ(ClearFailures(), 1);
    EXPECT_EQ(simplifier_.tolerance, kTolerance);
    EXPECT_EQ(simplifier_.fineTolerance, fine);
  }
}

TEST_F(GeomSimplifier, ListsNoDeletedCurveWhenAnEdgeRunsAgainstItsSPCurve) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  const auto [start, end] = EndsOf(edge);
  const MX_SURF_t surf = SurfOf(FaceOf(Fins(edge)[0]));
  // A polyline in parameter space along the edge, which is then turned to run against it.
  std::vector<MX_UV_t> uvs;
  for (const MX_VECTOR_t p :
       {Position(start), (Position(start) + Position(end)) * 0.5, Position(end)}) {
    uvs.push_back(Get<MX_UV_t>(MX_SURF_parameterise_vector, surf, p));
  }
  BCurveData polyline{.degree = 1, .knots = {0, 0, 1, 2, 2}};
  for (const MX_UV_t& uv : uvs) polyline.vertices.push_back({uv.u, uv.v, 0});
  polyline.vertices[1].y += 1e-7;
  MX_SPCURVE_t along = 0;
  ASSERT_OK(ToMXApi::Common::CreateSPCurveOn(surf, FlattenBCurveTo2D(NewBCurveOf(polyline)), along,
                                             true));
  ASSERT_OK(ReplaceEdgeCurveUnchecked(edge, along, 1e-5, true));
  ASSERT_OK(MX_EDGE_reverse(edge));
  MX_CURVE_t against = 0;
  MX_LOGICAL_t sense = MX_LOGICAL_true;
  ASSERT_OK(ToMXApi::Edge::AskOrientedCurveRaw(edge, against, sense));
  ASSERT_FALSE(sense);

  std::vector<int> newCurves;
  const std::vector<MX_FACE_t> faces = Faces(block);
  ASSERT_TRUE(simplifier_.SimplifySPCurves(std::vector<int>(faces.begin(), faces.end()), 1e-5,
                                           false, 0.0, kCurrentBehaviour, &newCurves, false, true));
  // The polyline was replaced, and the list names no curve that is gone.
  EXPECT_FALSE(Exists(against));
  for (const int curve : newCurves) EXPECT_TRUE(Exists(curve));
}

// A crack 2e-6 wide at its mouth in a sheet on a spline of its plane, its left side tolerant to
// 4e-6 with a nominal curve that bulges 3e-6 towards the right side, which it crosses. Once the
// sheet is a plane, the reset that would make that nominal curve the left side's exact curve
// makes the face's boundary cross itself: it is undone, and the side stays tolerant.
TEST_F(GeomSimplifier, UndoesAnEdgeResetThatMakesItsFaceCrossItself) {
  constexpr double kPrecision = 4e-6;
  const CrackedSheet sheet(2e-6);
  const MX_FACE_t face = Faces(sheet.body)[0];
  GiveSplineSurface(face);
  MakeTolerant(sheet.left, kPrecision);
  Polygon along{{0.5, 0, 0}, {0.5 + 3e-6, 0.1, 0}, {0.5, 0.5, 0}};
  if (Position(Vertices(sheet.left)[0]).y > 0) std::ranges::reverse(along);
  ASSERT_OK(MX_BODY_set_curve_nmnl_state(sheet.body, MX_NOMINAL_state_on));
  const MX_EDGE_attach_curve_nmnl_o_t options{};
  ASSERT_OK(MX_EDGE_attach_curve_nmnl(sheet.left, NewBCurve(along), &options));
  ASSERT_THAT(Faults(sheet.body), ::testing::IsEmpty());

  ASSERT_TRUE(simplifier_.SimplifyFaceSurf(face));
  EXPECT_EQ(AskEntityClass(SurfOf(face)), MX_CLASS_plane);
  EXPECT_THAT(Faults(sheet.body), ::testing::IsEmpty());
  EXPECT_EQ(CurveOf(sheet.left), MX_ENTITY_null);
}

// A crack 2e-6 wide at its mouth in the left square of a sheet of two, whose left side bows 3e-6
// across the right side, so that the face crosses itself. Its neighbour on a spline of its plane
// is given the plane, after which the cracked face still crosses itself as it did: the replacement
// stays.
TEST_F(GeomSimplifier, KeepsAFaceReplacementBesideAFaceThatCrossedItselfBefore) {
  constexpr double kWidth = 2e-6;
  // The crack (one side of its mouth, its tip, the other side), round the left square, then the
  // right square's far side.
  const Polygon corners{{0.5, 0, 0}, {0.5, 0.5, 0}, {0.5 + kWidth, 0, 0},
                        {1, 0, 0},   {1, 1, 0},     {0, 1, 0},
                        {0, 0, 0},   {2, 0, 0},     {2, 1, 0}};
  const MX_BODY_t sheet =
      Polyhedron(corners, {{0, 1, 2, 3, 4, 5, 6}, {3, 7, 8, 4}}, MX_BODY_type_sheet);
  const MX_FACE_t cracked = FaceAt(sheet, {0.2, 0.5, 0}), face = FaceAt(sheet, {1.5, 0.5, 0});
  const MX_EDGE_t left = EdgeAt(sheet, {0.5, 0.25, 0});
  GiveSplineSurface(face);
  Polygon along{{0.5, 0, 0}, {0.5 + 3e-6, 0.1, 0}, {0.5, 0.5, 0}};
  if (Position(Vertices(left)[0]).y > 0) std::ranges::reverse(along);
  ASSERT_OK(ReplaceEdgeCurveUnchecked(left, NewBCurve(along), 1e-5, false));
  ASSERT_THAT(Faults(sheet), ::testing::Not(::testing::IsEmpty()));

  ASSERT_TRUE(simplifier_.SimplifyFaceSurf(face));
  EXPECT_EQ(AskEntityClass(SurfOf(face)), MX_CLASS_plane);
  EXPECT_EQ(AskEntityClass(SurfOf(cracked)), MX_CLASS_plane);
}

// The left side of a crack 2e-6 wide at its mouth given a curve that bows 3e-6 across the right
// side is put back as it was; one that bows as far away from it stays. Where the face crossed
// itself before, a new curve is no reason to refuse. A replacement that can be made again is
// judged alike, although it is made before the faces are asked how they stood.
TEST_F(GeomSimplifier, UndoesNewCurvesThatMakeAFaceCrossItself) {
  for (const bool repeatable : {false, true}) {
    SCOPED_TRACE(repeatable ? "made first" : "asked first");
    const CrackedSheet sheet(2e-6);
    const auto bowed = [&](double bow) {
      Polygon along{{0.5, 0, 0}, {0.5 + bow, 0.1, 0}, {0.5, 0.5, 0}};
      if (Position(Vertices(sheet.left)[0]).y > 0) std::ranges::reverse(along);
      return NewBCurve(along);
    };
    const auto put = [&](MX_CURVE_t curve) {
      return [=, &sheet] {
        return ReplaceEdgeCurveUnchecked(sheet.left, curve, 1e-5, false) == MX_ERROR_none;
      };
    };
    const MX_CURVE_t straight = CurveOf(sheet.left);
    EXPECT_FALSE(ReplaceUnlessFacesGainFaults(sheet.left, put(bowed(3e-6)), nullptr, repeatable));
    EXPECT_EQ(CurveOf(sheet.left), straight);
    EXPECT_THAT(Faults(sheet.body), ::testing::IsEmpty());

    const MX_CURVE_t away = bowed(-3e-6);
    EXPECT_TRUE(ReplaceUnlessFacesGainFaults(sheet.left, put(away), nullptr, repeatable));
    EXPECT_EQ(CurveOf(sheet.left), away);
    EXPECT_THAT(Faults(sheet.body), ::testing::IsEmpty());

    const MX_CURVE_t across = bowed(3e-6);
    ASSERT_TRUE(put(across)());
    ASSERT_THAT(Faults(sheet.body), ::testing::Not(::testing::IsEmpty()));
    const MX_CURVE_t further = bowed(4e-6);
    EXPECT_TRUE(ReplaceUnlessFacesGainFaults(sheet.left, put(further), nullptr, repeatable));
    EXPECT_EQ(CurveOf(sheet.left), further);
  }
}

// The faces found not to cross themselves after a new curve that stays are handed back, and the
// next replacement checks after its change whatever the caller knew before it: a curve that
// crosses the right side is still undone, and nothing is handed back.
TEST_F(GeomSimplifier, HandsOnTheFacesFoundNotToCrossOnlyAfterANewCurveThatStays) {
  const CrackedSheet sheet(2e-6);
  const MX_FACE_t face = Faces(sheet.body)[0];
  const auto put = [&](double bow) {
    Polygon along{{0.5, 0, 0}, {0.5 + bow, 0.1, 0}, {0.5, 0.5, 0}};
    if (Position(Vertices(sheet.left)[0]).y > 0) std::ranges::reverse(along);
    const MX_CURVE_t curve = NewBCurve(along);
    return [=, &sheet] {
      return ReplaceEdgeCurveUnchecked(sheet.left, curve, 1e-5, false) == MX_ERROR_none;
    };
  };
  std::set<int> uncrossed;
  EXPECT_TRUE(ReplaceUnlessFacesGainFaults(sheet.left, put(-3e-6), &uncrossed));
  EXPECT_THAT(uncrossed, ::testing::ElementsAre(face));

  const MX_CURVE_t away = CurveOf(sheet.left);
  EXPECT_FALSE(ReplaceUnlessFacesGainFaults(sheet.left, put(3e-6), &uncrossed));
  EXPECT_EQ(CurveOf(sheet.left), away);
  EXPECT_THAT(uncrossed, ::testing::IsEmpty());
  EXPECT_THAT(Faults(sheet.body), ::testing::IsEmpty());
}

// A block whose side at x = 0.1 is two faces, each on a B-surface that ends at its edges, with
// the bottom edge of the first side tolerant, and so the vertex between the sides too. Where the
// exact bottom edge of the second side bulges 1.2e-6 off it within 3e-6 of that vertex, only the
// vertex's sphere covers the gap. A new fin curve of the tolerant edge that ends 1e-6 short of the
// vertex is within the tolerance, but the vertex repair then moves the vertex 2.5e-7 towards that
// end and shrinks its sphere to 7.9e-7, and one that ends at the vertex shrinks it to the edge's
// precision: either leaves the bulge off the face beyond any precision, and is undone. Without
// the bulge both stay.
TEST_F(GeomSimplifier, UndoesNewFinCurvesWhoseVertexRepairTakesAnEdgeOffItsFace) {
  struct Case {
    bool bulges;
    double shortBy;
    bool stays;
  };
  for (const auto& [bulges, shortBy, stays] :
       {Case{true, 1e-6, false}, {true, 0, false}, {false, 1e-6, true}, {false, 0, true}}) {
    SCOPED_TRACE(testing::Message() << "bulges " << bulges << ", short by " << shortBy);
    const MX_BODY_t block =
        Prism({{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.05, 0}, {0.1, 0.1, 0}, {0, 0.1, 0}}, 0.1);
    for (const double y : {0.0, 0.05}) {
      const MX_FACE_t side = FaceAt(block, {0.1, y + 0.025, 0.05});
      const MX_SURF_t bounded =
          NewBSurface({{{0.1, y, 0}, {0.1, y, 0.1}}, {{0.1, y + 0.05, 0}, {0.1, y + 0.05, 0.1}}});
      const MX_LOGICAL_t sense = MX_LOGICAL_true;
      ASSERT_OK(MX_TOPOL_detach_geom(side));
      ASSERT_OK(MX_FACE_attach_surfs(1, &side, &bounded, &sense));
    }
    const MX_VERTEX_t between = VertexAt(block, {0.1, 0.05, 0});
    const MX_VECTOR_t place = Position(between);
    if (bulges) {
      // Of the control points 1e-6 apart near the vertex, the third stands out along x; the
      // knots close to the start keep its pull there.
      const MX_EDGE_t bottomOfSecond = EdgeAt(block, {0.1, 0.075, 0});
      BCurveData bulge{.knots = {0, 0, 0, 0, 0.01, 0.02, 0.03, 1, 1, 1, 1}};
      for (int k = 0; k < 6; ++k) {
        bulge.vertices.push_back({place.x + (k == 2 ? 2e-6 : 0), place.y + k * 1e-6, place.z});
      }
      bulge.vertices.push_back({0.1, 0.1, 0});
      const bool fromVertex = EndsOf(bottomOfSecond)[0] == between;
      if (!fromVertex) {
        std::ranges::reverse(bulge.vertices);
        bulge.knots = {0, 0, 0, 0, 0.97, 0.98, 0.99, 1, 1, 1, 1};
      }
      ReplaceCurve(bottomOfSecond, NewBCurveOf(bulge));
    }
    const MX_EDGE_t edge = EdgeAt(block, {0.1, 0.025, 0});
    MakeTolerant(edge, 1e-5);
    ASSERT_THAT(block, ChecksClean());
    const MX_FIN_t fin =
        FaceOf(Fins(edge)[0]) == FaceAt(block, {0.05, 0.05, 0}) ? Fins(edge)[0] : Fins(edge)[1];
    const MX_SURF_t bottom = SurfOf(FaceOf(fin));
    MX_VECTOR_t end = place;
    end.y -= shortBy;
    std::vector<MX_UV_t> ends;
    for (const MX_VERTEX_t vertex : EndsOf(fin)) {
      ends.push_back(Get<MX_UV_t>(MX_SURF_parameterise_vector, bottom,
                                  vertex == between ? end : Position(vertex)));
    }
    const MX_CURVE_t line = NewSpCurve(bottom, ends);
    const MX_CURVE_t old = CurveOf(fin);

    EXPECT_EQ(ReplaceUnlessFacesGainFaults(edge,
                                           [&] {
                                             MX_CURVE_t given = line;
                                             return ReplaceEdgeCurveAndRepair(
                                                 fin, given, kTolerance, true, true, true);
                                           }),
              stays);
    EXPECT_EQ(CurveOf(fin), stays ? line : old);
    if (!stays) {
      EXPECT_EQ(Position(between).y, place.y);
    }
    EXPECT_THAT(block, ChecksClean());
  }
}

// The bottom of a block on a flat B-surface whose v runs over 1e-6 across 0.12 m, its u lines a
// little askew to the tolerant front edge. The edge's fin curve there, a cubic, is straight in
// parameter space and within a millionth of a u line, so the pass makes it one; that line ends
// 4e-4 m from its vertex, far more than the tolerance lets the edge's precision grow: the fin
// keeps its curve, and the block stays clean.
TEST_F(GeomSimplifier, KeepsAFinCurveWhoseParameterLineWouldEndFarFromItsVertex) {
  constexpr double kVRange = 1e-6, kSide = 0.12, kSkew = 4.8e-4;
  const MX_BODY_t block = Block();
  const MX_FACE_t bottom = FaceAt(block, {0.05, 0.05, 0});
  const MX_SURF_t stretched = NewBSurfOf(
      {.uDegree = 1,
       .vDegree = 1,
       .vertices = {{{-0.01, -0.01, 0}, {-0.01, -0.01 + kSide, 0}},
                    {{-0.01 + kSide, -0.01 - kSkew, 0}, {-0.01 + kSide, -0.01 + kSide - kSkew, 0}}},
       .uKnots = {0, 0, 1, 1},
       .vKnots = {0, 0, kVRange, kVRange}});
  const MX_LOGICAL_t sense = MX_LOGICAL_false;
  ASSERT_OK(MX_TOPOL_detach_geom(bottom));
  ASSERT_OK(MX_FACE_attach_surfs(1, &bottom, &stretched, &sense));
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(edge, 1e-7);
  const MX_FIN_t fin = FaceOf(Fins(edge)[0]) == bottom ? Fins(edge)[0] : Fins(edge)[1];
  const auto uvOf = [&](MX_VECTOR_t p) {
    const double u = (p.x + 0.01) / kSide;
    return MX_UV_t{u, kVRange * (p.y + 0.01 + kSkew * u) / kSide};
  };
  const auto [start, end] = EndsOf(fin);
  const MX_UV_t a = uvOf(Position(start)), b = uvOf(Position(end));
  BCurveData cubic{.knots = {0, 0, 0, 0, 1, 1, 1, 1}, .planar = true};
  for (const double t : {0.0, 1.0 / 3, 2.0 / 3, 1.0})
    cubic.vertices.push_back({std::lerp(a.u, b.u, t), std::lerp(a.v, b.v, t), 0});
  MX_SPCURVE_t along = MX_ENTITY_null;
  ASSERT_OK(ToMXApi::Common::CreateSPCurveOn(stretched, NewBCurveOf(cubic), along, true));
  ASSERT_TRUE(ReplaceEdgeCurveAndRepair(fin, along, kTolerance, true, false, false));
  ASSERT_THAT(block, ChecksClean());
  const MX_CURVE_t given = CurveOf(fin);

  std::vector<int> newCurves;
  const std::vector<MX_FACE_t> faces = Faces(block);
  ASSERT_TRUE(simplifier_.SimplifySPCurves(std::vector<int>(faces.begin(), faces.end()), kTolerance,
                                           false, 0.0, kCurrentBehaviour, &newCurves, true, false));
  EXPECT_EQ(CurveOf(fin), given);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(GeomSimplifier, RefusesFacesNextToSlivers) {
  const MX_BODY_t body = AsSplines(Block());
  const std::vector<MX_FACE_t> faces = Faces(body);
  simplifier_.sliverFaces.insert(faces[0]);
  EXPECT_TRUE(simplifier_.HasSliverNeighbour(faces[0]));
  EXPECT_TRUE(simplifier_.HasSliverNeighbour(faces[2]));   // a side shares an edge with the bottom
  EXPECT_FALSE(simplifier_.HasSliverNeighbour(faces[1]));  // the top does not
  MX_SURF_t simpler = 0;
  bool sense = true;
  std::vector<int> edges;
  EXPECT_EQ(simplifier_.SimplifyFaceSurfIfAllowed(faces[2], simpler, sense, edges),
            FaceSurfOutcome::kNothing);
  EXPECT_TRUE(simplifier_.SimplifyFaceSurf(faces[1]));
  EXPECT_EQ(AskEntityClass(SurfOf(faces[1])), MX_CLASS_plane);
  // A face with three or more edges is no sliver, however many slivers there are.
  std::vector<int> all(faces.begin(), faces.end());
  simplifier_.RemoveSliverFaces(all, 1.0);
  EXPECT_EQ(all.size(), faces.size());
}

TEST_F(GeomSimplifier, TakesATwoEdgeFaceForASliverWithinTwiceTheTolerance) {
  const MX_BODY_t body = Block();
  const MX_FACE_t top = Faces(body)[1];
  const MX_FIN_t fin = Fins(top)[0];
  MX_SURF_t surf = 0;
  const auto sense = Get<MX_LOGICAL_t>(MX_FACE_ask_oriented_surf, top, &surf);
  // A second edge that bows 4e-7 into the face from the fin's, cutting off a face between the two.
  const auto [start, end] = EndsOf(fin);
  const MX_VECTOR_t along = Position(end) - Position(start);
  const MX_VECTOR_t inwards = UnitVector(Cross({0, 0, 1}, along));
  const MX_VECTOR_t middle = Position(start) + 0.5 * along + 8e-7 * inwards;
  MX_FACE_t sliver = 0;
  const MX_EDGE_t across = Get(MX_LOOP_euler_make_edge_face, Get(MX_FIN_ask_loop, fin),
                               Get(MX_FIN_ask_previous_in_loop, fin), fin, &sliver);
  const MX_CURVE_t bow =
      NewBCurve(EndsOf(across)[0] == end ? std::vector{Position(end), middle, Position(start)}
                                         : std::vector{Position(start), middle, Position(end)});
  ASSERT_OK(MX_EDGE_attach_curves(1, &across, &bow));
  ASSERT_OK(MX_FACE_attach_surfs(1, &sliver, &surf, &sense));
  ASSERT_EQ(Edges(sliver).size(), 2u);

  const std::vector<MX_FACE_t> before = Faces(body);
  std::vector<int> faces(before.begin(), before.end());
  // Twice the tolerance is short of the bow.
  simplifier_.RemoveSliverFaces(faces, 1.5e-7);
  EXPECT_EQ(faces, std::vector<int>(before.begin(), before.end()));
  EXPECT_TRUE(simplifier_.sliverFaces.empty());
  // Within twice the tolerance, though not within it, the sliver goes, or stays and is remembered,
  // and only it.
  simplifier_.RemoveSliverFaces(faces, 3e-7);
  const bool kept = std::ranges::count(faces, sliver) == 1;
  EXPECT_EQ(simplifier_.sliverFaces, kept ? std::set<int>{sliver} : std::set<int>{});
  std::erase(faces, sliver);
  std::vector<int> others(before.begin(), before.end());
  std::erase(others, sliver);
  EXPECT_EQ(faces, others);
  EXPECT_EQ(simplifier_.HasSliverNeighbour(top), kept);
}

// Two square sheets, the second turned over, put with the given senses on one plane spline.
struct SheetsOnOneSpline {
  MX_BODY_t first;
  MX_BODY_t second;
  MX_SURF_t shared;
  std::array<MX_FACE_t, 2> faces;
};

SheetsOnOneSpline PutSheetsOnOneSpline(const std::array<MX_LOGICAL_t, 2>& senses) {
  SheetsOnOneSpline sheets{};
  sheets.first = RectangleSheet(0.1, 0.1, {0, 0, 0});
  sheets.second =
      Rotate(RectangleSheet(0.1, 0.1, {0.2, 0, 0}), {{0.25, 0.05, 0}, {1, 0, 0}}, std::numbers::pi);
  sheets.shared = SurfAsSpline(NewPlane({0, 0, 0}, {0, 0, 1}), {-1, -1, 1, 1});
  sheets.faces = {Faces(sheets.first)[0], Faces(sheets.second)[0]};
  for (const MX_FACE_t face : sheets.faces) EXPECT_OK(MX_TOPOL_detach_geom(face));
  EXPECT_OK(MX_FACE_attach_surfs(2, sheets.faces.data(),
                                 std::array{sheets.shared, sheets.shared}.data(), senses.data()));
  return sheets;
}

TEST_F(GeomSimplifier, GivesEveryFaceOnAReplacedSurfaceItsOwnSense) {
  // The second sheet faces the other way.
  const auto [up, down, shared, faces] = PutSheetsOnOneSpline({MX_LOGICAL_true, MX_LOGICAL_false});
  ASSERT_FALSE(HasFailure());
  ASSERT_THAT(Faults(down), ::testing::IsEmpty());

  ASSERT_TRUE(simplifier_.SimplifyFaceSurf(faces[0]));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    MX_SURF_t surf = 0;
    MX_LOGICAL_t sense = MX_LOGICAL_false;
    ASSERT_OK(MX_FACE_ask_oriented_surf(faces[i], &surf, &sense));
    MX_PLANE_form_t plane{};
    ASSERT_OK(MX_PLANE_ask(surf, &plane));
    const double facing =
        sense == MX_LOGICAL_true ? plane.placement.axis.z : -plane.placement.axis.z;
    EXPECT_NEAR(facing, i == 0 ? 1.0 : -1.0, 1e-12);
  }
  EXPECT_EQ(SurfOf(faces[0]), SurfOf(faces[1]));
  EXPECT_THAT(Faults(up), ::testing::IsEmpty());
  EXPECT_THAT(Faults(down), ::testing::IsEmpty());
}

TEST_F(GeomSimplifier, ReportsTheAskedFacesOwnReplacementOnASharedSurface) {
  // The first sheet lies on the shared spline against its loops, so that no surface can be put
  // on it; the second, asked for, takes the new surface all the same.
  const auto [wrong, right, shared, faces] =
      PutSheetsOnOneSpline({MX_LOGICAL_false, MX_LOGICAL_false});
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(MXCall::SurfAskFaces(shared)[0], faces[0]);

  EXPECT_TRUE(simplifier_.SimplifyFaceSurf(faces[1]));
  EXPECT_EQ(AskEntityClass(SurfOf(faces[1])), MX_CLASS_plane);
  EXPECT_EQ(SurfOf(faces[0]), shared);
}

TEST_F(GeomSimplifier, ReadsEachLayoutOfTheBodyOptionsAtItsOwnOffsets) {
  // The caller's structures from layout 2 (layout 1 lacks the fifth flag), before and after the
  // behaviour version was inserted.
  struct WithoutVersion {
    int o_t_version;
    MX_LOGICAL_t flags[5];
    const MND_SPCURVE_simplify_o_t* spcurve_simplification;
    double tolerance;
    MX_LOGICAL_t use_repair_tolerance;
    double repair_tolerance;
    int simplify_to_blends;
    int normal_constraint;
    double normal_tolerance;
  };
  struct WithVersion {
    int o_t_version;
    int mnd_version;
    MX_LOGICAL_t flags[5];
    const MND_SPCURVE_simplify_o_t* spcurve_simplification;
    double tolerance;
    MX_LOGICAL_t use_repair_tolerance;
    double repair_tolerance;
    int simplify_to_blends;
    int normal_constraint;
    double normal_tolerance;
    MX_PMARK_t shared_pmark;
  };
  const MND_SPCURVE_simplify_o_t spcurves = MND_SPCURVE_simplify_o_defaults;
  const MX_LOGICAL_t flags[5] = {MX_LOGICAL_false, MX_LOGICAL_true, MX_LOGICAL_false,
                                 MX_LOGICAL_true, MX_LOGICAL_true};
  const auto fill = [&](auto& given, int layout) {
    given.o_t_version = layout;
    std::copy(std::begin(flags), std::end(flags), given.flags);
    given.spcurve_simplification = &spcurves;
    given.tolerance = 1e-4;
    given.use_repair_tolerance = MX_LOGICAL_true;
    given.repair_tolerance = 2e-4;
    given.simplify_to_blends = MND_BODY_simplify_to_blends_chain;
    given.normal_constraint = MND_SURF_normal_constraint_keep_smooth;
    given.normal_tolerance = 0.1;
  };
  for (int layout = 2; layout <= 7; ++layout) {
    SCOPED_TRACE(layout);
    WithoutVersion old{};
    WithVersion given{};
    fill(old, layout);
    fill(given, layout);
    given.mnd_version = Release(30, 0, 0);
    given.shared_pmark = 77;
    const auto copy =
        layout < 6
            ? CopySimplifyGeomOptions(reinterpret_cast<const MND_BODY_simplify_geom_o_t*>(&old))
            : CopySimplifyGeomOptions(reinterpret_cast<const MND_BODY_simplify_geom_o_t*>(&given));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->mnd_version, layout >= 6 ? Release(30, 0, 0) : 0);
    EXPECT_FALSE(copy->simplify_bsurfs);
    EXPECT_TRUE(copy->simplify_swept_spun_surfs);
    EXPECT_FALSE(copy->simplify_bcurves);
    EXPECT_TRUE(copy->simplify_rational_bgeometry);
    EXPECT_TRUE(copy->simplify_bgeometry);
    EXPECT_EQ(copy->spcurve_simplification, &spcurves);
    EXPECT_EQ(copy->tolerance, 1e-4);
    EXPECT_EQ(copy->use_repair_tolerance, layout >= 3 ? MX_LOGICAL_true : MX_LOGICAL_false);
    EXPECT_EQ(copy->repair_tolerance, layout >= 3 ? 2e-4 : 1e-4);
    EXPECT_EQ(copy->simplify_to_blends,
              layout >= 4 ? MND_BODY_simplify_to_blends_chain : MND_BODY_simplify_to_blends_no);
    EXPECT_EQ(copy->normal_constraint, layout >= 5 ? MND_SURF_normal_constraint_keep_smooth
                                                   : MND_SURF_normal_constraint_none);
    EXPECT_EQ(copy->normal_tolerance, layout >= 5 ? 0.1 : 0.008726646);
    EXPECT_EQ(copy->shared_pmark, layout >= 7 ? 77 : 0);
    EXPECT_EQ(copy->thread_safety_policy, MND_thread_safety_chain);
  }
}

TEST_F(GeomSimplifier, CopiesEveryOptionsLayout) {
  const struct {
    int o_t_version = 1;
    MX_LOGICAL_t simplify_bsurfs = MX_LOGICAL_false;
    MX_LOGICAL_t simplify_swept_spun_surfs = MX_LOGICAL_true;
    MX_LOGICAL_t simplify_bcurves = MX_LOGICAL_true;
    MX_LOGICAL_t simplify_rational_bgeometry = MX_LOGICAL_true;
    const MND_SPCURVE_simplify_o_t* spcurve_simplification = nullptr;
    double tolerance = 1e-4;
  } oldest;
  const auto first =
      CopySimplifyGeomOptions(reinterpret_cast<const MND_BODY_simplify_geom_o_t*>(&oldest));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->o_t_version, 8);
  EXPECT_FALSE(first->simplify_bsurfs);
  EXPECT_FALSE(first->simplify_bgeometry);
  EXPECT_EQ(first->repair_tolerance, 1e-4);
  EXPECT_EQ(first->simplify_to_blends, MND_BODY_simplify_to_blends_no);
  EXPECT_EQ(first->normal_constraint, MND_SURF_normal_constraint_none);
  EXPECT_EQ(first->thread_safety_policy, MND_thread_safety_chain);

  MND_BODY_simplify_geom_o_t newest = MND_BODY_simplify_geom_o_defaults;
  newest.normal_constraint = MND_SURF_normal_constraint_keep_smooth;
  newest.normal_tolerance = -7.0;
  const auto copy = CopySimplifyGeomOptions(&newest);
  BodySimplifyGeomData data(kCurrentBehaviour);
  ASSERT_OK(CheckSimplifyGeomOptions(data, AsSplines(Block()), copy.get(), &simplifier_));
  EXPECT_NEAR(copy->normal_tolerance, 7.0 - 2 * std::numbers::pi, 1e-15);
  ASSERT_NE(copy->spcurve_simplification, nullptr);
  EXPECT_TRUE(copy->spcurve_simplification->merge_segments);

  newest.o_t_version = 9;
  EXPECT_FALSE(CopySimplifyGeomOptions(&newest));
  MND_BODY_facet_quality_o_t quality = MND_BODY_facet_quality_o_defaults;
  EXPECT_TRUE(CopyFacetQualityOptions(&quality));
  quality.o_t_version = 2;
  EXPECT_FALSE(CopyFacetQualityOptions(&quality));
}

}  // namespace
}  // namespace mendrix
