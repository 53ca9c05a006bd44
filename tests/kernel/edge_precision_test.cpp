// Setting, lowering and resetting the precision of edges, and repairing them.
#include <gmock/gmock.h>

#include "api/error_record.h"
#include "kernel/edge/knit.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/repair.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/library/fault_count.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix::ToMXApi {
namespace {

using namespace support;
using namespace ::testing;

// Members are initialised in the order of their declaration, so `block` has to stay above `edge`,
// which is read from it.
class EdgePrecision : public OperationTest {
 protected:
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = Edges(block)[0];
};

// Optimising brings the precision down from 1e-4 to what the geometry needs, and resetting then
// makes the edge exact.
TEST_F(EdgePrecision, GoesTolerantAndBackToExact) {
  ASSERT_OK(Edge::SetPrecision(edge, 1e-4));
  bool reduced = false;
  EXPECT_OK(Edge::OptimisePrecision(edge, &reduced));
  EXPECT_TRUE(reduced);
  EXPECT_LT(Precision(edge), 1e-6);

  EXPECT_OK(Edge::ResetPrecisionGuarded(edge, true));
  bool tolerant = true;
  EXPECT_OK(Edge::IsTolerant(edge, tolerant));
  EXPECT_FALSE(tolerant);
  EXPECT_EQ(FaultCount(block), 0);
  // The edge is exact by now. Asked again with `false`, the reset answers -1 instead of success.
  EXPECT_EQ(Edge::ResetPrecisionGuarded(edge, false), -1);
}

// Both get the tag of a body. The first passes the kernel's complaint on, the second lets it go as
// a success, so callers cannot swap one for the other.
TEST_F(EdgePrecision, OptimisersDifferOnWhatIsNoEdge) {
  EXPECT_EQ(Edge::OptimisePrecision(block), MX_ERROR_wrong_class);
  EXPECT_OK(Edge::OptimisePrecisionByVersion(block, 1e-5, true));
}

TEST_F(EdgePrecision, AForcedTargetFailsWhenTheGapIsWider) {
  // The first three corners cut a notch into the unit square, 1e-5 wide at its mouth and closed at
  // {0.5, 0.5, 0}. Its two sides are the first two edges of the sheet.
  const Tags sides = Edges(PolygonSheet({{0.5, 0, 0},
                                         {0.5, 0.5, 0},
                                         {0.5 + 1e-5, 0, 0},
                                         {1, 0, 0},
                                         {1, 1, 0},
                                         {0, 1, 0},
                                         {0, 0, 0}}));
  // The sides must be tolerant by more than the 1e-5 of the mouth before they can be glued.
  for (const MX_EDGE_t side : {sides[0], sides[1]}) MakeTolerant(side, 1e-3);
  ASSERT_OK(Edge::GlueLaminarEdges(sides[0], sides[1], {}));
  // The glued edge has to span 1e-5. A forced target of 1e-7 lies below that and fails with -1,
  // while 1e-4 leaves room enough.
  EXPECT_EQ(Edge::OptimisePrecisionTo(sides[0], 1e-7, true), -1);
  EXPECT_OK(Edge::OptimisePrecisionTo(sides[0], 1e-4, true));
}

// The value tried after k refusals is 1e-6 + 0.05 * 99e-6 * (21^(k/2) - 1). For k = 0 that is
// 1e-6, for k = 1 about 1.87e-5, and for k = 2 the bracket is 20 and the value reaches the upper
// limit of 1e-4.
TEST_F(EdgePrecision, RetriesWithGeometricallyRisingValues) {
  for (const auto& [refusals, expected] :
       {std::pair{0, 1e-6}, {1, 1e-6 + 0.05 * 99e-6 * (std::sqrt(21.0) - 1)}, {2, 1e-4}}) {
    if (refusals > 0) Fail("MX_EDGE_set_precision_2", MX_ERROR_bad_tolerance, {.times = refusals});
    EXPECT_OK(Edge::SetPrecisionChecked(edge, 1e-6, 1e-4, nullptr, nullptr, false, 2));
    EXPECT_NEAR(Precision(edge), expected, 1e-15);
  }
  // With both limits at 1e-6 there is no higher value to turn to, so the refusal is handed to the
  // caller.
  Fail("MX_EDGE_set_precision_2", MX_ERROR_bad_tolerance);
  EXPECT_EQ(Edge::SetPrecisionChecked(edge, 1e-6, 1e-6, nullptr, nullptr, false, 2),
            MX_ERROR_bad_tolerance);
}

// The neighbour is 1e-5 long and would be swallowed by a precision of 1e-4. The kernel names such
// edges in a group of its own, which must be gone once they have been read.
TEST_F(EdgePrecision, NamesTheShortEdgesThatAreInTheWay) {
  const MX_EDGE_t shortEdge = AddShortEdge(edge, 1e-5);
  std::set<int> shortEdges;
  EXPECT_EQ(Edge::SetPrecisionOrCollect(edge, 1e-4, shortEdges), MX_ERROR_short_edges_in_the_way);
  EXPECT_THAT(shortEdges, ElementsAre(shortEdge));
  EXPECT_EQ(EntityCount(MX_CLASS_group), 0);
}

// The kernel's group of the short edges is taken from the error of the refused call, which a
// failing query in between would have replaced.
TEST_F(EdgePrecision, TakesTheGroupOfShortEdgesWhateverFailsAfterTheRefusal) {
  const MX_EDGE_t shortEdge = AddShortEdge(edge, 1e-5);
  // Failures while the error report is handled must not cost the caller the edge. When the group
  // itself cannot be read the set stays empty, but the error code is the same and the group is
  // still deleted.
  for (const auto& [function, namesEdge] : {std::pair{"MX_REPORT_find", true},
                                            {"MX_REPORT_ask", true},
                                            {"MX_REPORT_clear", true},
                                            {"MX_GROUP_ask_entities", false}}) {
    SCOPED_TRACE(function);
    Fail(function, MX_ERROR_failed);
    std::set<int> shortEdges;
    EXPECT_EQ(Edge::SetPrecisionOrCollect(edge, 1e-4, shortEdges), MX_ERROR_short_edges_in_the_way);
    EXPECT_EQ(ClearFailures(), 1);
    EXPECT_EQ(shortEdges, namesEdge ? std::set<int>{shortEdge} : std::set<int>{});
    EXPECT_EQ(EntityCount(MX_CLASS_group), 0);
  }
}

TEST_F(EdgePrecision, RepairsAShiftedCurveAndSurvivesASeriousFailure) {
  // The shift is about 1.7e-6 long, well within the 1e-5 that the repair may use.
  ShiftCurve(edge, {1e-6, 1e-6, 1e-6});
  // Taken after the shift: a failed repair has to give back the damaged edge as it was, not a half
  // repaired one.
  const auto broken = Digest();
  const Edge::RepairSettings settings{.thorough = true, .tolerance = 1e-5};
  Fail("MX_EDGE_repair", MX_ERROR_failed, {.severity = MX_SEVERITY_serious});
  // A serious kernel failure comes back as the program's own code, not as the kernel's.
  EXPECT_EQ(Edge::Repair({edge}, settings), MND_ERROR_kernel_rte);
  EXPECT_EQ(Digest(), broken);

  EXPECT_OK(Edge::RepairTracked(edge, settings));
  EXPECT_EQ(FaultCount(block), 0);

  // Without a curve there is nothing to repair, and that is reported as an error.
  RemoveGeometry(edge);
  EXPECT_EQ(Edge::RepairTracked(edge, settings), MX_ERROR_missing_geometry);
}

}  // namespace
}  // namespace mendrix::ToMXApi
