/*
 * Checks curve fits and face samples by their distance from the shapes they came from, not by
 * exact coordinates. The curve tests make a fit, then measure it against evenly spaced samples or
 * known points, with one shared tolerance. The face tests check that points stay within the face,
 * come close to chosen probes and keep to a limit on their number.
 */
#include <algorithm>
#include <numbers>

#include "core/fit/curve_approximation.h"
#include "core/fit/sampling/curve_points.h"
#include "core/fit/sampling/face_points.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/range_many.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"
#include "support/library/samples.h"

namespace mendrix {
namespace {

using namespace support;

constexpr double kTolerance = 1e-5;
constexpr int kOldBehaviour = Release(28, 0, 0);

// The distance is one-sided, from the points to the geometry. Gap(circle, Along(fit)) shows that
// the fit stays on the circle, while Gap(fit, Along(circle)) shows that it reaches the circle's
// samples all the way round.
double Gap(MX_GEOM_t geom, const Points& points) {
  double largest = kModelSize;
  EXPECT_EQ(ToMXApi::Geom::RangeVectorMany(geom, points, largest), 0);
  return largest;
}

Points Along(MX_CURVE_t curve) {
  MX_INTERVAL_t interval{};
  Points points;
  EXPECT_EQ(ToMXApi::Curve::AskInterval(curve, interval), 0);
  EXPECT_TRUE(SampleCurveEvenly(curve, interval, 16, points));
  return points;
}

using Approximation = OperationTest;

TEST_F(Approximation, ArcsKeepTheirShapeAndSense) {
  const MX_CURVE_t circle = NewCircle(kOrigin, kZ, 0.1);
  MX_CURVE_t fit = 0;
  for (const MX_INTERVAL_t arc : {MX_INTERVAL_t{0.2, 2}, {3.3, 5}}) {
    Points ends;
    ASSERT_TRUE(SampleCurveEvenly(circle, arc, 1, ends));
    ASSERT_TRUE(ApproximateCurveByBCurve(circle, arc, kTolerance, fit, kCurrentBehaviour));
    EXPECT_LT(Gap(circle, Along(fit)), kTolerance);
    // A reversed fit would lie on the circle just as well, so the start is compared too.
    EXPECT_LT(mendrix::Distance(Along(fit).front(), ends.front()), kTolerance);
  }
  Points widened;
  // The older behaviour has to reach past the arc: samples from 0.95 to 2.05 must lie on a fit
  // asked for over 1 to 2.
  ASSERT_TRUE(SampleCurveEvenly(circle, {0.95, 2.05}, 4, widened));
  ASSERT_TRUE(ApproximateCurveByBCurve(circle, {1, 2}, kTolerance, fit, kOldBehaviour));
  EXPECT_LT(Gap(fit, widened), kTolerance);

  ASSERT_TRUE(ApproximateCurveByBCurveOverInterval(circle, kTolerance, fit, kCurrentBehaviour));
  EXPECT_LT(Gap(fit, Along(circle)), kTolerance);
  EXPECT_FALSE(ApproximateCurveByBCurve(circle, {1, 1 + 1e-9}, kTolerance, fit, kCurrentBehaviour));
  // The refusal must also clear the curve left in fit by the call before.
  EXPECT_EQ(fit, 0);
}

TEST_F(Approximation, SPCurvesFollowProjectionsAndReachTargets) {
  const MX_SURF_t floor = NewPlane(kOrigin, kZ);
  // Lies one unit above the floor. Halfway along, x is (0.3 + 0.6 + 0.3) / 8 = 0.15 and y is (0.06
  // + 0.06) / 8 = 0.015, the middle point checked below.
  const CubicBezier raised{{{0, 0, 1}, {0.1, 0.02, 1}, {0.2, 0.02, 1}, {0.3, 0, 1}}};
  MX_CURVE_t fit = 0;
  ASSERT_TRUE(FitSPCurveToSamples(floor, raised, kTolerance, kCurrentBehaviour, fit, 20));
  EXPECT_LT(Gap(fit, {kOrigin, {0.15, 0.015, 0}, {0.3, 0, 0}}), kTolerance);
  EXPECT_FALSE(FitSPCurveToBridgedPoints(floor, raised, nullptr, nullptr, kTolerance,
                                         kCurrentBehaviour, fit, 30));

  const MX_CURVE_t line = NewLine(kOrigin, kX);
  const MX_INTERVAL_t stretch{0, 0.1};
  const auto extend = [&](const MX_VECTOR_t* start, const MX_VECTOR_t* end) {
    return SampleSPCurveForFit(line, floor, kTolerance, kCurrentBehaviour, &stretch, start, end,
                               fit);
  };
  // Each target lies 0.03 beyond its end of the stretch and 0.002 to the side, so the fit must
  // leave the line to reach it.
  const MX_VECTOR_t before{-0.03, 0.002, 0}, after{0.13, -0.002, 0};
  ASSERT_TRUE(extend(&before, &after));
  EXPECT_LT(Gap(fit, {before, {0.05, 0, 0}, after}), kTolerance);
  ASSERT_TRUE(extend(nullptr, &after));
  EXPECT_LT(Gap(fit, {kOrigin, {0.05, 0, 0}, after}), kTolerance);
  EXPECT_FALSE(extend(nullptr, nullptr));
  EXPECT_FALSE(extend(&after, nullptr));
}

using FacePoints = OperationTest;

TEST_F(FacePoints, EverySamplerCoversATriangleAndStaysInside) {
  const MX_FACE_t face = Faces(PolygonSheet({{0, 0, 0}, {0.1, 0, 0}, {0, 0.1, 0}})).front();
  std::vector<Points> clouds(4);
  ASSERT_TRUE(SampleFaceForFit(face, {1e-5, 0.05}, clouds[0], 10000, kCurrentBehaviour));
  ASSERT_TRUE(SampleFaceBoundaryForFit(face, {1e-5, 0.05}, clouds[1], kOldBehaviour));
  ASSERT_TRUE(SampleFaceBoundaryForFit(face, {1e-5, 0.05}, clouds[2], Release(27, 0, 0)));
  ASSERT_TRUE(SampleFaceInterior(face, clouds[3], 17, false));
  for (const Points& cloud : clouds) {
    for (const MX_VECTOR_t& point : cloud) {
      ASSERT_GT(std::min({point.x, point.y, 0.1 - point.x - point.y}), -1e-8);
    }
    // Every probe is more than 0.005 from the edges, the closest about 0.007 away, so points on
    // the boundary alone would not pass, even for the boundary samplers.
    for (const MX_VECTOR_t probe : {MX_VECTOR_t{0.01, 0.01, 0}, {0.07, 0.02, 0}, {0.02, 0.06, 0}}) {
      EXPECT_TRUE(std::ranges::any_of(cloud, [&](const MX_VECTOR_t& point) {
        return mendrix::Distance(point, probe) < 0.005;
      }));
    }
  }
}

TEST_F(FacePoints, BendsAddPointsUpToTheBudgetAndBandsAreRefused) {
  const MX_FACE_t face = Faces(SplineSheet()).front();
  Points loose, tight;
  ASSERT_TRUE(SampleFaceForFit(face, {1e-3, 0.2}, loose, 100000, kCurrentBehaviour));
  // Only the first number of the pair changes, from 1e-3 to 1e-6, so it alone must bring the extra
  // points.
  ASSERT_TRUE(SampleFaceForFit(face, {1e-6, 0.2}, tight, 100000, kCurrentBehaviour));
  EXPECT_GT(tight.size(), loose.size());
  ASSERT_TRUE(SampleFaceForFit(face, {1e-6, 0.02}, tight, 500, kCurrentBehaviour));
  EXPECT_EQ(tight.size(), 500U);
  EXPECT_FALSE(
      SampleFaceForFit(Faces(CylinderBody()).front(), {1e-5, 0.1}, tight, 500, kCurrentBehaviour));
}

}  // namespace
}  // namespace mendrix
