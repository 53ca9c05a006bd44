/*
 * Checks how curves are sampled, how parameter intervals are found between positions, and how far
 * curves and surfaces lie from other geometry. The fixture's line and circle both lie in its floor
 * plane, so distances to raised or tilted planes can be worked out by hand. Some tests make a
 * kernel call fail on purpose, to see which points remain and which result reports the failure.
 */
#include "core/fit/deviation.h"

#include <numbers>

#include <vormel/attach.h>

#include "core/fit/curve_deviation.h"
#include "core/fit/sampling/curve_points.h"
#include "core/fit/sampling/vertex_params.h"
#include "core/fit/surface_deviation.h"
#include "support/builders.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/library/samples.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using testing::DoubleNear;
using testing::FieldsAre;
using testing::SizeIs;

constexpr double kPi = std::numbers::pi;
constexpr MX_INTERVAL_t kUnit{0, 1};

class Sampling : public OperationTest {
 protected:
  const MX_CURVE_t line_ = NewLine(kOrigin, kX);
  const MX_CURVE_t circle_ = NewCircle(kOrigin, kZ, 1.0);
  const MX_SURF_t floor_ = NewPlane(kOrigin, kZ);
  Points points_;
};

TEST_F(Sampling, EvenStepsBoundTheirSag) {
  double largest = 0.0;
  std::vector<double> deviations;
  std::vector<double> params;
  ASSERT_TRUE(SampleCurveEvenly(circle_, kUnit, 4, points_, &largest, &deviations, &params));
  EXPECT_THAT(params, testing::ElementsAre(0, 0.25, 0.5, 0.75, 1));
  EXPECT_THAT(points_.back(), IsAt(CurvePoint(circle_, 1)));
  EXPECT_THAT(deviations, SizeIs(4));
  // The chord of a 0.25 step on the unit circle meets the tangent at 0.125, which gives a bound of
  // about 0.0104, above the true sag 1 - cos 0.125, about 0.0078.
  EXPECT_NEAR(largest, 0.25 / 3 * std::sin(0.125), 1e-14);

  Fail("MX_CURVE_eval", MX_ERROR_parameter_out_of_range, {.after = 2});
  EXPECT_FALSE(SampleCurveEvenly(circle_, kUnit, 4, points_));
  EXPECT_THAT(points_, SizeIs(2));
}

TEST_F(Sampling, RefinesThePolylineAndSkipsFailures) {
  ASSERT_TRUE(SampleCurvePoints(circle_, kUnit, points_, 1, false));
  const std::size_t segments = points_.size() - 1;
  ASSERT_TRUE(SampleCurvePoints(circle_, kUnit, points_, 2, true));
  // Two extra points inside each segment cut it in three, and the closing point adds one.
  EXPECT_THAT(points_, SizeIs(3 * segments + 1));
  ASSERT_TRUE(SampleCurvePoints(line_, kUnit, points_, 2, true, 100));
  EXPECT_THAT(points_, SizeIs(101));

  // Of 10 points, 6 failures leave 4, which are kept; 7 would leave 3, and then the result is
  // empty and the call returns false.
  for (const auto& [failures, left] : {std::pair{6, 4}, {7, 0}}) {
    Fail("MX_CURVE_eval", MX_ERROR_parameter_out_of_range, {.times = failures});
    EXPECT_EQ(SampleCurvePoints(line_, kUnit, points_, 10, false), left > 0);
    EXPECT_THAT(points_, SizeIs(left));
  }
}

TEST_F(Sampling, IntervalsBetweenPositions) {
  const auto is = [](double low, double high) {
    return FieldsAre(DoubleNear(low, 1e-9), DoubleNear(high, 1e-9));
  };
  MX_INTERVAL_t interval{};
  // The end lies at or before the start at 2, so the interval runs on through the seam: an end at
  // 1 gives 1 + 2 pi, and equal positions give a full turn.
  for (const double end : {1.0, 2.0}) {
    ASSERT_OK(
        PointParamsOnCurve(circle_, CurvePoint(circle_, 2), CurvePoint(circle_, end), interval));
    EXPECT_THAT(interval, is(2, end + 2 * kPi));
  }
  EXPECT_EQ(PointParamsOnCurve(line_, kX, kOrigin, interval), kNoIntervalBetween);
  const MX_CURVE_t loop = NewBCurve({kOrigin, kX, kY, kOrigin});
  // Equal positions mean the whole loop only where it closes; at kX, inside the curve, they give
  // no interval.
  ASSERT_OK(PointParamsOnCurve(loop, kOrigin, kOrigin, interval));
  EXPECT_THAT(interval, is(0, 1));
  EXPECT_EQ(PointParamsOnCurve(loop, kX, kX, interval), kNoIntervalBetween);

  const MX_EDGE_t edge = Edges(Block()).front();
  const MX_CURVE_t curve = Get(MX_EDGE_ask_curve, edge);
  const MX_FIN_t fin = Fins(edge).front();
  EXPECT_NE(EdgeVertexParamsOnCurve(fin, curve, true, interval),
            EdgeVertexParamsOnCurve(fin, curve, false, interval));
  EXPECT_NEAR(interval.high - interval.low, 0.1, 1e-12);
}

TEST_F(Sampling, CurveAgainstGeometries) {
  const MX_SURF_t above = NewPlane(0.3 * kZ, kZ);
  const MX_SURF_t slope = NewPlane(kOrigin, {0.6, 0, 0.8});
  std::vector<MX_UV_t> uvs;
  // The distance to the tilted plane is 0.6 x, so it peaks at the line's end.
  EXPECT_NEAR(MaxDeviationFromGeomOrVectors(line_, kUnit, slope, 5, false, &uvs), 0.6, 1e-12);
  EXPECT_THAT(uvs, SizeIs(5));
  // The line lies in the floor, so a distance to the nearest geometry would be 0; the raised plane
  // decides.
  EXPECT_NEAR(MaxDeviationFromOtherGeoms(line_, kUnit, {above, line_, floor_}, 5, true), 0.3,
              1e-12);

  MX_GEOM_t chosen = 0;
  const MX_SURF_t higher = NewPlane(0.4 * kZ, kZ);
  // The higher plane is 0.4 away throughout, while the slope goes from 0 to 0.6 and averages 0.3.
  EXPECT_NEAR(MaxDeviationFromGeomsCounted(line_, kUnit, {higher, slope}, 1, chosen, 5, false), 0.6,
              1e-12);
  EXPECT_EQ(chosen, slope);  // farther at its worst, but nearer on average
  // Here 0.0 does not mean a perfect match: nothing qualified, which shows only in the chosen
  // geometry being 0.
  EXPECT_EQ(MaxDeviationFromGeomsCounted(line_, kUnit, {higher, slope}, 0.1, chosen, 5, false),
            0.0);
  EXPECT_EQ(chosen, 0);

  Fail("MX_GEOM_range_vector_many", MX_ERROR_no_range);
  EXPECT_EQ(MaxDeviationFromGeom(line_, kUnit, floor_, 5, false, 0), kFailedDeviation);
}

TEST_F(Sampling, FinCurveAgainstTheFaceAcrossItsEdge) {
  const MX_EDGE_t edge = Edges(Block()).front();
  MakeTolerant(edge, 1e-4);
  const MX_FIN_t fin = Fins(edge).front();
  double deviation = -1.0;
  ASSERT_OK(FinCurveDeviationFromOtherSurfs(fin, 4, deviation));
  EXPECT_THAT(deviation, testing::AllOf(testing::Ge(0.0), testing::Lt(1e-4)));

  const MX_FACE_t bottom = FaceAt(Block(), {0.05, 0.05, 0});
  ASSERT_OK(MaxDeviationFromFaceSurf(NewLine(kOrigin, kZ), kUnit, bottom, 4, deviation));
  EXPECT_NEAR(deviation, 1.0, 1e-12);
}

TEST_F(Sampling, CurvesAreComparedWhereTheyOverlap) {
  const MX_CURVE_t beside = NewBCurve({{0.5, 0.01, 0}, {3, 0.01, 0}});
  // The line's start is about 0.5 from the nearest point of the other curve, so 0.01 comes out
  // only if the stretch before x = 0.5 is left out.
  EXPECT_NEAR(
      CurveDeviationFromGeomSets(line_, kUnit, {line_, beside}, {kUnit, kUnit}, 11, false, 0), 0.01,
      1e-12);
  EXPECT_TRUE(CurveEndsDeviationFromGeom(beside, line_, 0.01));
  EXPECT_FALSE(CurveEndsDeviationFromGeom(beside, line_, 0.009));
  double gap = 0.0;
  ASSERT_OK(CurveMidpoint(beside, gap));
  EXPECT_DOUBLE_EQ(gap, 2.5);

  // The digest must come out the same after success, refusal and a failed call, so no copy may be
  // left behind.
  const std::uint64_t before = Digest();
  EXPECT_TRUE(CurveCopyDeviationFromGeom(beside, kUnit, line_, {0, 4}, 0.02));
  // The curve reaches x = 3, beyond the interval's end at 2.
  EXPECT_FALSE(CurveCopyDeviationFromGeom(beside, kUnit, line_, {0, 2}, 0.02));
  Fail("MX_CURVE_output_vectors", MX_ERROR_parameter_out_of_range);
  EXPECT_FALSE(CurveCopyDeviationFromGeom(beside, kUnit, line_, {0, 4}, 0.02));
  EXPECT_EQ(Digest(), before);
}

TEST_F(Sampling, SurfaceGridsFindTheRaisedCorner) {
  // The height over the floor is 0.1 x (1 - y): 0.1 at the corner x = 1, y = 0, and 0.025 in the
  // middle, where the single point of a 1 by 1 grid falls.
  const MX_SURF_t twisted = NewBSurface({{kOrigin, kY}, {kX + 0.1 * kZ, kX + kY}});
  MX_UV_t worst{};
  EXPECT_NEAR(SurfGridDeviationFromGeomBox(twisted, floor_, 3, 5, nullptr, worst), 0.1, 1e-12);
  EXPECT_THAT(SurfPoint(twisted, worst), IsAt(kX + 0.1 * kZ));
  EXPECT_NEAR(SurfGridDeviationFromGeom(twisted, floor_, 1, 1, nullptr), 0.025, 1e-12);

  std::vector<MX_UV_t> beyond;
  EXPECT_NEAR(BSurfKnotGridDeviation(twisted, floor_, nullptr, 0.099, beyond), 0.1, 1e-12);
  EXPECT_THAT(beyond, testing::ElementsAre(FieldsAre(worst.u, worst.v)));

  // Without the corner, the worst point is one step away, which shows the grid's size.
  const MX_VECTOR_t corner = kX + 0.1 * kZ;
  // Four steps give 0.075 and 29 steps about 0.0966.
  for (const auto& [behaviour, steps] : {std::pair{330000, 4.0}, {0, 29.0}}) {
    EXPECT_NEAR(BSurfKnotGridDeviationFromGeom(twisted, floor_, behaviour, nullptr, &corner, 1e-3),
                0.1 * (1 - 1 / steps), 1e-12);
  }
}

}  // namespace
}  // namespace mendrix
