// Projections, splines through points, fits, lofts and helices, measured against their sources.
#include <random>

#include <gtest/gtest.h>

#include "geometry/analytic_curves.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/approximate/degree_lowering.h"
#include "geometry/approximate/helix.h"
#include "geometry/approximate/loft.h"
#include "geometry/approximate/point_spline.h"
#include "geometry/approximate/scattered_fit.h"
#include "geometry/approximate/smoothing.h"
#include "geometry/approximate/sp_projection.h"
#include "geometry/bform.h"
#include "geometry/closest_point.h"
#include "geometry/coincidence.h"
#include "geometry/continuity.h"
#include "geometry/defects/data_faults.h"
#include "geometry/defects/geometry_faults.h"
#include "geometry/function_fit.h"
#include "geometry/sampling.h"
#include "geometry/spline_algebra.h"
#include "standin/geometry/samples.h"

namespace standin {
namespace {

const SurfacePtr kBall = std::make_shared<Sphere>(Frame{}, 0.02);
// The outermost circle of this ring has radius 0.05 + 0.01 = 0.06, which the "spline ring" case
// below relies on.
const SurfacePtr kRing = std::make_shared<Torus>(Frame{}, 0.05, 0.01);
const SurfacePtr kRod = std::make_shared<Cylinder>(Frame{}, 0.02);

// The circle has the radius of `kBall` and starts at (0, 0.02, 0). About the axis (1, 0, 0) it
// reaches the pole (0, 0, 0.02) at 0.5 pi and the opposite one at 1.5 pi. Tilting the axis by 5e-8
// makes it pass the pole at 0.02 * 5e-8 = 1e-9, and by 1e-3 at 2e-5. The axis must stay
// perpendicular to y, as it does in each call, for the start to hold.
CurvePtr GreatCircle(Vec3 axis) {
  return std::make_shared<Circle>(Frame{{}, Unit(axis), {0, 1, 0}}, 0.02);
}

TEST(SpProjection, FollowsTheCurveAcrossSeamsAndThroughPoles) {
  // The ellipse made on this frame lies exactly on `kRod`: its longer half axis is 0.025 * (0.8,
  // 0, 0.6) = (0.02, 0, 0.015), its shorter one 0.02 along y. Its point at t is thus (0.02 cos t,
  // 0.02 sin t, 0.015 cos t), so t is also the angle round the rod, and the seam is met at 0 and
  // at each multiple of 2 pi.
  const Frame slanted{{}, Unit({-0.75, 0, 1}), Unit({1, 0, 0.75})};
  const CurvePtr ellipse = std::make_shared<Ellipse>(slanted, 0.025, 0.02);
  BSurfaceForm seamed = ToBForm(*kRod, {{0, kTwoPi}, {-1, 1}}).surface->form;
  // Clamped and no longer periodic, the spline form has a seam that parameters cannot run across.
  // A curve over {-1, 2} therefore has to be split at the seam, which is why that case expects two
  // pieces, while the same ellipse winding past the seam of the periodic rod stays in one.
  seamed = seamed.With(ParamDir::kU, Clamped(seamed.Along(ParamDir::kU)));
  seamed.u.periodic = false;
  const struct {
    const char* name;
    CurvePtr curve;
    Interval interval;
    SurfacePtr surface;
    std::size_t count;
  } cases[] = {{"winding", ellipse, {1, 1 + kTwoPi}, kRod, 1},
               {"closed on a plane", ellipse, {0, kTwoPi}, std::make_shared<Plane>(slanted), 1},
               {"from seam to seam", ellipse, {0, kTwoPi}, MakeBSurface(seamed), 1},
               {"across a fixed seam", ellipse, {-1, 2}, MakeBSurface(seamed), 2},
               {"pole to pole", GreatCircle({1, 0, 0}), {0.5 * kPi, 1.5 * kPi}, kBall, 1},
               {"through a pole", GreatCircle({1, 0, 0}), {0.2, 2.5}, kBall, 1},
               {"beside a pole", GreatCircle({1, 0, 5e-8}), {0.2, 2.5}, kBall, 1},
               {"past a pole", GreatCircle({1, 0, 1e-3}), {0.2, 2.5}, kBall, 1},
               {"spline pole",
                GreatCircle({1, 0, 0}),
                {0, 0.5 * kPi},
                ToBForm(*kBall, kBall->Range()).surface,
                1},
               {"spline ring",
                std::make_shared<Circle>(Frame{}, 0.06),
                {1, 7},
                ToBForm(*kRing, kRing->Range()).surface,
                1}};
  for (const double tolerance : {1e-5, 5e-9}) {
    for (const auto& [name, curve, interval, surface, count] : cases) {
      SCOPED_TRACE(testing::Message() << name << " within " << tolerance);
      const auto projections =
          ProjectToSpCurves(*curve, interval, surface, {.tolerance = tolerance});
      EXPECT_EQ(projections.size(), count);
      // The pieces must follow each other in order and tile the interval with no gap or overlap.
      // The comparisons are exact: each piece starts at the very parameter where the last one
      // ended, the first at `interval.low`, and the last ends at `interval.high`.
      double reached = interval.low;
      for (const SpProjection& projection : projections) {
        EXPECT_EQ(projection.curve->Range().low, reached);
        reached = projection.curve->Range().high;
        double error = 0;
        for (const double t : EvenParams(projection.curve->Range(), 501)) {
          // Both curves are evaluated at the same t, so the projection has to keep the
          // parametrisation of its source and not just its shape.
          error = std::max(error, Distance(projection.curve->Point(t), curve->Point(t)));
        }
        // The larger of the measured and the reported error is held to the tolerance, so neither a
        // bad fit nor an error reported too large can pass.
        EXPECT_LE(std::max(error, projection.error), tolerance);
        EXPECT_TRUE(FaultsOf(*projection.curve).empty());
      }
      EXPECT_EQ(reached, interval.high);
    }
  }
}

TEST(SpProjection, ReportsTheGapAndObeysTheHint) {
  // The line runs parallel to the rod's axis at 0.021 from it, 1e-3 outside the radius of 0.02.
  // Its foot lies at angle 0, which is also 2 pi. The hint of u = 6 is 0.28 from 2 pi but 6 from
  // 0, so the projection must come out at 2 pi.
  const auto projection = ProjectToSpCurve(*LineThrough({0.021, 0, 0}, {0.021, 0, 1}), {0, 1}, kRod,
                                           {.hint = Uv{6, 0.5}});
  ASSERT_TRUE(projection);
  EXPECT_NEAR(projection->gap, 1e-3, 1e-9);
  EXPECT_NEAR(projection->curve->UvAt(0.3).u, kTwoPi, 1e-12);
  // This line runs straight out from the axis, so each of its points between x = 0.01 and x = 0.03
  // has the same foot, (0.02, 0, 0). The projection shrinks to a point, and no curve is returned.
  EXPECT_FALSE(ProjectToSpCurve(*LineThrough({}, {1, 0, 0}), {0.01, 0.03}, kRod));
}

// A rational patch of a rounded edge, 0.05 mm across, with a circle of 0.7 um radius 1.6 um off it:
// what converting a small fillet within a tolerance wider than itself leaves. The projection
// cannot be fitted within 1e-8 m, and keeping its vertices within the surface's range must stop
// at the vertices that a fit may have, where each round of knots nearly doubled them.
TEST(SpProjection, BoundsTheVerticesOfAFitThatMissesItsTolerance) {
  // Each row holds x, y and z already multiplied by the weight that follows them. In the second
  // row 0.00033014 / 0.88376 gives the y of 0.00037356 that the first row, of weight 1, shows
  // directly.
  constexpr double kWeighted[][4] = {
      {0.00011913483534323561, 0.0003735638935516207, 8.135621440853041e-05, 1.0},
      {0.00010526096843046225, 0.00033014292976303095, 7.176193363567056e-05, 0.8837656300886861},
      {0.00011921738948737866, 0.0003735638935516207, 8.108786796913559e-05, 1.0},
      {0.00010545949424522077, 0.00033014292976303095, 7.156340782091206e-05, 0.8837656300886861},
      {0.00011948573592677349, 0.0003735638935516207, 8.100531382499255e-05, 1.0},
      {8.424104994674468e-05, 0.00026462561041379595, 5.752753089993856e-05, 0.7071067811865476},
      {7.443074457144297e-05, 0.00023388561933902587, 5.074334990484165e-05, 0.6249166700153119},
      {8.429942454188328e-05, 0.00026456723581865736, 5.733778131293522e-05, 0.7071067811865476},
      {7.45711235212993e-05, 0.00023374524038916955, 5.060297095498533e-05, 0.6249166700153119},
      {8.448917412888663e-05, 0.000264377486231654, 5.7279406717796627e-05, 0.7071067811865476},
      {0.00011980806899006406, 0.0003742371271984492, 8.135621440853041e-05, 1.0},
      {0.00010588225358071274, 0.0003307642149132814, 7.176193363567056e-05, 0.8837656300886861},
      {0.00011980806899006406, 0.00037415457305430607, 8.108786796913559e-05, 1.0},
      {0.00010588225358071274, 0.0003305656890985229, 7.156340782091206e-05, 0.8837656300886861},
      {0.00011980806899006406, 0.0003738862266149113, 8.100531382499255e-05, 1.0},
      {8.519314610073536e-05, 0.00026462561041379595, 5.752753089993856e-05, 0.7071067811865476},
      {7.53093744570282e-05, 0.00023388561933902592, 5.074334990484165e-05, 0.6249166700153119},
      {8.513477150559676e-05, 0.00026456723581865736, 5.733778131293522e-05, 0.7071067811865476},
      {7.516899550717188e-05, 0.0002337452403891696, 5.060297095498533e-05, 0.6249166700153119},
      {8.494502191859341e-05, 0.000264377486231654, 5.7279406717796627e-05, 0.7071067811865476},
      {0.0001204813026368925, 0.0003735638935516207, 8.135621440853041e-05, 1.0},
      {0.00010650353873096322, 0.00033014292976303095, 7.176193363567056e-05, 0.8837656300886861},
      {0.00012039874849274945, 0.0003735638935516207, 8.108786796913559e-05, 1.0},
      {0.0001063050129162047, 0.00033014292976303095, 7.156340782091206e-05, 0.8837656300886861},
      {0.00012013040205335463, 0.0003735638935516207, 8.100531382499255e-05, 1.0}};
  // Each direction has degree 2 and two spans that meet at a double knot, which makes 2 * 2 + 1 =
  // 5 vertices. The table must therefore hold 5 * 5 = 25 rows, with v running fastest.
  BSurfaceForm form{
      .u = {SplineBasis::Clamped(2, std::vector<double>{kPi, 1.5 * kPi, kTwoPi}, 2)},
      .v = {SplineBasis::Clamped(
          2, std::vector<double>{-0.18849555921538758, 0.25 * kPi, 1.7592918860103461}, 2)},
      .rational = true};
  for (const auto& vertex : kWeighted)
    form.vertices.insert(form.vertices.end(), vertex, vertex + 4);
  const SurfacePtr patch = MakeBSurface(std::move(form));
  const Circle circle(
      {{1.1980806899006406e-4, 3.735638935516207e-4, 8.1300000011920936e-5}, {0, 0, 1}, {1, 0, 0}},
      6.7854747182099482e-7);
  // The interval is one full turn that starts a little past 0, so the projected circle is closed
  // but its ends do not fall at the parameter 0 of the circle.
  const std::vector<SpProjection> projections = ProjectToSpCurves(
      circle, {6.7495633135633375e-4, 6.2838602635109426}, patch, {.tolerance = 2e-8});
  ASSERT_EQ(projections.size(), 1u);
  // A fit that misses its tolerance still returns its curve, and says so by its error. This line
  // also keeps the case honest: were the tolerance met, the bound on the vertices below would no
  // longer test a fit that runs out of room.
  EXPECT_GT(projections.front().error, 2e-8);
  EXPECT_LE(projections.front().curve->uvCurve->form.VertexCount(), 2 * FitDomain{}.maxSpans);
}

// A stretch of a ruled spline of degree 11 and a curve of that degree 1e-5 m off it, running beside
// one of its sides: the edge of a face pulled apart, made tolerant. The fit misses its tolerance
// where the foot meets that side, and keeping its vertices within the surface's range halves the
// spans there, which the fit has already made as short as it may: no more knots go in there, or
// they would come closer than a spline may hold them.
TEST(SpProjection, KeepsTheKnotsOfAFitThatMissesItsToleranceApart) {
  // The rows come in pairs, one for each end of the ruling. Degree 11 over a single span needs 12
  // vertices along u and degree 1 needs 2 along v, hence 24 rows with v running fastest.
  constexpr double kSurfaceVertices[][3] = {
      {0.0073617499986643967, 0.00097767524687625805, 0.051323372066607593},
      {0.0078019934931128354, 0.0010801988611763244, 0.051295287716757544},
      {0.0073642722159088661, 0.0009585822142301702, 0.05131932405293075},
      {0.0078053265198525287, 0.0010560092093904166, 0.051293787851985649},
      {0.0073664222961551187, 0.0009418870390770519, 0.051315338971963609},
      {0.0078082261986534805, 0.0010343547638883167, 0.051292352411484832},
      {0.0073682228619787096, 0.00092759416980553737, 0.051311417086472008},
      {0.0078107211501238826, 0.001015241406002244, 0.05129098149261474},
      {0.0073696929913553734, 0.00091570722771444884, 0.051307558654115404},
      {0.0078128362653848999, 0.00099867404653345825, 0.051289675187507627},
      {0.0073708482025304431, 0.00090622907701423563, 0.051303763927419449},
      {0.0078145926847704474, 0.00098465671505730762, 0.051288433583058179},
      {0.0073717004500316874, 0.00089916187841306309, 0.0513000331537493},
      {0.0078160077893211534, 0.00097319263263727991, 0.051287256760914071},
      {0.007372258133538815, 0.00089450712501153162, 0.051296366575283664},
      {0.0078170952069869463, 0.00096428426673149056, 0.05128614479746732},
      {0.0073725261221793707, 0.00089226565893711879, 0.05129276442898948},
      {0.0078178648364259813, 0.00095793336682914345, 0.051285097763846252},
      {0.0073725057978441741, 0.00089243766671152046, 0.051289226946597426},
      {0.0078183228924601084, 0.00095414097896315286, 0.051284115725908318},
      {0.0073721951223196134, 0.00089502265073456778, 0.051285754354578078},
      {0.0078184719786365212, 0.00095290743668009629, 0.051283198744233559},
      {0.0073715887344324282, 0.00090001937346066805, 0.051282346874118888},
      {0.0078183111939694981, 0.00095423232528173412, 0.051282346874118888}};
  constexpr double kCurveVertices[][3] = {
      {0.0078162056913244245, 0.00096051576457933095, 0.051277694360746577},
      {0.0078162782007034446, 0.00095992531288382121, 0.051277609838298099},
      {0.0078163487229730398, 0.0009593506152335144, 0.051277525715876925},
      {0.0078164172625254259, 0.00095879167239978328, 0.051277441993516859},
      {0.0078164838236128298, 0.00095824848512648703, 0.051277358671251501},
      {0.0078165484103476374, 0.00095772105413001571, 0.051277275749114282},
      {0.0078166110267025302, 0.00095720938009932733, 0.051277193227138397},
      {0.0078166716765106434, 0.00095671346369598166, 0.051277111105356855},
      {0.0078167303634657254, 0.00095623330555416803, 0.051277029383802464},
      {0.0078167870911222959, 0.00095576890628072751, 0.051276948062507842},
      {0.0078168418628958205, 0.0009553202664551706, 0.051276867141505388},
      {0.0078168946820628814, 0.00095488738662968873, 0.051276786620827311}};
  std::vector<Vec3> curveVertices;
  for (const auto& vertex : kCurveVertices)
    curveVertices.push_back({vertex[0], vertex[1], vertex[2]});
  // The stretch is 0.006 long and lies inside the surface's range along u, which runs from 3.065
  // to 3.142, so the projection is not cut short by the surface's ends.
  const Interval range{3.1151589827661619, 3.1211589827661621};
  const BCurvePtr curve = MakeBCurve(BCurveForm::Of(
      SplineBasis::Clamped(11, std::vector<double>{range.low, range.high}), curveVertices));
  BSurfaceForm form{
      .u = {SplineBasis::Clamped(11, std::vector<double>{3.0651589827661621, 3.14159265358979})},
      .v = {SplineBasis::Clamped(1, std::vector<double>{0, 1})}};
  for (const auto& vertex : kSurfaceVertices)
    form.vertices.insert(form.vertices.end(), vertex, vertex + 3);
  const std::vector<SpProjection> projections =
      ProjectToSpCurves(*curve, range, MakeBSurface(std::move(form)), {.tolerance = 2e-7});
  ASSERT_EQ(projections.size(), 1u);
  // The miss is part of the set-up. If the fit came to meet its tolerance here, the test for close
  // knots would still pass, but without reaching the refinement beside the surface's side that it
  // is meant to cover.
  EXPECT_GT(projections.front().error, 2e-7);
  EXPECT_TRUE(FindCloseKnots(*projections.front().curve).empty());
}

TEST(PointSpline, InterpolatesOrEconomises) {
  const Circle circle(Frame{}, 0.1);
  std::vector<Vec3> points;
  const std::vector<double> params = EvenParams({0, kTwoPi}, 200);
  for (const double t : params) points.push_back(circle.Point(t));
  // The sine of 2 pi in floating point is not exactly 0, so the last point computed differs from
  // the first by rounding. Copying the first makes the points close exactly for the periodic
  // spline.
  points.back() = points.front();

  const CurveFit exact = SplineThrough(points, params, {.periodic = true});
  EXPECT_LT(GreatestDistance(*exact.curve, exact.curve->Range(), circle), 1e-9);
  // Parameter 0 is where the periodic spline joins its own end, so this tests the join and not
  // some point inside the range.
  EXPECT_TRUE(IsContinuousAt(*exact.curve, 0, Continuity::kC2));
  // Given a tolerance, the spline need not pass through the points and may use far fewer vertices
  // than there are points. The start derivative is the circle's own at 0, radius 0.1 along y, and
  // must be kept almost exactly even though the points are only approximated.
  const CurveFit loose = SplineThrough(points, params, {.startDerivative = Vec3{0, 0.1, 0}}, 1e-5);
  EXPECT_LT(loose.curve->form.VertexCount(), 50);
  EXPECT_LT(GreatestDistance(*loose.curve, loose.curve->Range(), circle), 1.1e-5);
  EXPECT_LT(Distance(loose.curve->Eval(0, 1).d1, {0, 0.1, 0}), 1e-12);
}

TEST(Smoothing, RoundsCornersWithinTheTolerance) {
  // The middle leg is only 0.002 long between two sharp corners, so the rounding of one corner has
  // little room before the next begins.
  const Polyline zigzag({{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.002, 0}, {0.03, 0.05, 0.01}}, false);
  for (const double tolerance : {1e-4, 1e-7}) {
    const CurveFit fit = SmoothCurve(zigzag, zigzag.Range(), tolerance);
    EXPECT_LE(fit.error, tolerance);
    // The fit's own error is not taken on trust: the distance is measured again against the
    // zigzag. As the zigzag has corners and the result may have none, the curve must leave it
    // slightly, but within the tolerance.
    EXPECT_LE(GreatestDistance(*fit.curve, fit.curve->Range(), zigzag), tolerance);
    EXPECT_TRUE(FindDiscontinuities(*fit.curve, fit.curve->Range(), Continuity::kG1).empty());
    EXPECT_TRUE(FaultsOf(*fit.curve).empty());
  }
}

// The greatest distance of the curve from the polygon, sampled finely in every knot span.
double GreatestDistanceFrom(const BCurve& curve, std::span<const Vec3> corners) {
  // For each sample the nearest leg counts, and the result is the worst of these. Sampling 64
  // times in each knot span keeps short spans, such as those at a rounded corner, from being
  // stepped over. If no leg has any length, the result is infinite and a test against a tolerance
  // fails.
  double greatest = 0;
  for (const double t : Subdivided(curve.Breaks(curve.Range()), 64)) {
    const Vec3 point = curve.Point(t);
    double nearest = kInfinity;
    for (std::size_t i = 1; i < corners.size(); ++i) {
      const Vec3 leg = corners[i] - corners[i - 1];
      // Coincident corners, which the test below passes in, give a leg of no length, and the
      // division that follows would be 0 by 0.
      if (Dot(leg, leg) == 0) continue;
      // The foot is clamped to the leg's ends. For a leg from the origin to (0.1, 0, 0) and a
      // point at (0.13, 0.04, 0) the share of 1.3 becomes 1, and the distance is 0.05 from the
      // end, not 0.04 from the line extended.
      const double share = std::clamp(Dot(point - corners[i - 1], leg) / Dot(leg, leg), 0.0, 1.0);
      nearest = std::min(nearest, Distance(point, corners[i - 1] + share * leg));
    }
    greatest = std::max(greatest, nearest);
  }
  return greatest;
}

// Spline forms of lines of degree 1, creased at a knot, or with two coincident control points
// inside, as damage leaves them. Creased a third of the way along by 0.5 rad, the fit used to
// round the corner just beyond the tolerance.
TEST(Smoothing, FollowsCornersOfPolygonsWithinTheTolerance) {
  const struct {
    // `creasedAt` is a fraction of the length and `angle` is in radians. The last case has an
    // angle of 0, so there the coincident vertices lie on a straight line and are the only
    // irregularity.
    double length, creasedAt, angle;
    bool coincident;
  } cases[] = {
      {0.11, 0.34, 0.5, false}, {1, 0.66, 0.5, true}, {11, 0.34, 0.05, false}, {1, 0.5, 0, true}};
  constexpr double kTolerance = 1e-6;
  for (const auto& [length, creasedAt, angle, coincident] : cases) {
    SCOPED_TRACE(testing::Message() << length << " " << creasedAt << " " << angle);
    const Vec3 start{0.01, 0.02, 0.03}, corner = start + Vec3{creasedAt * length, 0, 0};
    std::vector<Vec3> vertices{
        start, corner,
        corner + (1 - creasedAt) * length * Vec3{std::cos(angle), std::sin(angle), 0}};
    // The knots follow the length along the polygon: in the first case the corner lies at 0.34 *
    // 0.11 = 0.0374 and the end at 0.11, so the curve runs at unit speed on both legs.
    std::vector<double> breaks{0, creasedAt * length, length};
    if (coincident) {
      // The doubled vertex needs a knot of its own, as degree 1 has one vertex for each break.
      // With length 1 and the crease at 0.66 the breaks become 0, 0.33, 0.66 and 1: the curve
      // reaches the corner at 0.33 and stands still there until 0.66, where its derivative is
      // zero.
      vertices.insert(vertices.begin() + 1, corner);
      breaks.insert(breaks.begin() + 1, creasedAt * length / 2);
    }
    const BCurvePtr polygon = MakeBCurve(BCurveForm::Of(SplineBasis::Clamped(1, breaks), vertices));
    const CurveFit fit = SmoothCurve(*polygon, polygon->Range(), kTolerance);
    ASSERT_NE(fit.curve, nullptr);
    EXPECT_LE(fit.error, kTolerance);
    EXPECT_LE(GreatestDistanceFrom(*fit.curve, vertices), kTolerance);
    EXPECT_EQ(fit.curve->Range(), polygon->Range());
    EXPECT_TRUE(FindDiscontinuities(*fit.curve, fit.curve->Range(), Continuity::kG1).empty());
    EXPECT_TRUE(FaultsOf(*fit.curve).empty());
    // The bound keeps the fit from meeting its tolerance by piling up knots at the corner.
    EXPECT_LT(fit.curve->form.VertexCount(), 200);
  }
}

TEST(ScatteredFit, RecoversSurfacesFromUnorderedPoints) {
  const struct {
    SurfacePtr source;
    UvBox box;
    const Surface* seed;
  } cases[] = {{kRing, {{0, 0.5}, {0, 1}}, nullptr},
               {kRing, {{-2, 2}, {-1, 1}}, kRing.get()},
               {kRod, {{0, kTwoPi}, {0, 0.05}}, kRod.get()},
               {kBall, {{0, kTwoPi}, {0.9, 0.5 * kPi}}, kBall.get()}};
  // The fixed seed makes runs repeatable. All cases draw from the one generator, so adding or
  // reordering cases changes the points that later ones get.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> share;
  for (const auto& [source, box, seed] : cases) {
    std::vector<Vec3> points(600);
    for (Vec3& point : points) {
      // `u` is drawn in a statement of its own because C++ does not fix the order in which
      // arguments are evaluated. Two draws in one call could swap u and v between compilers.
      const double u = share(random);
      point = source->Point(box.At(u, share(random)));
    }
    const SurfaceFit fit = FitScatteredPoints(points, seed, 1e-6);
    ASSERT_LE(fit.error, 1e-6);
    // The samples stay a tenth inside the box, since random points need not reach its edges and
    // the fitted surface may stop short of them. The limit is three times the tolerance because
    // these positions are not among the points fitted.
    for (const double f : EvenParams({0.1, 0.9}, 9)) {
      EXPECT_LT(ClosestPoint(*fit.surface, source->Point(box.At(f, 1 - f))).distance, 3e-6);
    }
    EXPECT_TRUE(FaultsOf(*fit.surface).empty());
  }
}

TEST(Loft, PassesThroughUnevenSections) {
  const BSurfacePtr ring = ToBForm(*kRing, {{0, 2}, {0, 2}}).surface;
  for (const bool sameKnots : {true, false}) {
    std::vector<BCurvePtr> sections;
    for (const double f : EvenParams({0, 1}, 30)) {
      // The sections crowd towards the start: f = 0.5 gives 0.75 and not the middle value 1, and
      // the last step is nearly three times the first.
      sections.push_back(ring->IsoBCurve(ParamDir::kU, f + f * f));
      if (sameKnots) continue;
      const Spline& spline = sections.back()->form.spline;
      // Each section gets two inner knots that shift with f, from 0.1 and 1.2 at the first to 0.47
      // and 1.61 at the last, so the loft has to reconcile sections that share none of these.
      // `spline` refers into the curve being replaced: the new curve is complete before the
      // assignment lets the old one go, and `spline` must not be used after it.
      sections.back() = MakeBCurve(WithKnots(spline, {0.1 + 0.37 * f, 1.2 + 0.41 * f}), true);
    }
    const BSurfacePtr loft = Loft(sections, 1e-7);
    ASSERT_TRUE(loft);
    for (const double f : EvenParams({0, 1}, 47)) {
      // These samples fall mostly between sections, where the loft can only interpolate, so they
      // are held to 1e-6 from the true torus. The section itself, tested below, must lie on the
      // loft to about the tolerance of 1e-7.
      EXPECT_LT(ClosestPoint(*kRing, loft->Point(loft->Range().At(f, f))).distance, 1e-6);
    }
    EXPECT_LT(GreatestDistance(*sections[11], {0, 2}, *loft), 1.1e-7);
    EXPECT_TRUE(FaultsOf(*loft).empty());
  }
}

TEST(Helix, MatchesItsFormula) {
  const Screw screw{{}, false, 0.004, 0.001};
  // The formula for a left-handed screw that climbs 0.004 and widens by 0.001 a turn. A quarter
  // turn from radius 0.01 gives the angle -0.5 pi, so the point is (0, -0.01025, 0.001).
  const auto expected = [](double radius, double turns) {
    const double angle = -kTwoPi * turns, r = radius + 0.001 * turns;
    return Vec3{r * std::cos(angle), r * std::sin(angle), 0.004 * turns};
  };
  const CurveFit curve = HelicalCurve({0.01, 0, 0}, screw, {-1, 2}, 1e-8);
  const SurfaceFit surface =
      HelicalSurface(*LineThrough({}, {1, 0, 0}), {0.01, 0.02}, screw, {-1, 2}, 1e-7);
  for (const double turns : EvenParams({-1, 2}, 101)) {
    // Parameters are compared directly: the curve's parameter must be the number of turns, and the
    // surface's u the distance along the line, which is the radius at turn 0.
    EXPECT_LT(Distance(curve.curve->Point(turns), expected(0.01, turns)), 1e-8);
    EXPECT_LT(Distance(surface.surface->Point({0.017, turns}), expected(0.017, turns)), 1e-7);
  }
  EXPECT_TRUE(FaultsOf(*surface.surface).empty());
}

TEST(DegreeLowering, UndoesARaiseExactlyAndOtherwiseAddsKnots) {
  const BCurvePtr arc = ToBForm(Circle(Frame{}, 0.1), {0, 4}).curve;
  // The arc is raised to degree 5 and brought back to 2. The vertex count must return to what it
  // was, which shows that the raise was undone and not approximated on extra knots, and the error
  // is down to rounding, far below the 1e-8 allowed.
  const BCurvePtr back =
      WithLowerDegree(*MakeBCurve(WithDegree(arc->form.spline, 5), true), 2, 1e-8);
  EXPECT_EQ(back->form.VertexCount(), arc->form.VertexCount());
  EXPECT_LT(Distance(back->Point(1.3), arc->Point(1.3)), 1e-14);

  // A helical surface fitted at a higher degree has in general no exact cubic form, so here
  // lowering has to approximate. The result is compared with the quintic and not with the true
  // helix, which keeps the 1e-6 of the first fit out of the 1e-8 tested.
  const BSurfacePtr quintic =
      HelicalSurface(*LineThrough({}, {1, 0, 0}), {0.01, 0.02}, {{}, true, 0.004}, {0, 1}, 1e-6)
          .surface;
  const BSurfacePtr cubic = WithLowerDegree(*quintic, ParamDir::kV, 3, 1e-8);
  EXPECT_EQ(cubic->form.v.basis.degree, 3);
  for (const double v : EvenParams({0, 1}, 101)) {
    EXPECT_LT(Distance(cubic->Point({0.02, v}), quintic->Point({0.02, v})), 1e-8);
  }
}

// Lowered below the degree it was made with, a spline is approximated on new knots; one that
// closes smoothly on itself must stay periodic, or a face that runs across its seam can no longer
// take it.
TEST(DegreeLowering, KeepsAPeriodicSplinePeriodic) {
  const BCurvePtr loop = samples::PeriodicCurve();
  const BCurvePtr quadratic = WithLowerDegree(*loop, 2, 1e-6);
  ASSERT_NE(quadratic, nullptr);
  EXPECT_EQ(quadratic->form.spline.basis.degree, 2);
  EXPECT_TRUE(quadratic->form.periodic);
  for (const double t : EvenParams(loop->Range(), 101)) {
    EXPECT_LT(Distance(quadratic->Point(t), loop->Point(t)), 1e-6);
  }

  // The loop swept 0.05 along z.
  BSurfaceForm tube{{loop->form.spline.basis, true, true}, {{1, {0, 0, 1, 1}}}, false, {}};
  // The vertices go in with v running fastest, a pair at heights 0 and 0.05 for each vertex of the
  // loop. The count is taken from the basis, so vertices that repeat round the period are copied
  // too, as the periodic form needs. Three coordinates are read from each vertex, with no weight.
  for (int i = 0; i < tube.u.basis.Count(); ++i) {
    for (const double z : {0.0, 0.05}) {
      const double* vertex = loop->form.spline.At(i);
      tube.vertices.insert(tube.vertices.end(), {vertex[0], vertex[1], vertex[2] + z});
    }
  }
  const BSurfacePtr swept = MakeBSurface(tube);
  const BSurfacePtr lowered = WithLowerDegree(*swept, ParamDir::kU, 2, 1e-6);
  ASSERT_NE(lowered, nullptr);
  EXPECT_TRUE(lowered->form.u.periodic);
  for (const double u : EvenParams(loop->Range(), 101)) {
    // The parameter v = 0.4 lies between the two rows of vertices, at the height 0.4 * 0.05 =
    // 0.02, so both rows have to be lowered alike for this to hold.
    EXPECT_LT(Distance(lowered->Point({u, 0.4}), swept->Point({u, 0.4})), 1e-6);
  }
}

}  // namespace
}  // namespace standin
