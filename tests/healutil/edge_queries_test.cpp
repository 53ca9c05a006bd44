// Lengths, points, angles and intervals of edges.
#include <numbers>

#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/queries/edge_points.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/inspect/edge_curve.h"
#include "kernel/codes.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using EdgeQueries = OperationTest;

constexpr double kPi = std::numbers::pi;
constexpr MX_VECTOR_t kOrigin{}, kUp{0, 0, 1};

TEST_F(EdgeQueries, PolylineLengthNeedsMoreThanHalfOfItsPoints) {
  const MX_CURVE_t circle = NewCircle(kOrigin, kUp, 1.0);
  double length = 0;
  // Seven points over a full turn lie 60 degrees apart, so the six chords of the unit circle are 1
  // long each and add up to 6.0 rather than 2 pi.
  ASSERT_TRUE(CurvePolylineLength(circle, {0, 2 * kPi}, length, 7));
  EXPECT_NEAR(length, 6.0, 1e-12);  // a hexagon
  // An interval that runs backwards is refused, while one with equal ends is accepted and
  // overwrites the length with exactly 0.
  EXPECT_FALSE(CurvePolylineLength(circle, {3, 1}, length, 7));
  EXPECT_TRUE(CurvePolylineLength(circle, {2, 2}, length, 7));
  EXPECT_EQ(length, 0.0);

  const MX_CURVE_t line = NewLine(kOrigin, kUp);
  // Ten points at parameters 0 to 9 lie 1 apart. With the first four evaluations failing, the
  // points 4 to 9 remain: six of ten, and a length of 5. A fifth failure leaves five of ten, which
  // is not more than half, so the call fails.
  Fail("MX_CURVE_eval", MX_ERROR_failed, {.times = 4});
  ASSERT_TRUE(CurvePolylineLength(line, {0, 9}, length, 10));
  EXPECT_NEAR(length, 5.0, 1e-12);
  Fail("MX_CURVE_eval", MX_ERROR_failed, {.times = 5});
  EXPECT_FALSE(CurvePolylineLength(line, {0, 9}, length, 10));
}

TEST_F(EdgeQueries, AnglesAndPointsDoNotDependOnHowAnEdgeIsCarried) {
  // A right-angled triangle with two equal sides, so the slope meets both the base and the side at
  // 45 degrees.
  const MX_BODY_t sheet = PolygonSheet({kOrigin, {0.1, 0, 0}, {0.1, 0.1, 0}});
  const MX_EDGE_t base = EdgeAt(sheet, {0.05, 0, 0}), slope = EdgeAt(sheet, {0.05, 0.05, 0});
  const MX_EDGE_t side = EdgeAt(sheet, {0.1, 0.05, 0});
  const auto expectShape = [&] {
    double angle = 0;
    EXPECT_EQ(EdgeAngleAtVertex(base, slope, angle), 0);
    EXPECT_NEAR(angle, kPi / 4, 1e-6);
    EXPECT_EQ(EdgeAngleAtVertex(slope, side, angle), 0);
    EXPECT_NEAR(angle, kPi / 4, 1e-6);
    const auto [start, end] = EndsOf(slope);
    MX_VECTOR_t point{};
    // The fraction counts from the start vertex of the edge: 0.25 weighs the start by 0.75 and the
    // end by 0.25.
    EXPECT_TRUE(EvalEdgeAtFraction(slope, 0.25, point));
    EXPECT_LT(Distance(point, 0.75 * Position(start) + 0.25 * Position(end)), 1e-7);
  };
  expectShape();
  // A tolerant edge has no curve of its own, its fins carry the curves. The same checks run again
  // to show that the answers do not change with that.
  MakeTolerant(slope, 1e-5);
  expectShape();
}

TEST_F(EdgeQueries, TellWhyEdgesShareNoVertex) {
  const MX_BODY_t sheet = RectangleSheet(0.1, 0.2);
  const MX_EDGE_t bottom = EdgeAt(sheet, {0.05, 0, 0}), ring = Edges(CylinderBody())[0];
  MX_VERTEX_t vertex = 0;
  EXPECT_EQ(AskCommonVertex(bottom, EdgeAt(sheet, {0, 0.1, 0}), vertex), 0);
  EXPECT_EQ(vertex, VertexAt(sheet, kOrigin));
  EXPECT_EQ(AskCommonVertex(bottom, EdgeAt(sheet, {0.05, 0.2, 0}), vertex), kNoCommonVertex);
  EXPECT_EQ(vertex, 0);
  // The vertex is set to a live tag first, so that the 0 expected afterwards must have been
  // written by the failing call.
  vertex = VertexAt(sheet, kOrigin);
  EXPECT_EQ(AskCommonVertex(bottom, ring, vertex), kEdgeIsClosed);
  EXPECT_EQ(vertex, 0);
  vertex = VertexAt(sheet, kOrigin);

  double distance = 0;
  // The ring has no end vertices, which gives -1. A vertex that is there but has lost its point
  // gives 1 instead, as the last check shows.
  EXPECT_EQ(EdgeEndVertexDistance(ring, distance), -1);
  EXPECT_EQ(EdgeEndVertexDistance(bottom, distance), 0);
  EXPECT_NEAR(distance, 0.1, 1e-12);
  RemoveGeometry(vertex);
  EXPECT_EQ(EdgeEndVertexDistance(bottom, distance), 1);
}

TEST_F(EdgeQueries, VertexParamsChooseTheArcThatHoldsTheEdge) {
  const MX_CURVE_t circle = NewCircle(kOrigin, kUp, 0.1);
  const MX_INTERVAL_t range = CurveInterval(circle);
  // The first value keeps the edge inside the circle's parameter range. The second starts 0.5
  // before the end of the range and ends 0.5 beyond it, so the upper parameter must pass the range
  // instead of wrapping back to its beginning.
  for (const double low : {range.low + 1.0, range.high - 0.5}) {
    // The point with the higher parameter is passed first, yet the interval must come back
    // increasing and 1 radian wide, not as the remaining 2 pi - 1 of the circle.
    const MX_BODY_t wire = Wire({CurvePoint(circle, low + 1.0), CurvePoint(circle, low)});
    MX_INTERVAL_t interval{};
    ASSERT_EQ(AskEdgeVertexParams(Edges(wire)[0], circle, interval), 0);
    EXPECT_NEAR(interval.low, low, 1e-9);
    EXPECT_NEAR(interval.high, low + 1.0, 1e-9);
  }
}

TEST_F(EdgeQueries, AnIntervalThatCannotBeFoundComesFromTheVertices) {
  const MX_EDGE_t edge = Edges(Block())[0];
  ASSERT_EQ(AskEdgeCurve(edge), CurveOf(edge));
  Fail("MX_EDGE_find_interval", MX_ERROR_failed, {.times = kAlways});
  MX_INTERVAL_t interval{};
  EXPECT_EQ(AskEdgeInterval(edge, CurveOf(edge), interval), 0);
  // The parameter of a straight line is a distance, so the width of the interval is the edge's
  // length of 0.1.
  EXPECT_NEAR(interval.high - interval.low, 0.1, 1e-12);
  ClearFailures();
}

}  // namespace
}  // namespace mendrix
