// What the edge healer records of each edge, and the passes over a body's edges.
#include "core/asolver/edges/edge_record.h"

#include <gtest/gtest.h>

#include <vormel/attrib.h>

#include "core/kw/body.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

using namespace support;

// Moves one edge's curve on a unit block, runs the passes over the body's edges and reads back
// what they recorded. The findings live in a kernel attribute on the edge, so a record object
// built later on the same tag sees what an earlier pass or face check wrote. AttribCount asks the
// kernel for that attribute directly, while MarkOf goes through the record. A failed lookup of the
// attribute class counts as no attribute.
class EdgeRecords : public KernelTest {
 protected:
  static int AttribCount(MX_EDGE_t edge) {
    MX_ATTDEF_t attdef = MX_ENTITY_null;
    if (MX_ATTDEF_find("VHL_ASOLVER_EDGE_ATTRIB", &attdef) != 0 || !attdef) return 0;
    return static_cast<int>(Ask(MX_ENTITY_ask_attribs, edge, attdef).size());
  }
  static int MarkOf(MX_EDGE_t edge) {
    int mark = 0;
    ASolverEdgeRecord(edge).AskMarked(mark);
    return mark;
  }

  const MX_BODY_t block = Block(1, 1, 1);
  // Declared after block because members are initialised in declaration order and this one wraps
  // its tag.
  KW_Body body{block, 0};
  const MX_EDGE_t top = EdgeAt(block, {0.5, 0, 1});
};

TEST_F(EdgeRecords, FlagTheEdgesThatLeaveTheirFaces) {
  // The edge runs along y = 0, z = 1, so the lift takes its curve 5e-7 off the top plane and
  // leaves it on the front plane.
  ShiftCurve(top, {0, 0, 5e-7});
  BadEdgeCounts counts;
  ASSERT_OK(FlagBadEdges(body, counts));
  EXPECT_GE(counts.bad, 1);
  EXPECT_EQ(counts.ownPrecision, 0);
  for (const MX_EDGE_t edge : Edges(block)) {
    // Sound edges get a record as well, and one only.
    EXPECT_EQ(AttribCount(edge), 1);
    EXPECT_EQ(MarkOf(edge), kEdgeMarkCreated);
  }
  ASolverEdgeRecord record(top);
  EXPECT_TRUE(record.IsBad());
  EXPECT_EQ(record.AskRepairKind(), 1);
  EXPECT_TRUE(record.IsChecked());
  // A sound edge away from it is not bad.
  EXPECT_FALSE(ASolverEdgeRecord(EdgeAt(block, {0.5, 1, 0})).IsBad());
}

TEST_F(EdgeRecords, MeasureNoEdgeThatHasAPrecisionOfItsOwn) {
  ASSERT_OK(MX_STANDIN_force_precision(top, 1e-5));
  // The same lift as in the test above, but now twenty times smaller than the edge's precision of
  // 1e-5: the edge is counted under ownPrecision and is not bad.
  ShiftCurve(top, {0, 0, 5e-7});
  BadEdgeCounts counts;
  ASSERT_OK(FlagBadEdges(body, counts));
  EXPECT_EQ(counts.ownPrecision, 1);
  ASolverEdgeRecord record(top);
  EXPECT_FALSE(record.IsBad());
  EXPECT_TRUE(EdgeHasOwnPrecision(top));
  const MX_EDGE_t other = EdgeAt(block, {0.5, 1, 0});
  EXPECT_FALSE(EdgeHasOwnPrecision(other));
}

TEST_F(EdgeRecords, CountNoEdgeBesideAFaceThatIsNotAnalytic) {
  const MX_FACE_t side = FaceAt(block, {0.5, 0, 0.5});
  GiveSplineSurface(side);
  ShiftCurve(top, {0, 0, 5e-7});
  EXPECT_TRUE(IsEdgeBetweenAnalyticAndOther(top));
  // This edge lies between the top and the back, which are both still planes.
  EXPECT_FALSE(IsEdgeBetweenAnalyticAndOther(EdgeAt(block, {0.5, 1, 1})));
  BadEdgeCounts counts;
  ASSERT_OK(FlagBadEdges(body, counts));
  ASolverEdgeRecord record(top);
  EXPECT_TRUE(record.IsBad());
  // The edge is still bad, but its repair kind is 0 where the same damage between two planes gives
  // 1.
  EXPECT_EQ(record.AskRepairKind(), 0);
  for (const MX_EDGE_t edge : Edges(side)) EXPECT_EQ(ASolverEdgeRecord(edge).AskRepairKind(), 0);
}

TEST_F(EdgeRecords, TakeTheBlameThatTheCheckOfANeighbouringFaceLays) {
  ShiftCurve(top, {0, 0, 5e-7});
  ClearFaceCheckCache();
  // Measuring an edge of the top face checks that face, which blames the moved edge.
  ASolverEdgeRecord neighbour(EdgeAt(block, {1, 0.5, 1}));
  neighbour.Evaluate(0.001);
  ASolverEdgeRecord blamed(top);
  ASSERT_OK(blamed.Load());
  // The blame stands in the record although the edge itself has not been measured, so a bad kind
  // goes together with IsChecked being false.
  EXPECT_GT(blamed.BadKind(), 0);
  EXPECT_FALSE(blamed.IsChecked());
  EXPECT_TRUE(blamed.IsBad());
  EXPECT_EQ(blamed.RepairKind(), 1);
  ClearFaceCheckCache();
}

TEST_F(EdgeRecords, ListTheHealedEdgesAndLeaveNoAttribute) {
  MarkedEdges marked;
  ASSERT_OK(CountMarkedEdges(body, marked));
  EXPECT_EQ(marked.count, 0);
  // Counting leaves a record with the created mark on each edge, and that mark does not add to the
  // count.
  for (const MX_EDGE_t edge : Edges(block)) EXPECT_EQ(MarkOf(edge), kEdgeMarkCreated);
  MarkEdgeHealed(top);
  ASSERT_OK(CountMarkedEdges(body, marked));
  EXPECT_EQ(marked.count, 1);
  EXPECT_EQ(marked.edges, std::vector<MX_EDGE_t>{top});
  ASSERT_OK(DeleteASolverEdgeAttribs(body));
  for (const MX_EDGE_t edge : Edges(block)) EXPECT_EQ(AttribCount(edge), 0);
}

TEST_F(EdgeRecords, ReportTheFirstDeletionThatFailsAfterTryingEveryEdge) {
  MarkedEdges marked;
  ASSERT_OK(CountMarkedEdges(body, marked));
  // Makes one deletion fail. The pass still goes on to the other edges, so one of the block's
  // twelve attributes is left and the error is returned.
  Fail("MX_ENTITY_delete_attribs", MX_ERROR_failed);
  EXPECT_EQ(DeleteASolverEdgeAttribs(body), MX_ERROR_failed);
  ClearFailures();
  int left = 0;
  for (const MX_EDGE_t edge : Edges(block)) left += AttribCount(edge);
  EXPECT_EQ(left, 1);
}

}  // namespace
}  // namespace mendrix
