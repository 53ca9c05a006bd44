// The checks of one edge, and giving an edge a new curve.
#include <gmock/gmock.h>

#include <vormel/attach.h>
#include <vormel/copy.h>
#include <vormel/precision.h>

#include "kernel/edge/attach.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/curves.h"
#include "support/builders.h"
#include "support/library/fault_count.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix::ToMXApi {
namespace {

using namespace support;

using EdgeChecks = OperationTest;

TEST_F(EdgeChecks, TheGapBetweenVerticesExcludesTheirPrecisions) {
  const MX_BODY_t wire = Wire({{0, 0, 0}, {1, 0, 0}});
  // Each vertex is a sphere of radius 0.1, so of the distance 1 only 0.8 is free: enough for a
  // minimum of 0.7 but not for 0.9.
  for (const MX_VERTEX_t vertex : Vertices(wire)) ASSERT_OK(MX_VERTEX_set_precision(vertex, 0.1));
  EXPECT_OK(Edge::CheckVertexSeparation(Edges(wire)[0], 0.7));
  EXPECT_EQ(Edge::CheckVertexSeparation(Edges(wire)[0], 0.9), MX_FAULT_vertices_touch);
}

TEST_F(EdgeChecks, FindsTheFaceWhoseLoopCrossesItself) {
  // The side from (2, 0) to (0.5, 1) crosses the one from (1.5, 1) to (0, 0) at x = 1, y = 2/3.
  // The edge asked about is not itself one of the crossing sides.
  const MX_BODY_t bowTie = PolygonSheet({{0, 0, 0}, {2, 0, 0}, {0.5, 1, 0}, {1.5, 1, 0}});
  bool found = false;
  ASSERT_OK(Edge::HasFaceWithFault13804(Edges(bowTie)[0], found));
  EXPECT_TRUE(found);
  ASSERT_OK(Edge::HasFaceWithFault13804(Edges(Block())[0], found));
  EXPECT_FALSE(found);
}

TEST_F(EdgeChecks, AnEdgeStaysSoundOnACopyOfItsCurveWhetherTurnedOrNot) {
  for (const bool keepDirection : {true, false}) {
    SCOPED_TRACE(keepDirection);
    const MX_BODY_t block = Block();
    const MX_EDGE_t edge = Edges(block)[0];
    // Noted before the edge is touched, because reattaching may swap the ends.
    const auto [start, end] = EndsOf(edge);
    MX_CURVE_t curve = 0;
    MX_CURVE_t copy = 0;
    ASSERT_OK(Edge::AskCurve(edge, curve));
    // Copied while the edge still has its curve; detaching comes after, so that the edge is bare
    // when the copy is attached.
    ASSERT_OK(MX_ENTITY_copy(curve, &copy));
    ASSERT_OK(MX_TOPOL_detach_geom(edge));

    ASSERT_OK(Edge::ReverseAndReattach(edge, copy, keepDirection));
    // Without keeping the direction, the old end becomes the start. The body must be free of
    // faults either way, so the neighbouring faces have to agree with the turned edge.
    EXPECT_EQ(EndsOf(edge)[0], keepDirection ? start : end);
    EXPECT_EQ(FaultCount(block), 0);
  }
}

}  // namespace
}  // namespace mendrix::ToMXApi
