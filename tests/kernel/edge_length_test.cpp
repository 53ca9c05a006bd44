// Lengths that are measured along a polyline through the curve.
#include <gmock/gmock.h>

#include "kernel/edge/deviation.h"
#include "kernel/edge/interval.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix::ToMXApi {
namespace {

using namespace support;
using namespace ::testing;

using EdgeLength = OperationTest;

const double kTurn = 2 * std::acos(-1.0);

TEST_F(EdgeLength, FallsBackOnAPolylineWhenTheKernelCannotMeasure) {
  const MX_EDGE_t ring = Edges(CylinderBody(1, 1))[0];
  Fail("MX_CURVE_find_length", MX_ERROR_parameter_out_of_range, {.times = kAlways});
  double length = 0;
  EXPECT_OK(Edge::FindLength(ring, length));
  EXPECT_NEAR(length, 48 * std::sin(kTurn / 48), 1e-9);
  UseBehaviour(Release(29, 0, 0));
  EXPECT_EQ(Edge::FindLength(ring, length), MX_ERROR_parameter_out_of_range);
}

TEST_F(EdgeLength, MeasuresBetweenPointsTheShortWayAcrossTheSeam) {
  const MX_EDGE_t ring = Edges(CylinderBody(1, 1))[0];
  const Polygon points{PositionAlong(ring, 0.05), PositionAlong(ring, 0.95)};
  double length = 0;
  EXPECT_TRUE(Edge::CurveLengthThroughPoints(ring, {0, kTurn}, points, length));
  EXPECT_NEAR(length, 0.1 * kTurn, 1e-3);

  // An interval that forces the long way round makes the length disproportionate to the chord.
  EXPECT_TRUE(Edge::CurveLengthThroughPoints(ring, {0.01, kTurn - 0.01}, points, length));
  EXPECT_EQ(length, 0.0);
}

}  // namespace
}  // namespace mendrix::ToMXApi
