// Intervals, tangents, attached curves and new vertices of edges.
#include <gmock/gmock.h>

#include <vormel/attach.h>
#include <vormel/euler.h>

#include "kernel/edge/attach.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/imprint.h"
#include "kernel/edge/interval.h"
#include "kernel/throwing/topology.h"
#include "kernel/values/vector.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix::ToMXApi {
namespace {

using namespace support;
using namespace ::testing;

using EdgeGeometry = OperationTest;

const double kPi = std::acos(-1.0);

MX_EDGE_t UnitEdge() { return Edges(Wire({{0, 0, 0}, {1, 0, 0}}))[0]; }

TEST_F(EdgeGeometry, FindsAnIntervalAcrossTheSeamInEitherSense) {
  BodyTables tables;
  const int below = tables.AddVertex({0, -1, 0});
  const int above = tables.AddVertex({0, 1, 0});
  // The arc runs from (0, -1) through (1, 0) to (0, 1). It passes the point where the circle's
  // parameter wraps, so the upper bound of its interval lies beyond 2 pi.
  tables.AddEdge(below, above, NewCircle({0, 0, 0}, {0, 0, 1}, 1));
  const MX_EDGE_t arc = Edges(tables.Build(MX_BODY_type_wire))[0];

  // The interval stays ascending when the edge is reversed, while the start moves from y = -1 to y
  // = 1. The tangent points along +x in both passes, since the top of the circle is left in the
  // opposite sense.
  for (const double startY : {-1.0, 1.0}) {
    MX_INTERVAL_t interval{};
    EXPECT_OK(Edge::FindIntervalSafe(arc, interval));
    EXPECT_NEAR(interval.low, 1.5 * kPi, 1e-9);
    EXPECT_NEAR(interval.high, 2.5 * kPi, 1e-9);

    MX_VECTOR_t position{}, tangent{};
    EXPECT_OK(Edge::EvalEndTangent(arc, false, position, tangent, true));
    EXPECT_NEAR(position.y, startY, 1e-9);
    EXPECT_NEAR(tangent.x, 1.0, 1e-9);
    ASSERT_OK(MX_EDGE_reverse(arc));
  }

  // Without a curve there is nothing to take an interval from; both forms must report that as an
  // error.
  RemoveGeometry(arc);
  MX_INTERVAL_t interval{};
  EXPECT_EQ(Edge::FindInterval(arc, interval), MX_ERROR_missing_geometry);
  EXPECT_EQ(Edge::FindIntervalSafe(arc, interval), MX_ERROR_missing_geometry);
}

TEST_F(EdgeGeometry, MeasuresTheGapBetweenTheVertexSpheres) {
  const MX_EDGE_t edge = UnitEdge();
  for (const MX_VERTEX_t vertex : Vertices(edge))
    ASSERT_OK(MX_STANDIN_force_precision(vertex, 0.1));
  // Spheres of radius 0.1 around vertices 1 apart leave a gap of 0.8.
  EXPECT_OK(Edge::CheckVertexSeparation(edge, 0.7));
  EXPECT_EQ(Edge::CheckVertexSeparation(edge, 0.9), MX_FAULT_vertices_touch);

  // The ends of a closed edge meet, so a gap between them means nothing. Current behaviour accepts
  // that, while release 16.1 reports the vertices as touching.
  const MX_EDGE_t closed = Edges(CylinderBody())[0];
  ASSERT_OK(Edge::SplitAtParam(closed, 1.0));
  EXPECT_OK(Edge::CheckVertexSeparation(closed, 0.0));
  UseBehaviour(Release(16, 1, 0));
  EXPECT_EQ(Edge::CheckVertexSeparation(closed, 0.0), MX_FAULT_vertices_touch);
}

TEST_F(EdgeGeometry, ImprintsAtEitherEndAndKeepsTheDirection) {
  for (const bool keepStart : {true, false}) {
    const MX_EDGE_t edge = UnitEdge();
    const auto [start, end] = EndsOf(edge);
    int vertex = 0, newEdge = 0;
    // keepStart chooses which part the old tag stays on: the piece before the new vertex or the
    // one after it. Both pieces must still run the way the whole edge did.
    ASSERT_OK(Edge::ImprintPointReversed(edge, {0.25, 0, 0}, keepStart, vertex, newEdge));
    EXPECT_THAT(EndsOf(keepStart ? edge : newEdge), ElementsAre(start, vertex));
    EXPECT_THAT(EndsOf(keepStart ? newEdge : edge), ElementsAre(vertex, end));

    // Counted before an imprint that has to fail, as (0.2, 1, 0) is off the edge. The point made
    // for the attempt must be gone afterwards, and any reversal of the edge undone.
    const int points = EntityCount(MX_CLASS_point);
    const auto ends = EndsOf(edge);
    EXPECT_EQ(Edge::ImprintPointReversed(edge, {0.2, 1, 0}, keepStart, vertex, newEdge),
              MX_ERROR_not_on_curve);
    EXPECT_EQ(EntityCount(MX_CLASS_point), points);
    EXPECT_EQ(EndsOf(edge), ends);
  }
}

TEST_F(EdgeGeometry, FailedImprintOrSenseIsThrownOnlyUnderEarlierReleases) {
  const MX_EDGE_t edge = UnitEdge();
  const MX_POINT_t offTheEdge = NewPoint({0.2, 1, 0});
  // The change lies between 32.0.6 and 32.0.7: from the later one on, a failed imprint gives a
  // pair of zeros where the earlier one throws.
  for (const auto& [version, throws] : {std::pair{kCurrentBehaviour, false},
                                        {Release(32, 0, 7), false},
                                        {Release(32, 0, 6), true}}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    if (throws) {
      EXPECT_THROW(MXCall::EdgeImprintPoint(edge, offTheEdge), mnd_unexpected);
    } else {
      EXPECT_EQ(MXCall::EdgeImprintPoint(edge, offTheEdge), std::pair(0, 0));
    }
  }
  for (const auto& [version, throws] :
       {std::pair{Release(31, 1, 3), false}, {Release(31, 1, 2), true}}) {
    UseBehaviour(version);
    // Armed anew in each pass, since one injected failure serves a single call.
    Fail("MX_EDGE_ask_oriented_curve", MX_ERROR_failed);
    if (throws) {
      EXPECT_THROW(MXCall::EdgeAskOrientedCurve(edge), mnd_unexpected);
    } else {
      // When the query fails and nothing is thrown, the answer is true, so a caller cannot tell it
      // from an edge that really agrees with its curve.
      EXPECT_TRUE(MXCall::EdgeAskOrientedCurve(edge));
    }
  }
}

// Where no operation runs there is no release to tolerate the failures.
using OutsideAnOperation = KernelTest;

TEST_F(OutsideAnOperation, FailedImprintOrSenseIsThrown) {
  const MX_EDGE_t edge = UnitEdge();
  EXPECT_THROW(MXCall::EdgeImprintPoint(edge, NewPoint({0.2, 1, 0})), mnd_unexpected);
  Fail("MX_EDGE_ask_oriented_curve", MX_ERROR_failed);
  EXPECT_THROW(MXCall::EdgeAskOrientedCurve(edge), mnd_unexpected);
}

TEST_F(EdgeGeometry, SplitsAtTheNearestPointByWhicheverMeansWorks) {
  const auto split = [](MX_VECTOR_t position) {
    int vertex = 0, newEdge = 0;
    // A new sheet for each call keeps the splits apart from one another. The edge lies along y =
    // 0, so the vertex is expected at the given x with y = 0, not at the given position itself.
    const int code = Edge::SplitAt(Edges(RectangleSheet(1, 1))[0], position, 1e-3, vertex, newEdge);
    if (code == 0) {
      EXPECT_LT(Distance(Position(vertex), {position.x, 0, 0}), 1e-9);
    }
    return code;
  };
  // The offset of 1e-4 is within the tolerance of 1e-3 and the next one, 1e-2, is outside it.
  EXPECT_OK(split({0.3, 1e-4, 0}));
  EXPECT_EQ(split({0.3, 1e-2, 0}), MX_ERROR_no_range);

  // A single refusal of the point is overcome without falling back on a split by parameter, as the
  // call count shows.
  Fail("MX_EDGE_imprint_point", MX_ERROR_not_on_curve);
  EXPECT_OK(split({0.3, 1e-4, 0}));
  EXPECT_EQ(CallCount("MX_EDGE_split_at_param"), 0);

  // Now the imprint never works, so the split needs another means. Under release 30 that way out
  // is not taken and the imprint's own error comes back. The failure stays in force for both
  // calls.
  Fail("MX_EDGE_imprint_point", MX_ERROR_failed, {.times = kAlways});
  EXPECT_OK(split({0.3, 1e-4, 0}));
  UseBehaviour(Release(30, 0, 0));
  EXPECT_EQ(split({0.3, 1e-4, 0}), MX_ERROR_failed);
}

TEST_F(EdgeGeometry, FallsBackOnTheOlderAttachCallOnlyWithoutChecks) {
  const MX_EDGE_t edge = UnitEdge();
  RemoveGeometry(edge);
  const MX_CURVE_t line = NewLine({0, 0, 0}, {1, 0, 0});
  // The newer call fails each time. With vertex checks asked for, the error has to be returned,
  // because the older call would attach the curve without them; with no checks the older call may
  // step in.
  Fail("MX_EDGE_attach_curves_2", MX_ERROR_failed, {.times = kAlways});
  EXPECT_EQ(Edge::AttachCurves(edge, line, {.vertices = true}), MX_ERROR_failed);
  EXPECT_OK(Edge::AttachCurves(edge, line));
  EXPECT_EQ(CurveOf(edge), line);
}

TEST_F(EdgeGeometry, AttachesANominalCurveAndPutsTheBodysStateBack) {
  const MX_BODY_t sheet = RectangleSheet(1, 1);
  const MX_EDGE_t edge = Edges(sheet)[0];
  const MX_CURVE_t own = CurveOf(edge);
  // The edge is still exact here, so its curve is no nominal one and must survive although the
  // call succeeds.
  EXPECT_OK(Edge::DetachNominalCurve(edge, true));
  EXPECT_TRUE(Exists(own));

  // Nominal curves belong to tolerant edges, whose real shape is held by the curves of their fins.
  MakeTolerant(edge, 1e-6);
  const MX_CURVE_t line = NewLine({0, 0, 0}, {1, 0, 0});
  // With the last argument false the curve is refused. With true it is attached, and the body's
  // nominal state must be off again afterwards.
  EXPECT_NE(Edge::AttachCurveNominal(edge, line, false), 0);
  ASSERT_OK(Edge::AttachCurveNominal(edge, line, true));
  EXPECT_EQ(Get(MX_BODY_ask_curve_nmnl_state, sheet), MX_NOMINAL_state_off);

  std::vector<int> curves;
  std::vector<MX_INTERVAL_t> intervals;
  EXPECT_OK(Edge::AskCurvesAndIntervals(edge, curves, &intervals, true));
  // The nominal curve comes first, then that of the edge's fin, with one interval for each.
  EXPECT_THAT(curves, ElementsAre(line, CurveOf(Fins(edge)[0])));
  EXPECT_THAT(intervals, SizeIs(2));

  // This time the curve is a nominal one, so detaching also deletes it, unlike the exact edge's
  // curve above.
  EXPECT_OK(Edge::DetachNominalCurve(edge, true));
  EXPECT_FALSE(Exists(line));
}

}  // namespace
}  // namespace mendrix::ToMXApi
