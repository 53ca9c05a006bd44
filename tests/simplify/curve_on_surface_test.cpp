/*
 * Checks how a chain of curves on one surface is turned into lines and circles. The chain tests
 * pass a surface and curves through the fixture's helper and read back one tag per curve: zero
 * where no curve was found, the same tag repeated where neighbours share one curve. Curves,
 * intervals and senses are matched by index. The sweep, sort and tangent-arc functions are called
 * directly, with inputs whose answers follow from plain geometry.
 */
#include "core/simplify/onsurface/curve_on_surface.h"

#include <numbers>

#include "core/simplify/onsurface/segment_merging.h"
#include "kernel/common/analytic_values.h"
#include "kernel/common/entity.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/library/samples.h"

namespace mendrix {
namespace {

using namespace support;
using ToMXApi::Common::AskEntityClass;

constexpr double kPi = std::numbers::pi;
constexpr double kTolerance = 1e-6;

class CurveOnSurface : public OperationTest {
 protected:
  // By default the curves of the chain run by their whole intervals, all with the chain.
  static std::vector<int> Simplified(MX_SURF_t surface, const std::vector<MX_CURVE_t>& curves,
                                     std::vector<bool> senses = {}, bool* done = nullptr,
                                     std::vector<MX_INTERVAL_t> intervals = {}) {
    // An empty list selects the default, which asks every curve for its interval. A chain with a
    // null entity in it therefore brings its own intervals, one per curve.
    if (intervals.empty()) {
      for (const MX_CURVE_t curve : curves) intervals.push_back(CurveInterval(curve));
    }
    if (senses.empty()) senses.assign(curves.size(), true);
    EdgeChainOnSurface chain(curves, intervals, senses, surface, kCurrentBehaviour);
    chain.chooseByDeviation = true;
    std::vector<int> result;
    const bool simplified = SimplifyCurveOnSurface(chain, result, 25, kTolerance);
    if (done) *done = simplified;
    return result;
  }

  // A B-curve through points of the curve between two parameters.
  static MX_CURVE_t Spline(MX_CURVE_t curve, double from, double to) {
    return CurveAsSpline(curve, {from, to}, SplineKind::kPolynomial);
  }
};

TEST_F(CurveOnSurface, SweepsAndSortsFollowTheirRules) {
  double sweep = 0.0;
  bool anticlockwise = true;
  // The second angle is one the arc has to pass. Going anticlockwise from 0 to π/2 does not meet
  // π, so the arc runs clockwise and sweeps 3π/2; in the next call π/2 lies on the anticlockwise
  // way from 0 to π, which gives π.
  ArcSweepAngle(0, kPi, kPi / 2, sweep, anticlockwise);
  EXPECT_DOUBLE_EQ(sweep, 1.5 * kPi);
  EXPECT_FALSE(anticlockwise);
  ArcSweepAngle(0, kPi / 2, kPi, sweep, anticlockwise);
  EXPECT_DOUBLE_EQ(sweep, kPi);
  EXPECT_TRUE(anticlockwise);

  std::vector<double> keys{3, 1, 2};
  std::vector<int> tags{30, 10, 20};
  ASSERT_TRUE(HeapSortByKey(keys, tags, true));
  EXPECT_EQ(keys, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(tags, (std::vector<int>{10, 20, 30}));
  ASSERT_TRUE(HeapSortByKey(keys, tags, false));
  EXPECT_EQ(tags, (std::vector<int>{30, 20, 10}));
  tags.pop_back();
  EXPECT_FALSE(HeapSortByKey(keys, tags, true));
}

TEST_F(CurveOnSurface, CollinearRunsShareOneLine) {
  const MX_SURF_t plane = NewPlane(kOrigin, kZ);
  const MX_CURVE_t axis = NewLine({0, 0, 0}, {1, 0.5, 0});
  // Lengths 1, 5 and 2 in hundredths: the middle one absorbs the others.
  const std::vector<MX_CURVE_t> curves{Spline(axis, 0, 0.01), Spline(axis, 0.01, 0.06),
                                       Spline(axis, 0.06, 0.08)};
  const std::vector<int> result = Simplified(plane, curves);
  ASSERT_EQ(result.size(), 3u);
  ASSERT_NE(result[0], 0);
  EXPECT_EQ(result[1], result[0]);
  EXPECT_EQ(result[2], result[0]);
  EXPECT_EQ(AskEntityClass(result[0]), MX_CLASS_line);
  EXPECT_LT(GreatestGap(curves[1], result[0]), kTolerance);
  MX_VECTOR_t location{}, direction{};
  ToMXApi::Common::AskLine(result[0], location, direction);
  // A line fits equally well in either direction, and the gap above cannot tell them apart; this
  // holds the shared line to the direction of the chain.
  EXPECT_GT(Dot(direction, CurveTangent(curves[0], 0.0)), 0.0);
}

TEST_F(CurveOnSurface, LinesKeepTheirCurvesUnlessTheyRunAgainstTheChain) {
  const MX_SURF_t plane = NewPlane(kOrigin, kZ);
  const double turn = 70.0 * kPi / 180.0;
  const MX_CURVE_t first = NewLine({0, 0, 0}, {1, 0, 0});
  // The second runs from the chain's end back to the corner.
  const MX_VECTOR_t end{0.05 + 0.04 * std::cos(turn), 0.04 * std::sin(turn), 0};
  // The parameter is the distance from the first point, so the interval 0 to 0.04 ends at the
  // corner, where the first curve ends too. Its false sense makes the chain take it backwards.
  const MX_CURVE_t second = NewLine(end, {0.05, 0, 0});
  const std::vector<int> result =
      Simplified(plane, {first, second}, {true, false}, nullptr, {{0, 0.05}, {0, 0.04}});
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0], first);
  ASSERT_NE(result[1], second);
  MX_VECTOR_t location{}, direction{};
  ASSERT_EQ(ToMXApi::Common::AskLine(result[1], location, direction), 0);
  EXPECT_LT(Dot(direction, CurveTangent(second, 0.0)), 0.0);
}

TEST_F(CurveOnSurface, ArcsOnEachSurfaceJoinIntoOneCircle) {
  const MX_VECTOR_t centre = {0.1, -0.2, 0.05};
  const MX_VECTOR_t axis = UnitVector({0.2, 0.1, 1.0});
  // Apart from the plane's, the circles lie 0.01 up the axis and need the surface's radius there:
  // √(0.0009 − 0.0001) ≈ 0.0283 on the sphere, 0.03 + 0.01·tan 0.3 ≈ 0.0331 on the cone. On the
  // torus 0.01 is the tube's radius, so the circle is the top one, of radius 0.05.
  const MX_VECTOR_t lift = axis * 0.01;
  const struct {
    const char* name;
    MX_SURF_t surface;
    MX_CURVE_t circle;
  } cases[] = {
      {"plane", NewPlane(centre, axis), NewCircle(centre, axis, 0.03)},
      {"cylinder", NewCylinder(centre, axis, 0.03), NewCircle(centre + lift, axis, 0.03)},
      {"cone", NewCone(centre, axis, 0.03, 0.3),
       NewCircle(centre + lift, axis, 0.03 + 0.01 * std::tan(0.3))},
      {"sphere", NewSphere(centre, 0.03),
       NewCircle(centre + lift, axis, std::sqrt(0.03 * 0.03 - 0.01 * 0.01))},
      {"torus", NewTorus(centre, axis, 0.05, 0.01), NewCircle(centre + lift, axis, 0.05)},
  };
  for (const auto& [name, surface, circle] : cases) {
    SCOPED_TRACE(name);
    // Polynomial splines can only approximate a circle. The result is compared below with the true
    // circle, so that bound is wider than the tolerance the simplifier works to.
    const std::vector<MX_CURVE_t> arcs{Spline(circle, 0.2, 1.0), Spline(circle, 1.0, 2.1)};
    bool done = false;
    const std::vector<int> result = Simplified(surface, arcs, {}, &done);
    ASSERT_TRUE(done);
    ASSERT_EQ(result.size(), 2u);
    ASSERT_NE(result[0], 0);
    EXPECT_EQ(result[1], result[0]);
    EXPECT_EQ(AskEntityClass(result[0]), MX_CLASS_circle);
    EXPECT_LT(GreatestGap(circle, result[0]), 10 * kTolerance);
    MX_VECTOR_t found{}, normal{};
    double radius = 0.0;
    ToMXApi::Common::AskCircle(result[0], found, normal, radius);
    EXPECT_GT(Dot(normal, axis), 0.0);  // the arcs run anticlockwise about the axis
  }
}

TEST_F(CurveOnSurface, RefusesChainsItCannotWorkOn) {
  // Starts true, so that the false expected below must have been written by the call.
  bool done = true;
  EXPECT_TRUE(Simplified(NewPlane(kOrigin, kZ), {}, {}, &done).empty());
  EXPECT_FALSE(done);
  const MX_SURF_t bsurf = SurfAsSpline(NewPlane(kOrigin, kZ), {0, 0, 1, 1});
  EXPECT_TRUE(Simplified(bsurf, {NewLine({0, 0, 0}, {1, 0, 0})}, {}, &done).empty());
  EXPECT_FALSE(done);
}

TEST_F(CurveOnSurface, AnEndCurveThatCannotBeSampledGetsNoCurve) {
  const MX_SURF_t plane = NewPlane(kOrigin, kZ);
  const MX_CURVE_t line = Spline(NewLine({0, 0, 0}, {1, 0, 0}), 0, 0.05);
  for (const bool lastFails : {true, false}) {
    SCOPED_TRACE(lastFails);
    std::vector<MX_CURVE_t> curves{line, MX_ENTITY_null};
    std::vector<MX_INTERVAL_t> intervals{CurveInterval(line), {0, 1}};
    if (!lastFails) {
      // Both lists are turned round together, or the line would be paired with the null entity's
      // interval.
      std::ranges::reverse(curves);
      std::ranges::reverse(intervals);
    }
    bool done = false;
    const std::vector<int> result = Simplified(plane, curves, {}, &done, intervals);
    ASSERT_TRUE(done);
    ASSERT_EQ(result.size(), 2u);
    // A curve that fails at one end does not fail the chain: its place holds zero and the other
    // curve still gets its line.
    EXPECT_EQ(result[lastFails ? 1 : 0], 0);
    EXPECT_EQ(AskEntityClass(result[lastFails ? 0 : 1]), MX_CLASS_line);
  }
}

TEST_F(CurveOnSurface, NewArcsOnAPlaneTouchTheirNeighbours) {
  // Two lines at right angles and an arc whose centre is a little off the tangent position.
  const SegmentLine below{{0, 0, 0}, {1, 0, 0}, 0.05, 0};
  const SegmentLine beside{{0.1, 0, 0}, {0, 1, 0}, 0.05, 0};
  MX_VECTOR_t centre{};
  // A circle of radius 0.02 touches y = 0 and x = 0.1 when centred at (0.08, 0.02). A start 3e-7
  // away is within the 1e-6 allowed and is moved there; one 3e-6 away is refused.
  ASSERT_TRUE(ArcTangentToTwoLines({0.08 + 3e-7, 0.02, 0}, 0.02, below, beside, 1e-6, centre));
  EXPECT_THAT(centre, IsAt({0.08, 0.02, 0}, 1e-12));
  EXPECT_FALSE(ArcTangentToTwoLines({0.08 + 3e-6, 0.02, 0}, 0.02, below, beside, 1e-6, centre));
  // The same line twice has no corner, so a touching circle could slide anywhere along it.
  EXPECT_FALSE(ArcTangentToTwoLines({0.08, 0.02, 0}, 0.02, below, below, 1e-6, centre));

  const MX_SURF_t plane = NewPlane(kOrigin, kZ);
  const SegmentArc round{{0.08, 0.05, 0}, kZ, 0.01, 0.01, 0};
  ASSERT_TRUE(
      ArcTangentToLineAndArc(plane, {0.08, 0.02 + 2e-7, 0}, 0.02, below, round, 1e-6, centre));
  // Touching the round from outside puts the centres 0.02 + 0.01 = 0.03 apart, while touching the
  // line keeps the new centre 0.02 above it.
  EXPECT_NEAR(Distance(centre, round.centre), 0.03, 1e-12);
  EXPECT_NEAR(centre.y, 0.02, 1e-12);
}

}  // namespace
}  // namespace mendrix
