/*
 * Checks the polyline, polygon and segment-chaining utilities, mostly by comparing them on random
 * input with slower direct computations. Random stars supply polygons whose orientation is known
 * beforehand, and the signed turn of three points serves as the independent measure for convexity
 * and for inside or outside. Small hand-made cases then fix what happens with ties, tolerances,
 * repeated points and empty input.
 */
#include "core/util/polyline/polyline.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/util/geometry/segments.h"
#include "core/util/polyline/point_cloud.h"
#include "core/util/polyline/polygon.h"
#include "kernel/values/parameters.h"
#include "support/library/samples.h"

namespace mendrix {
namespace {

using testing::ElementsAre;
using Polygon = std::vector<MX_UV_t>;

// Twice the signed area of the triangle: positive when c lies to the left of the line from a to b,
// and zero when the three are in line. For (0, 0), (1, 0), (0, 1) it is 1.
double Turn(const MX_UV_t& a, const MX_UV_t& b, const MX_UV_t& c) {
  return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

// Anticlockwise about the origin, and not convex.
Polygon RandomStar(Random& random, int count) {
  Polygon star;
  // The angles rise in equal steps and only the radius is random, so the sides cannot cross and
  // the origin sees every side from within. The fan of triangles in the sides test depends on
  // that.
  for (int i = 0; i < count; ++i) {
    const double angle = 2 * std::numbers::pi * i / count;
    star.push_back(random.Real(0.3, 1) * MX_UV_t{std::cos(angle), std::sin(angle)});
  }
  return star;
}

TEST(Polyline, NearestPointAgreesWithBruteForce) {
  Random random;
  Points polyline(12);
  for (MX_VECTOR_t& vertex : polyline) vertex = random.Point();
  for (int i = 0; i < 100; ++i) {
    const MX_VECTOR_t point = random.Point(1.5);
    double expected = INFINITY;
    for (std::size_t k = 1; k < polyline.size(); ++k) {
      expected = std::min(
          expected, PointSegmentDistance(point, BoxFromCorners(polyline[k - 1], polyline[k])));
    }
    double param = 0;
    MX_VECTOR_t nearest{};
    EXPECT_NEAR(PointPolylineDistance(point, polyline, &param), expected, 1e-12);
    ASSERT_TRUE(PointAtParamOnPolyline(polyline, param, nearest));
    // The parameter is judged by the distance it leads to and not by the point, because two
    // segments may be equally near.
    EXPECT_NEAR(Distance(point, nearest), expected, 1e-12);
  }
}

TEST(Polyline, ParametersAtTheLimitGiveTheEnds) {
  MX_VECTOR_t point{};
  // An overshoot of 1e-11 is still accepted and gives the end exactly, as the zero tolerance
  // demands. A polyline of one point has just that point to give.
  EXPECT_TRUE(PointAtParamOnPolyline(Points{kX, kY}, -1e-11, point));
  EXPECT_THAT(point, IsAt(kX, 0));
  EXPECT_TRUE(PointAtParamOnPolyline(Points{kY}, 1e-11, point));
  EXPECT_THAT(point, IsAt(kY, 0));
  // NaN needs its own case because every ordered comparison with it is false, so a plain test for
  // too low or too high would let it through.
  for (const double param : {-2e-11, 1.1, double{NAN}}) {
    EXPECT_FALSE(PointAtParamOnPolyline(Points{kX, kY}, param, point));
  }
}

TEST(Polyline, DeviationIgnoresOverhangAndDensifyingKeepsTheShape) {
  Points line{kOrigin, 2.5 * kX};
  // A length of 2.5 with steps of at most 1 needs three equal pieces, hence four points.
  DensifyPolyline(line, 1);
  EXPECT_EQ(line.size(), 4U);
  EXPECT_NEAR(PolylineLength(line), 2.5, 1e-15);
  double mean = 0;
  // The other polyline overhangs the line at both ends. Measured from its end (-5, 1, 0) the
  // distance would be about 5.1, but only the stretch alongside counts, and there it is 1
  // throughout.
  EXPECT_NEAR(PolylineDeviation(line, Points{{-5, 1, 0}, {1, 1, 0}, {9, 1, 0}}, &mean), 1, 1e-12);
  EXPECT_NEAR(mean, 1, 1e-12);
}

TEST(Polyline, EndSpheresAreCutOut) {
  // Points lie on the x axis at their own parameter, so each clipped point can be checked against
  // its parameter. The list is taken by value, which leaves it free to be cut and returned.
  const auto clipped = [](std::vector<double> params, double startRadius, double endRadius) {
    Points points;
    for (const double param : params) points.push_back(param * kX);
    EXPECT_TRUE(
        ClipSampledCurveBySpheres(points, params, {kOrigin, 8.0 * kX}, {startRadius, endRadius}));
    for (std::size_t i = 0; i < params.size(); ++i) EXPECT_THAT(points.at(i), IsAt(params[i] * kX));
    return params;
  };
  // The spheres cover -1 to 1 and 6 to 10, so the ends move to 1 and 6 and the samples at 2 and 4
  // stay.
  EXPECT_THAT(clipped({0, 2, 4, 8}, 1, 2), ElementsAre(1, 2, 4, 6));
  // Samples running backwards keep their order, and each sphere still acts at its own centre.
  EXPECT_THAT(clipped({8, 0}, 1, 2), ElementsAre(6, 1));
  // The spheres reach from -5 to 5 and from 3 to 13, which leaves nothing. The call still
  // succeeds, with both lists empty.
  EXPECT_THAT(clipped({0, 4, 8}, 5, 5), ElementsAre());
  EXPECT_THAT(clipped({-12, 4}, 5, 5), ElementsAre(-12, -5));
}

TEST(Polygon, HullsAreConvexAndHoldEveryPoint) {
  Random random;
  for (const int version : {0, 330000}) {
    for (int count = 3; count < 60; ++count) {
      // The starting triangle ensures a hull with area. The other points fall on a small integer
      // grid, which brings many duplicates and points in line, and keeps the turns exact so that
      // they can be compared with 0 without a tolerance.
      Polygon points{{0, 0}, {1, 0}, {0, 1}};
      while (std::ssize(points) < count)
        points.push_back({random.Below(9) - 4.0, random.Below(9) - 4.0});
      Ids hull;
      ASSERT_TRUE(ConvexHull2D(points, version, hull, /*strict=*/true));
      ASSERT_GE(hull.size(), 3U);
      for (std::size_t i = 0; i < hull.size(); ++i) {
        const auto corner = [&](std::size_t k) { return points[hull[(i + k) % hull.size()]]; };
        // Strict means that each three successive corners really turn left. The inner loop then
        // asks that no point lies to the right of any side.
        ASSERT_GT(Turn(corner(0), corner(1), corner(2)), 0);
        for (const MX_UV_t& point : points) ASSERT_GE(Turn(corner(0), corner(1), point), 0);
      }
    }
  }
  Ids hull{7};
  EXPECT_FALSE(ConvexHull2D({}, 0, hull, true));
  // Without strictness the point (0.5, 0) on the first side stays in the hull between its ends.
  // The old content of the list, 7, is gone.
  EXPECT_TRUE(ConvexHull2D(Polygon{{0, 0}, {1, 0}, {0, 1}, {0.5, 0}}, 0, hull, /*strict=*/false));
  EXPECT_THAT(hull, ElementsAre(0, 3, 1, 2));
}

TEST(Polygon, OrientationIsFoundFromAnyStartAndAtAnyScale) {
  Random random;
  for (int count = 5; count < 40; ++count) {
    Polygon star = RandomStar(random, count);
    // Turning the list makes it start at any vertex, including a hollow one, where the turn at
    // that single corner would give the wrong sign.
    std::rotate(star.begin(), star.begin() + random.Below(count), star.end());
    bool reversed = false;
    int sign = 0;
    ASSERT_TRUE(OrientPolygon2D(star, 0, /*anticlockwise=*/false, &reversed));
    EXPECT_TRUE(reversed);
    ASSERT_TRUE(PolygonOrientationSign(star, 0, sign));
    EXPECT_EQ(sign, kClockwiseSign);
  }
  int sign = 0;
  const Polygon tiny{{0, 0}, {1e-7, 0}, {0, 1e-7}};
  EXPECT_FALSE(PolygonOrientationSign(tiny, 330107, sign));
  EXPECT_TRUE(PolygonOrientationSign(tiny, 330108, sign));
  // The hull of a simple polygon meets its vertices in polygon order, so the indices rise or fall
  // all the way round apart from one wrap. Here they go up, down, up and down, which fits neither
  // direction.
  EXPECT_FALSE(PolygonOrientationFromHull(Ids{0, 5, 2, 7}, sign));
}

// A boundary sampled edge by edge repeats each corner, and the two samples of a corner may differ
// by a rounding: the strict hull keeps one of them, and the orientation is still found. The strip
// is a quarter turn of a cylinder, 5e-4 high, in its parameters.
TEST(Polygon, RepeatedCornersCountOnce) {
  const double pi = std::numbers::pi;
  const double height = 5e-4;
  const auto side = [](Polygon& to, MX_UV_t from, MX_UV_t end) {
    for (int i = 0; i <= 10; ++i) to.push_back(from + (i / 10.0) * (end - from));
  };
  Polygon strip;
  side(strip, {pi, -height}, {pi, 0});
  // This side starts 1e-13 beside the end of the previous one, so the repeated corner is not
  // bitwise equal. Of the 44 samples, four corners must remain.
  side(strip, {pi + 1e-13, 0}, {pi / 2, 0});
  side(strip, {pi / 2, 0}, {pi / 2, -height});
  side(strip, {pi / 2, -height}, {pi, -height});
  Ids hull;
  ASSERT_TRUE(ConvexHull2D(strip, 0, hull, /*strict=*/true));
  EXPECT_EQ(hull.size(), 4U);
  int sign = 0;
  ASSERT_TRUE(PolygonOrientationSign(strip, 0, sign));
  EXPECT_EQ(sign, kAnticlockwiseSign);
}

TEST(Polygon, SidesAgreeWithBruteForce) {
  Random random;
  Polygon star = RandomStar(random, 12);
  star.insert(star.begin(), 0.5 * (star.back() + star.front()));  // closed in the middle of a side
  star.push_back(star.front());
  int side = 0;
  for (int i = 0; i < 300; ++i) {
    const MX_UV_t point{random.Real(-1, 1), random.Real(-1, 1)};
    bool inside = false;
    for (std::size_t k = 1; k < star.size(); ++k) {
      // The star is cut into triangles from the origin, one to a side, and the point is inside if
      // it lies to the left of all three sides of one of them.
      inside |= Turn({}, star[k - 1], point) > 0 && Turn(star[k], {}, point) > 0 &&
                Turn(star[k - 1], star[k], point) > 0;
    }
    // The point is moved by one period each way, 5 in u and -4 in v, so the call has to bring it
    // back before it can classify it.
    ASSERT_TRUE(
        ClassifyPointAgainstPolylinePeriodic(star, point + MX_UV_t{5, -4}, 1e-9, side, 5, 4));
    EXPECT_EQ(side, inside ? kLeftOfPolyline : kRightOfPolyline);
  }
  const Polygon stroke{{0, 0}, {1, 0}};
  // Even beside the end of an open stroke there is a side. The last call fails because its
  // tolerance of 2 is longer than the whole stroke.
  EXPECT_TRUE(ClassifyPointAgainstPolyline(stroke, {1, 3}, 1e-9, side));
  EXPECT_EQ(side, kLeftOfPolyline);
  EXPECT_TRUE(ClassifyPointAgainstPolyline(stroke, {0.5, 1e-10}, 1e-9, side));
  EXPECT_EQ(side, kOnPolyline);
  EXPECT_FALSE(ClassifyPointAgainstPolyline(stroke, {0, 3}, 2, side));
}

TEST(PointCloud, SegmentsChainIntoOnePathOrRing) {
  Ids order;
  Ids directions;
  const auto chain = [&](const Points& ends) { return ChainSegments(ends, order, directions); };
  // Each pair of points is a segment. The second one is reversed to run from 0 to 1, then 1.1 to 2
  // and 2.1 to 3 follow across gaps of 0.1.
  EXPECT_TRUE(chain({{1.1, 0, 0}, {2, 0, 0}, kX, kOrigin, {2.1, 0, 0}, {3, 0, 0}}));
  EXPECT_EQ((std::vector{order, directions}), (std::vector<Ids>{{1, 0, 2}, {-1, 1, 1}}));
  // Two joints of this ring are exact and one has a gap of 0.1. The path is opened at the gap, so
  // it starts at (1, 0, 0) and ends at (1, 0.1, 0).
  EXPECT_TRUE(chain({kOrigin, kX, {1, 0.1, 0}, kY, kY, kOrigin}));
  EXPECT_EQ((std::vector{order, directions}), (std::vector<Ids>{{0, 2, 1}, {-1, -1, -1}}));
  EXPECT_TRUE(chain({kX, kY}));
  EXPECT_TRUE(chain({}));
  // False is the answer both for a ring whose joints all meet exactly and for two chains far
  // apart.
  EXPECT_FALSE(chain({kOrigin, kX, kX, kY, kY, kOrigin}));
  EXPECT_FALSE(chain({kX, kOrigin, kOrigin, kY, 9.0 * kX, 8.0 * kX, 8.0 * kX, 7.0 * kX}));
}

}  // namespace
}  // namespace mendrix
