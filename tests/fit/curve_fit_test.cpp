/*
 * Checks the fitting of lines, circles, surface sections and cubic Bezier curves against shapes
 * whose answer is known beforehand. Samples are taken from a known curve in a posed frame,
 * sometimes shaken by a small amount, then fitted, and the result is compared with the curve they
 * came from. The fixture's circle, line and largest distance are outputs that later fits in a test
 * overwrite, so a check must follow its own fit directly. Refused input is tested too, along with
 * what a failed fit leaves in those outputs.
 */
#include "core/fit/shapes/bezier_fit.h"
#include "core/fit/shapes/circle_fit.h"
#include "core/fit/shapes/flat_fit.h"
#include "core/fit/shapes/section_fit.h"
#include "core/fit/shapes/sphere_fit.h"
#include "core/fit/shapes/torus_arc_fit.h"
#include "support/library/posed_samples.h"

namespace mendrix {
namespace {

constexpr double kExact = 1e-9;

class CurveFit : public PosedSamples {
 protected:
  Points Arc(double height, double radius) const {
    return Run([&](double t) { return At(height, radius, 2 * t); });
  }
  // Matches the circle's fields in order: centre at the given height on the axis, normal along the
  // axis, radius. One tolerance serves all three, so fits to shaken samples have to pass a wider
  // one than kExact.
  auto IsSection(double height, double radius, double tolerance = kExact) const {
    return testing::FieldsAre(IsAt(At(height), tolerance), IsAlongAxis(tolerance),
                              testing::DoubleNear(radius, tolerance));
  }

  SpaceCircle circle_{};
  LineShape line_{};
  double largest_ = -1.0;
};

TEST_F(CurveFit, LinesWeighPointsOrSegments) {
  // Cubing t crowds the samples towards the start. Weighted by segments, the line's point falls
  // halfway, at 0.5; weighted by points, it falls near the mean of t cubed, about 0.25, hence the
  // bound of 0.3 below.
  const Points crowded = Run([&](double t) { return At(t * t * t); });
  ASSERT_TRUE(FitLine3D(crowded, line_, &largest_, true));
  EXPECT_THAT(line_, testing::FieldsAre(IsAt(At(0.5)), IsAlongAxis()));
  ASSERT_TRUE(FitLine3D(crowded, line_, &largest_));
  EXPECT_LT(Distance(line_.point, At(0)), 0.3);
  EXPECT_FALSE(FitLine3D(Points{kX}, line_));

  for (const MX_VECTOR_t& along : {kY, MX_VECTOR_t{0.6, 0.8, 0}, MX_VECTOR_t{-0.8, 0.6, 0}}) {
    // Two points 1 away along the line and two 0.1 away across it fix both answers: the direction,
    // whose sign is left open, and a largest distance of 0.1.
    const MX_VECTOR_t aside = 0.1 * Cross(along, kZ);
    ASSERT_TRUE(FitLine2D(Points{along, aside, -along, -aside}, line_, largest_));
    EXPECT_NEAR(std::abs(Dot(line_.direction, along)), 1.0, kExact);
    EXPECT_NEAR(largest_, 0.1, kExact);
  }
}

TEST_F(CurveFit, FreeCircleByEitherEstimate) {
  for (const int behaviour : {0, 270000}) {
    ASSERT_TRUE(FitCircle3DVersioned(Arc(1, 3), behaviour, circle_, largest_));
    EXPECT_THAT(circle_, IsSection(1, 3));
    ASSERT_TRUE(FitCircle3DVersioned(Shaken(Arc(1, 3), 1e-5), behaviour, circle_, largest_));
    EXPECT_THAT(largest_, testing::DoubleNear(1e-5, 6e-6));
    // Three points are refused even though they would determine a circle, and so are nine
    // coincident points and a straight run.
    for (const Points& unusable :
         {Points{kX, kY, kZ}, Points(9, kX), Run([&](double t) { return At(t); })}) {
      EXPECT_FALSE(FitCircle3DVersioned(unusable, behaviour, circle_, largest_));
      EXPECT_EQ(largest_, kFailedDeviation);
    }
  }
}

TEST_F(CurveFit, CirclesPassExactlyThroughTheirFixedPoints) {
  const Points arc = Shaken(Arc(1, 3), 1e-5);
  ASSERT_TRUE(FitCircleGivenPlane(arc, {arc[4], Tilted()}, circle_, largest_));
  EXPECT_THAT(circle_, IsSection(1, 3, 1e-4));
  // The samples are shaken by 1e-5, so a bound of 1e-13 holds only if the fixed point is a
  // constraint and not just one more sample.
  EXPECT_LT(CircleDistance(arc[4], circle_), 1e-13);

  // The third point is pushed 0.1 off the arc's plane, yet the result must stay within 1e-4: it
  // guides the fit without being passed through.
  ASSERT_TRUE(FitArcThroughEnds(arc, {arc[0], arc[19]}, arc[9] + 0.1 * axis_, circle_, largest_));
  EXPECT_THAT(circle_, IsSection(1, 3, 1e-4));
  EXPECT_LT(CircleDistance(arc[0], circle_) + CircleDistance(arc[19], circle_), 1e-13);
  EXPECT_FALSE(FitArcThroughEnds(arc, {arc[0], arc[0]}, arc[9], circle_, largest_));
}

TEST_F(CurveFit, CirclesOnASphere) {
  for (const double height : {0.0, 0.6, 0.95}) {
    const double radius = std::sqrt(1 - height * height);
    // The estimate starts 5% too small and with a reversed, tilted normal. At height 0.6 the true
    // radius is 0.8 and the fit starts from 0.76.
    const SpaceCircle estimate{At(height), -Tilted(), 0.95 * radius};
    ASSERT_TRUE(FitSphereCircle(Arc(height, radius), {At(0), 1}, estimate, circle_, largest_));
    EXPECT_THAT(circle_, IsSection(height, radius));
  }
}

TEST_F(CurveFit, CirclesOnATorus) {
  const TorusShape torus{At(0), axis_, 2, 0.5};
  // This latitude lies on the torus: its radius 1.6 is 0.4 inside the major radius 2, and 0.4 and
  // 0.3 squared add up to 0.5 squared.
  ASSERT_TRUE(FitTorusArc(Arc(0.3, 1.6), torus, {At(0.2), Tilted(), 1.7}, circle_, largest_));
  EXPECT_THAT(circle_, IsSection(0.3, 1.6));

  const Points meridian =
      Run([&](double t) { return At(0.5 * std::sin(t), 2 + 0.5 * std::cos(t), 0.1); });
  ASSERT_TRUE(FitTorusArc(meridian, torus, {At(0, 2), pose_.z, 0.4}, circle_, largest_));
  EXPECT_THAT(circle_.centre, IsAt(At(0, 2, 0.1), kExact));
  EXPECT_LT(largest_, kExact);

  // Points above a spindle's tip pull the latitude past the axis.
  ASSERT_TRUE(
      FitTorusArc(Arc(3, 0.01), {At(0), axis_, -0.5, 1}, {At(0.5), axis_, 0.3}, circle_, largest_));
  // The tube's circle has radius 1 and its centre 0.5 past the axis, so it meets the axis at
  // height sqrt(1 - 0.25). The radius stops at 0 there instead of turning negative.
  EXPECT_THAT(circle_, IsSection(std::sqrt(0.75), 0));
}

TEST_F(CurveFit, SectionsOfCylindersAndCones) {
  const double radius = 1 + 3 * std::tan(0.5);
  // The remaining combination, parameters without the closed form, is one that fails; the next
  // test covers it.
  const struct {
    bool closedForm, inParams;
  } modes[] = {{false, false}, {true, false}, {true, true}};
  for (const auto& [closedForm, inParams] : modes) {
    SCOPED_TRACE(testing::Message() << closedForm << inParams);
    // As parameters, the points are an angle and a height, so both samples lie at height 3, where
    // the cone's radius is 1 + 3 tan 0.5.
    const Points points = inParams ? Points{{0, 3, 0}, {1, 3, 0}} : Arc(3, radius);
    ASSERT_TRUE(FitConeArc(points, {At(0), axis_, 0.5, 1}, At(2, 1), circle_, largest_, closedForm,
                           inParams));
    EXPECT_THAT(circle_, IsSection(3, radius));
    ASSERT_TRUE(FitCylinderArc(points, {At(0), axis_, radius}, At(2, 1), circle_, largest_,
                               closedForm, inParams));
    EXPECT_THAT(circle_, IsSection(3, radius));
    EXPECT_LT(largest_, kExact);
    EXPECT_FALSE(
        FitCylinderArc({}, {At(0), axis_, radius}, At(2), circle_, largest_, closedForm, inParams));
  }
}

// Least squares over parameters fails at once: the arcs get only their normal (and a cylinder its
// radius), the line nothing, and the largest distance stays the caller's. A cone's radius is never
// written by a fit that fails.
TEST_F(CurveFit, FailedSectionsAndRulingsKeepTheCallersValues) {
  const Points points = Arc(3, 2);
  const SpaceCircle given{At(7), pose_.y, 5};
  const LineShape givenLine{At(7), pose_.y};
  const auto reset = [&] {
    circle_ = given;
    line_ = givenLine;
    largest_ = 42;
  };
  reset();
  EXPECT_FALSE(
      FitConeArc(points, {At(0), axis_, 0.5, 1}, At(2, 1), circle_, largest_, false, true));
  EXPECT_THAT(circle_, testing::FieldsAre(IsAt(At(7)), IsAt(axis_), 5.0));
  EXPECT_EQ(largest_, 42);
  // No reset comes between, so the centre, normal and 42 carry over from the cone's fit, while the
  // radius goes from 5 to the cylinder's 2.
  EXPECT_FALSE(FitCylinderArc(points, {At(0), axis_, 2}, At(2, 1), circle_, largest_, false, true));
  EXPECT_THAT(circle_, testing::FieldsAre(IsAt(At(7)), IsAt(axis_), 2.0));
  EXPECT_EQ(largest_, 42);
  const CylinderShape cylinder{At(0), axis_, 2};
  EXPECT_FALSE(FitCylinderLine(points, cylinder, At(2, 1), line_, largest_, false, true, &pose_.y));
  EXPECT_THAT(line_, testing::FieldsAre(IsAt(At(7)), IsAt(pose_.y)));
  EXPECT_EQ(largest_, 42);

  // With no points at all the radius is kept as well, but the largest distance becomes the failure
  // value instead of staying 42.
  reset();
  EXPECT_FALSE(FitConeArc({}, {At(0), axis_, 0.5, 1}, At(2, 1), circle_, largest_, false, false));
  EXPECT_EQ(circle_.radius, 5.0);
  EXPECT_EQ(largest_, kFailedDeviation);
}

TEST_F(CurveFit, RulingsOfCylindersAndCones) {
  const CylinderShape cylinder{At(0), axis_, 2};
  for (const bool closedForm : {false, true}) {
    ASSERT_TRUE(FitCylinderLine(Run([&](double t) { return At(t, 2, 4); }), cylinder,
                                At(0.5, 1, 3.5), line_, largest_, closedForm, false));
    EXPECT_THAT(line_, testing::FieldsAre(IsAt(At(0.5, 2, 4), kExact), IsAt(axis_)));
  }
  // The angles are -0.1 and 0.1 plus a full turn, so they lie 0.1 either side of angle 0 once the
  // turn is removed; a plain mean would land on the opposite side. At radius 2, an angle of 0.1 is
  // a chord of 4 sin 0.05.
  const Points acrossSeam{{-0.1, 1, 0}, {0.1 + 8 * std::atan(1.0), 3, 0}};
  ASSERT_TRUE(FitCylinderLine(acrossSeam, cylinder, {}, line_, largest_, true, true, &pose_.y));
  EXPECT_THAT(line_.point, IsAt(At(2, 2, 0)));
  EXPECT_NEAR(largest_, 4 * std::sin(0.05), kExact);

  const Points ruling = Run([&](double t) { return At(t, 1 + t * std::tan(0.5), 1); });
  ASSERT_TRUE(FitConeLine(ruling, {At(0), axis_, 0.5, 1}, At(1, 1, 1.4), line_, largest_));
  EXPECT_THAT(line_.point, IsAt(ruling.back(), kExact));
  EXPECT_LT(largest_, kExact);
}

TEST_F(CurveFit, BezierThroughUnorderedPoints) {
  CubicBezier exact{{{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 1}}};
  for (MX_VECTOR_t& vertex : exact) vertex = pose_.ModelPoint(vertex);
  Points points = Run([&](double t) { return EvalCubicBezier(exact, t); }, 60);
  std::shuffle(points.begin(), points.end(), std::mt19937(1));
  CubicBezier curve;
  ASSERT_TRUE(FitCubicBezier(points, curve, largest_));
  EXPECT_LT(largest_, 1e-6);
  ASSERT_TRUE(FitCubicBezier(Shaken(points, 1e-4), curve, largest_));
  EXPECT_LT(largest_, 2e-4);

  EXPECT_FALSE(FitCubicBezier(Points(20, kX), curve, largest_));
  EXPECT_FALSE(
      FitCubicBezier(PointSpan(points).first(11), exact, largest_, nullptr, BezierStart::kGiven));
  EXPECT_EQ(largest_, kFailedDeviation);
  // The point continues the end tangent beyond the last vertex, (5, -2, 1) before posing, so the
  // closest parameter stops at the end of the range.
  EXPECT_EQ(ClosestBezierParameter(2 * exact[3] - exact[2], exact, 0.5), 1.0);
}

TEST_F(CurveFit, BezierInAPlaneAndOnALine) {
  const CubicBezier exact{{{0, 0, 1}, {1, 2, 1}, {3, 1, 1}, {4, 0, 1}}};
  const Points points = Run([&](double t) { return EvalCubicBezier(exact, t); });
  CubicBezier curve{exact[0], {1, 1, 1}, {3, 1, 1}, exact[3]};
  ASSERT_TRUE(FitCubicBezier2D(points, {exact[0], exact[3]}, {kZ, kZ}, curve, largest_));
  EXPECT_LT(largest_, 1e-6);

  // Both distances start at -1 so that the exact zeros below prove that they were written.
  largest_ = -1.0;
  double worst = -1.0;
  ASSERT_TRUE(FitCubicBezier(Points{kOrigin, kX, 6 * kX}, curve, largest_, &worst));
  EXPECT_THAT(curve,
              testing::ElementsAre(IsAt(kOrigin), IsAt(2.5 * kX), IsAt(3.5 * kX), IsAt(6 * kX)));
  EXPECT_EQ(largest_, 0.0);
  EXPECT_EQ(worst, 0.0);
}

}  // namespace
}  // namespace mendrix
