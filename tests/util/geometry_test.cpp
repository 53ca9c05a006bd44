/*
 * Checks distances, intersections, clipping, bounding shapes and Bezier curves against answers
 * found independently of the routines under test. Random cases are compared with a numerical
 * search or dense sampling, or are built around a known answer, such as two lines drawn through
 * one common point. Fixed cases pin down tangency, parallel directions, collapsed shapes and the
 * values expected on failure. The tests share helpers but no state, so they can run in any order.
 */
#include <algorithm>
#include <cmath>

#include "core/util/bounds/kdop.h"
#include "core/util/geometry/circles.h"
#include "core/util/geometry/clipping.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/geometry/segments.h"
#include "core/util/geometry/spheres.h"
#include "core/util/spline/bezier.h"
#include "support/library/samples.h"

namespace mendrix {
namespace {

using testing::Contains;
using testing::DoubleNear;
using testing::FieldsAre;

// The least value of a convex function on [0, 1].
template <typename Function>
double Least(Function function) {
  // Each step drops the outer third next to the larger of two probes, where a convex function
  // cannot have its only minimum. After 45 steps the interval is (2/3)^45, about 1e-8, wide, which
  // sets how tight the callers' tolerances can be. A function with several dips could lose its
  // minimum here.
  double low = 0;
  double high = 1;
  for (int i = 0; i < 45; ++i) {
    const double third = (high - low) / 3;
    if (function(low + third) < function(high - third)) {
      high -= third;
    } else {
      low += third;
    }
  }
  return function(low);
}

double OffCircle(const MX_VECTOR_t& point, const SpaceCircle& circle) {
  // The first term alone would accept any point of a sphere around the centre; the second adds the
  // height above the circle's plane, so the sum is zero only on the circle itself.
  return std::abs(Distance(point, circle.centre) - circle.radius) +
         std::abs(Dot(point - circle.centre, circle.normal));
}

TEST(Distances, SegmentsAgreeWithANumericalSearch) {
  Random random;
  for (int i = 0; i < 200; ++i) {
    const MX_BOX_t a = random.Segment(i % 7 == 0 ? 0.0 : 1.0);
    const MX_VECTOR_t shift = random.Point(0.3);
    // Swapping the corners and shifting both by the same vector gives a segment parallel to a that
    // runs the opposite way, the case in which the closest pair may not be unique.
    const MX_BOX_t parallel = BoxFromCorners(MaxCorner(a) + shift, MinCorner(a) + shift);
    const MX_BOX_t b = i % 3 == 0 ? parallel : random.Segment();
    double onA = 0;
    double onB = 0;
    const double distance = SegmentSegmentDistance(a, b, &onA, &onB);
    // The inner search yields the distance from a point of a to the whole of b, which is still
    // convex in s, so the outer search may be nested around it.
    EXPECT_NEAR(distance, Least([&](double s) {
                  return Least([&](double t) { return Distance(Along(a, s), Along(b, t)); });
                }),
                1e-7);
    if (i % 7 != 0) {
      // The positions are checked through the distance between them, not by value, because
      // parallel segments can have many equally close pairs.
      EXPECT_NEAR(Distance(Along(a, onA), Along(b, onB)), distance, 1e-12);
    }
  }
}

TEST(Distances, FacetsAgreeWithANumericalSearch) {
  Random random;
  for (int i = 0; i < 200; ++i) {
    const TriangleCorners triangle{random.Point(2), random.Point(2), random.Point(2)};
    const auto toTriangle = [&](const MX_VECTOR_t& point) {
      return Least([&](double s) {
        const MX_VECTOR_t onSide = Along(BoxFromCorners(triangle[0], triangle[1]), s);
        // The triangle is swept by segments parallel to its side from corner 1 to corner 2: at s =
        // 0 the segment shrinks to corner 0, at s = 1 it is that whole side, and between them it
        // ends on the side from corner 0 to corner 2.
        return PointSegmentDistance(
            point, BoxFromCorners(onSide, onSide + (triangle[2] - triangle[1]) * s));
      });
    };
    const MX_BOX_t segment = random.Segment();
    double along = 0;
    const double distance = SegmentFacetDistance(segment, triangle, &along);
    EXPECT_NEAR(distance, Least([&](double t) { return toTriangle(Along(segment, t)); }), 1e-6);
    // The routine reports the position as a length along the segment, so it is divided by the
    // segment's length to get the fraction that Along takes.
    EXPECT_NEAR(distance, toTriangle(Along(segment, along / SegmentLength(segment))), 1e-6);
  }
  // Three equal corners span no facet, and the result is then exactly the constant, not a measured
  // distance.
  EXPECT_EQ(SegmentFacetDistance(random.Segment(), {kX, kX, kX}), kDegenerateFacetDistance);
  EXPECT_DOUBLE_EQ(TriangleArea({kOrigin, 3.0 * kX, 4.0 * kY}), 6);
}

TEST(LinesAndPlanes, MeetAtAPointThatTheyWereBuiltThrough) {
  Random random;
  for (int i = 0; i < 50; ++i) {
    const MX_VECTOR_t common = random.Point();
    const MX_VECTOR_t a = random.Direction();
    const MX_VECTOR_t b = random.Direction();
    // Adding a vector perpendicular to the normal keeps the point in the plane through common, so
    // both planes contain common without being given it directly.
    const MX_VECTOR_t inPlaneA = common + PerpendicularUnitVector(a);
    const MX_VECTOR_t inPlaneB = common + PerpendicularUnitVector(b);
    MX_VECTOR_t point{};
    MX_VECTOR_t direction{};
    bool parallel = true;
    // The factor 3 checks that a direction need not have unit length.
    ASSERT_TRUE(LineLineIntersection(common + a, 3.0 * a, common - b, b, point, parallel));
    EXPECT_THAT(point, IsAt(common, 1e-10));
    // Cross(a, b) is perpendicular to both lines, so shifting one along it leaves them skew, with
    // no common point.
    EXPECT_FALSE(LineLineIntersection(common + Cross(a, b), a, common, b, point, parallel));
    ASSERT_TRUE(LinePlaneIntersection(common + a, a, inPlaneB, b, point, parallel));
    EXPECT_THAT(point, IsAt(common, 1e-10));
    ASSERT_TRUE(PlanePlaneIntersection(inPlaneA, a, inPlaneB, b, point, direction));
    EXPECT_TRUE(IsPointOnLine(common, point, direction));
    // The direction follows the order of the planes; swapping them would reverse its sign.
    EXPECT_THAT(direction, IsAt(UnitVector(Cross(a, b))));
  }
}

TEST(LinesAndPlanes, ParallelAndVanishingDirections) {
  MX_VECTOR_t p{};
  MX_VECTOR_t q{};
  bool parallel = false;
  EXPECT_EQ(LineLineClosestPoints(kOrigin, kX, {5, 2, 0}, -kX, p, q, parallel), 2);
  EXPECT_TRUE(parallel);
  // With a vanishing direction the result is the distance between the two given points, 5 for (3,
  // 4, 0), and not the distance 4 from that point to the x axis.
  EXPECT_EQ(LineLineClosestPoints(kOrigin, kX, {3, 4, 0}, kOrigin, p, q, parallel), 5);
  // A line lying in the plane counts as meeting it, while the same direction one unit above the
  // plane does not.
  EXPECT_TRUE(LinePlaneIntersection(kY, kX, kOrigin, kZ, p, parallel));
  EXPECT_FALSE(LinePlaneIntersection(kZ, kX, kOrigin, kZ, p, parallel));
  EXPECT_FALSE(PlanePlaneIntersection(kOrigin, kZ, kZ, -kZ, p, q));
}

TEST(Circles, MeetInThePointsThatTheyWereBuiltThrough) {
  Random random;
  for (int i = 0; i < 50; ++i) {
    const MX_VECTOR_t p = random.Point();
    const MX_VECTOR_t q = random.Point();
    const auto through = [&](const MX_VECTOR_t& third) {
      SpaceCircle circle{};
      EXPECT_TRUE(CircleFromThreePoints(p, q, third, circle.centre, circle.radius, &circle.normal));
      EXPECT_LT(OffCircle(third, circle), 1e-10);
      return circle;
    };
    const SpaceCircle circle = through(random.Point());
    // The offset from q is perpendicular to the first circle's normal, so the third point lies in
    // that circle's plane and the new circle is coplanar with it. This puts both the coplanar and
    // the crossing case through the loop below.
    const SpaceCircle coplanar = through(q + Cross(circle.normal, q - p));
    MeetingPoints meeting;
    const auto atBoth = FieldsAre(2U, testing::UnorderedElementsAre(IsAt(p, 1e-8), IsAt(q, 1e-8)));
    for (const SpaceCircle& other : {through(random.Point()), coplanar}) {
      EXPECT_TRUE(CircleCircleIntersection(circle, other, meeting));
      EXPECT_THAT(meeting, atBoth);
    }
    EXPECT_TRUE(LineCircleIntersection(p, UnitVector(q - p), circle, meeting));
    EXPECT_THAT(meeting, atBoth);
    const MX_VECTOR_t slant = random.Direction();
    // A random direction leaves the circle's plane, so the line can meet the circle only at p,
    // where it pierces that plane.
    EXPECT_TRUE(LineCircleIntersection(p + slant, slant, circle, meeting));
    EXPECT_THAT(meeting, FieldsAre(1U, Contains(IsAt(p, 1e-9))));
  }
}

TEST(Circles, TouchAndMiss) {
  const SpaceCircle unit{kOrigin, kZ, 1};
  MeetingPoints meeting;
  const auto onlyAtX = FieldsAre(1U, Contains(IsAt(kX)));
  // In turn these touch the unit circle from outside, from inside, around it, and from a plane at
  // right angles, each time at (1, 0, 0) alone.
  for (const SpaceCircle& touching :
       {SpaceCircle{3.0 * kX, kZ, 2}, {0.5 * kX, kZ, 0.5}, {-kX, kZ, 2}, {{1, 0, 1}, kX, 1}}) {
    EXPECT_TRUE(CircleCircleIntersection(unit, touching, meeting));
    EXPECT_THAT(meeting, onlyAtX);
  }
  // The first entry is the unit circle itself: sharing every point is reported as no meeting. The
  // last is linked with it like a chain, crossing its plane at x = 0 and x = 2 without touching
  // it.
  for (const SpaceCircle& apart : {unit,
                                   {kX, -kZ, 1},
                                   {0.1 * kX, kZ, 0.5},
                                   {3.0 * kX, kZ, 1},
                                   {kX + kZ, kZ, 1},
                                   {kX, kY, 1}}) {
    EXPECT_FALSE(CircleCircleIntersection(unit, apart, meeting));
  }
  EXPECT_TRUE(LineCircleIntersection({1, 7, 0}, kY, unit, meeting));
  EXPECT_THAT(meeting, onlyAtX);
  EXPECT_FALSE(LineCircleIntersection({1.001, 0, 1}, kZ, unit, meeting));

  MX_VECTOR_t first{};
  MX_VECTOR_t second{};
  double radius = 1;
  ASSERT_TRUE(TangentDirectionsFromPoint(2.0 * kX, unit, first, second));
  // The tangents from (2, 0, 0) touch the circle at (0.5, 0.866, 0) and (0.5, -0.866, 0); these
  // are the unit vectors from the outside point towards them.
  EXPECT_THAT(first, IsAt({-std::sqrt(0.75), 0.5, 0}));
  EXPECT_THAT(second, IsAt({-std::sqrt(0.75), -0.5, 0}));
  EXPECT_FALSE(TangentDirectionsFromPoint(kX, unit, first, second));
  EXPECT_FALSE(CircleFromThreePoints(kOrigin, kX, 2.0 * kX, first, radius));
}

TEST(Clipping, KeepsExactlyThePartOfASegmentNearAnother) {
  Random random;
  int hits = 0;
  for (int i = 0; i < 200; ++i) {
    const MX_BOX_t a = random.Segment();
    // Every fifth b lies on the line of a itself, starting at its middle and running past its end,
    // so that distances to a parallel segment are covered too.
    const MX_BOX_t b = i % 5 == 0 ? BoxFromCorners(Along(a, 0.5), Along(a, 3)) : random.Segment(2);
    MX_INTERVAL_t part{};
    const bool meets = SegmentDistanceWithin(a, 0.5, b, part);
    hits += meets;
    for (double t = 0.005; t < 1; t += 0.01) {
      // The interval is read only when meets is true; otherwise every sample must be at least 0.5
      // away.
      ASSERT_EQ(PointSegmentDistance(Along(b, t), a) < 0.5, meets && part.low < t && t < part.high);
    }
  }
  // Without enough hits the samples would mostly confirm misses, and the interval's ends would
  // hardly be tested.
  EXPECT_GT(hits, 50);
}

TEST(Clipping, LinesAndParameterSegmentsAgainstBoxes) {
  const MX_BOX_t cube{0, 0, 0, 1, 1, 1};
  MX_VECTOR_t start{};
  MX_VECTOR_t end{};
  EXPECT_TRUE(ClipLineToBox({0.5, 0, 0.5}, {-1, 1, 0}, cube, start, end));
  EXPECT_THAT((Points{start, end}), testing::ElementsAre(IsAt({0.5, 0, 0.5}), IsAt({0, 0.5, 0.5})));
  // This line keeps x + y = 3, but no point of the cube exceeds 2.
  EXPECT_FALSE(ClipLineToBox({3, 0, 0.5}, {-1, 1, 0}, cube, start, end));
  // The corners (0, 1) and (1, 0) in x and y project furthest, to half of (-1, 1, 0) and half of
  // (1, -1, 0).
  ProjectBoxOnLine(kOrigin, UnitVector({1, -1, 0}), cube, start, end);
  EXPECT_THAT((Points{start, end}),
              testing::ElementsAre(IsAt({-0.5, 0.5, 0}), IsAt({0.5, -0.5, 0})));

  struct Case {
    double fromV, toV, clippedFrom, clippedTo;
  };
  bool changed = false;
  // The first case runs downwards and must keep its direction, so ymin ends as 1 and ymax as 0. In
  // the last, a start only 5e-12 inside the border is snapped onto it and still counts as a
  // change.
  for (const Case& c :
       {Case{2, -1, 1, 0}, {0.5, 3, 0.5, 1}, {-1, 0.5, 0, 0.5}, {5e-12, 0.5, 0, 0.5}}) {
    MX_BOX_t segment{0.5, c.fromV, 0, 0.5, c.toV, 0};
    EXPECT_TRUE(ClipUVSegmentToBox(segment, {0, 0, 1, 1}, changed) && changed);
    EXPECT_NEAR(segment.ymin, c.clippedFrom, 1e-15);
    EXPECT_NEAR(segment.ymax, c.clippedTo, 1e-15);
  }
  MX_BOX_t outside{2, -1, 0, 2, 2, 0};
  EXPECT_FALSE(ClipUVSegmentToBox(outside, {0, 0, 1, 1}, changed));
}

TEST(Bounds, PolytopeFollowsATriangleAlongItsDiagonal) {
  Kdop2D triangle;
  Kdop2D dot;
  ASSERT_FALSE(Kdop2D::FromPoints({}, triangle));
  ASSERT_TRUE(Kdop2D::FromPoints(std::vector<MX_UV_t>{{0, 0}, {2, 0}, {0, 2}}, triangle));
  ASSERT_TRUE(Kdop2D::FromPoints(std::vector<MX_UV_t>{{10, 0}}, dot));
  Random random;
  for (int i = 0; i < 200; ++i) {
    const MX_UV_t p{random.Real(-1, 3), random.Real(-1, 3)};
    const bool inside = p.u > 0 && p.v > 0 && p.u + p.v < 2;
    EXPECT_EQ(triangle.Contains(p), inside);
    // The dot at (10, 0) is moved by p.u - 10 and p.v and so lands exactly on p; for a single
    // point, lying inside and overlapping are the same question.
    EXPECT_EQ(dot.InsideTranslated(triangle, p.u - 10, p.v), inside);
    EXPECT_EQ(dot.OverlapsTranslated(triangle, p.u - 10, p.v), inside);
  }
  EXPECT_TRUE(triangle.OverlapsTranslated(triangle, 1, 0));
  EXPECT_FALSE(triangle.InsideTranslated(triangle, 1, 0));

  // The early measure of a move counts its u part the other way on the slanting directions past
  // 90 degrees, and so misses a move along u; a move along v it measures truly.
  EXPECT_FALSE(dot.OverlapsShiftedAbsCos(triangle, -9, 0.5));
  EXPECT_FALSE(dot.ContainsShiftedAbsCos(triangle, -9, 0.5));
  Kdop2D high;
  ASSERT_TRUE(Kdop2D::FromPoints(std::vector<MX_UV_t>{{0.5, 10}}, high));
  EXPECT_TRUE(high.OverlapsShiftedAbsCos(triangle, 0, -9));
  EXPECT_TRUE(high.ContainsShiftedAbsCos(triangle, 0, -9));
  // The same move as above, measured truly, takes the dot to (1, 0.5), which is inside the
  // triangle.
  EXPECT_TRUE(dot.InsideTranslated(triangle, -9, 0.5));
  EXPECT_TRUE(triangle.ContainsShiftedAbsCos(triangle, 0, 0));
  EXPECT_TRUE(triangle.OverlapsShiftedAbsCos(triangle, 0, 1));
  EXPECT_FALSE(triangle.ContainsShiftedAbsCos(triangle, 0, 1));

  MX_UV_t middle{};
  EXPECT_TRUE(triangle.ClipSegment({{9, 1}, {-3, 1}}, &middle));
  EXPECT_THAT(middle, FieldsAre(DoubleNear(0.5, 1e-12), DoubleNear(1, 1e-12)));
  // This segment keeps u + v = 3, beyond the slanting side at 2, although it crosses the square
  // from 0 to 2 around the triangle.
  EXPECT_FALSE(triangle.ClipSegment({{3, 0}, {0, 3}}));
}

TEST(Bounds, SpheresGrowNoMoreThanTheyMust) {
  MX_VECTOR_t centre = kOrigin;
  double radius = 0;
  // The point coincides with the centre of a sphere of radius 0, so there is no direction to grow
  // in.
  GrowSphereToPoint(centre, radius, kOrigin);
  EXPECT_THAT(centre, IsAt(kOrigin));
  radius = 1;
  // The sphere reaches from -1 to 1 along x and must now reach 3, so it becomes centre 1, radius
  // 2. The point (0, 1, 0) is then 1.41 from the centre and changes nothing.
  EXPECT_TRUE(GrowSphereToPoint(centre, radius, 3.0 * kX));
  EXPECT_FALSE(GrowSphereToPoint(centre, radius, kY));
  EXPECT_THAT(std::pair(centre, radius), FieldsAre(IsAt(kX), 2));

  EXPECT_TRUE(EnclosingSphereOfTwo(kOrigin, 1, 5.0 * kX, 2, centre, radius));
  EXPECT_THAT(std::pair(centre, radius), FieldsAre(IsAt(3.0 * kX), 4));
  // The first sphere already holds the second and is returned unchanged.
  EXPECT_TRUE(EnclosingSphereOfTwo(kY, 9, kX, 2, centre, radius));
  EXPECT_THAT(std::pair(centre, radius), FieldsAre(IsAt(kY), 9));
  EXPECT_FALSE(EnclosingSphereOfTwo(kY, -1, kX, 2, centre, radius));
}

TEST(Bezier, DerivativesInterpolationAndLength) {
  Random random;
  const CubicBezier cubic{random.Point(), random.Point(), random.Point(), random.Point()};
  const MX_VECTOR_t step = EvalCubicBezier(cubic, 0.3 + 1e-6) - EvalCubicBezier(cubic, 0.3 - 1e-6);
  EXPECT_THAT(EvalCubicBezierDerivatives(cubic, 0.3), IsAt(step / 2e-6, 1e-8));
  Points samples{kX};
  ASSERT_TRUE(SampleCubicBezier(cubic, 2, samples, /*append=*/true));
  EXPECT_THAT(samples, testing::ElementsAre(IsAt(kX), IsAt(cubic[0]), IsAt(cubic[3])));

  const QuadraticBezier parabola =
      QuadraticBezierThroughPoints(kOrigin, {0.25, 0.0625, 0}, {1, 1, 0}, 0.25);
  EXPECT_THAT(QuadraticBezierDerivative(parabola, 0.75), IsAt({1, 1.5, 0}));
  // With a last argument of 0 the parameter comes from the chord lengths: 1 out of 1 + 3 gives
  // 0.25, and the control point is (1 - 0.0625 * 4) / 0.375 = 2 along x. Three equal points have
  // no chord length to divide by and give the point itself.
  EXPECT_THAT(QuadraticBezierThroughPoints(kOrigin, kX, 4.0 * kX, 0)[1], IsAt(2.0 * kX));
  EXPECT_THAT(QuadraticBezierThroughPoints(kX, kX, kX, 0)[1], IsAt(kX));

  const MX_VECTOR_t onArc{std::cos(0.5), std::sin(0.5), 0};
  EXPECT_NEAR(HermiteArcLengthEstimate(kX, kY, onArc, Cross(kZ, onArc)), 0.5, 1e-3);
}

TEST(Bezier, TangentConstructionStaysNearTheChord) {
  const MX_VECTOR_t end = 6.0 * kX;
  const MX_VECTOR_t diagonal = UnitVector({1, 1, 0});
  CubicBezier curve{};
  EXPECT_FALSE(TwoPointTangentConstruction(curve, kOrigin, end, &kY, nullptr, 0.1));
  ASSERT_TRUE(TwoPointTangentConstruction(curve, kOrigin, end, &diagonal, nullptr, 0));
  const MX_VECTOR_t eased = UnitVector(0.66 * kX + 0.34 * diagonal);
  EXPECT_THAT(curve[1], IsAt({1, 1, 0}));
  // No end tangent was given, so one is derived from the start: drawn towards the chord in the
  // ratio 66 to 34 and mirrored about it. The handle is 2 long, a third of the chord of 6.
  EXPECT_THAT(curve[2], IsAt({6 - 2 * eased.x, 2 * eased.y, 0}));
}

}  // namespace
}  // namespace mendrix
