// The edge fault remover: its check passes, the dispatch of faults and the single repair.
#include "core/bodyheal/edge_fault_remover.h"

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/standin_bodies.h>

#include "core/inspect/tracked_entity_sets.h"
#include "core/inspect/unfixed_faults.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::Contains;
using ::testing::Field;
using ::testing::IsEmpty;
using ::testing::Not;

class EdgeFaultRemover : public OperationTest {
 protected:
  ~EdgeFaultRemover() override {
    for (MX_TOPOL_track_r_t& tracking : tracking_) ToMXApi::Common::FreeTrackResult(tracking);
    ThreadUnfixedFaults().clear();
    ThreadTrackedEntities().clear();
  }

  RemoveEdgeErrors Remover(MX_EDGE_t edge, int version = kCurrentBehaviour) {
    return RemoveEdgeErrors(edge, &options_, version, &tracking_, &sets_);
  }

  MND_BODY_clean_o_t options_ = MND_BODY_clean_o_defaults;
  std::vector<MX_TOPOL_track_r_t> tracking_;
  TrackedEntitySets sets_{kCurrentBehaviour};
};

TEST_F(EdgeFaultRemover, AReversedLineOfABlockIsTurnedBack) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  ReverseCurve(edge);
  ASSERT_THAT(FaultTokens(edge), Contains(MX_FAULT_curve_reversed));
  RemoveEdgeErrors remover = Remover(edge);
  remover.Run();
  EXPECT_THAT(remover.leftFaults, IsEmpty());
  EXPECT_THAT(FaultTokens(edge), IsEmpty());
  EXPECT_THAT(block, ChecksClean());
  EXPECT_THAT(ThreadUnfixedFaults(), IsEmpty());
}

TEST_F(EdgeFaultRemover, ACleanEdgeIsLeftAlone) {
  const MX_BODY_t block = Block();
  const auto before = Digest();
  RemoveEdgeErrors remover = Remover(EdgeAt(block, {0.05, 0, 0}));
  remover.Run();
  EXPECT_EQ(Digest(), before);
  EXPECT_THAT(remover.leftFaults, IsEmpty());
  EXPECT_THAT(ThreadUnfixedFaults(), IsEmpty());
}

TEST_F(EdgeFaultRemover, ASheetEdgeWhoseVerticesTouchIsMergedAway) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t side = EdgeAt(sheet, {0.05, 0, 0});
  const MX_EDGE_t tiny = AddShortEdges(side, {1.5e-6}, 0.01).front();
  // The lines on either side end 2e-6 off its vertices, so that neither can do with less than
  // half of that, and the two precisions together still reach across the edge.
  for (const MX_VERTEX_t vertex : Vertices(tiny)) {
    for (const MX_EDGE_t other : Edges(vertex))
      if (other != tiny) BendLineEnd(other, vertex, {0, 2e-6, 0});
    ASSERT_OK(MX_STANDIN_force_precision(vertex, 2.5e-6));
  }
  ASSERT_THAT(FaultTokens(tiny), Contains(MX_FAULT_vertices_touch));
  RemoveEdgeErrors remover = Remover(tiny);
  remover.Run();
  EXPECT_FALSE(ToMXApi::Common::EntityExists(tiny));
  EXPECT_THAT(FaultTokens(sheet), Not(Contains(MX_FAULT_vertices_touch)));
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(EdgeFaultRemover, AnEdgeWithoutACurveGetsTheIntersectionOfItsFaces) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  RemoveGeometry(edge);
  ASSERT_THAT(FaultTokens(edge), Contains(MX_FAULT_missing_geometry));
  RemoveEdgeErrors remover = Remover(edge);
  remover.Run();
  EXPECT_THAT(remover.leftFaults, IsEmpty());
  EXPECT_THAT(block, ChecksClean());
  EXPECT_NEAR(LengthOf(edge), 0.1, 1e-9);
}

// The vertex that the merge names is the one that goes, so the other is the one repaired; a merge
// that the kernel refuses is no collapse.
TEST_F(EdgeFaultRemover, AShortEdgeCollapsesIntoItsFarVertexOrNotAtAll) {
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused);
    const MX_BODY_t sheet = RectangleSheet();
    const MX_EDGE_t tiny = AddShortEdges(EdgeAt(sheet, {0.05, 0, 0}), {5e-6}, 0.01).front();
    const auto ends = Vertices(tiny);
    RemoveEdgeErrors remover = Remover(tiny);
    const auto before = Digest();
    if (refused) Fail("MX_EDGE_euler_merge_vertices", MX_ERROR_failed);
    const bool collapsed = remover.CollapseShortEdge(tiny, 5e-6);
    ClearFailures();
    EXPECT_EQ(collapsed, !refused);
    if (refused) {
      EXPECT_EQ(Digest(), before);
      continue;
    }
    EXPECT_FALSE(ToMXApi::Common::EntityExists(tiny));
    EXPECT_FALSE(ToMXApi::Common::EntityExists(ends.front()));
    EXPECT_TRUE(ToMXApi::Common::EntityExists(ends.back()));
    EXPECT_THAT(sheet, ChecksClean());
  }
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t longer = AddShortEdges(EdgeAt(sheet, {0.05, 0, 0}), {5e-6 + 2e-8}, 0.01).front();
  EXPECT_FALSE(Remover(longer).CollapseShortEdge(longer, 5e-6));
}

}  // namespace
}  // namespace mendrix
