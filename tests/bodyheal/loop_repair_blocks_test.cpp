// The steps of the loop repair: a short edge collapsed, a sliver face removed, a face moved out
// into a sheet of its own.
#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/euler.h>
#include <vormel/faults.h>

#include "core/bodyheal/repairbody/repair_body.h"
#include "core/inspect/tracked_entity_sets.h"
#include "kernel/face/imprint.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/structure.h"

namespace mendrix {
namespace {

using namespace support;
using LoopRepairBlocks = OperationTest;

// The repair tolerance is ten times the plain one, so a length such as 5e-5 lies above the first
// and within the second.
MND_BODY_clean_o_t CleanOptions() {
  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  options.tolerance = 1e-5;
  options.use_repair_tolerance = MX_LOGICAL_true;
  options.repair_tolerance = 1e-4;
  return options;
}

TEST_F(LoopRepairBlocks, CollapsesAnEdgeNoLongerThanTheLimitAndNoOther) {
  struct Case {
    double length;
    int result;
  };
  // With the limit of 1e-4, the edge of 5e-5 is collapsed and gives 0, while the edge of 2e-4 is
  // refused with 2.
  for (const Case& c : {Case{5e-5, 0}, Case{2e-4, 2}}) {
    SCOPED_TRACE(c.length);
    const MX_BODY_t block = Block();
    const MX_EDGE_t edge = AddShortEdge(Edges(block)[0], c.length);
    TrackedEntitySets sets(kCurrentBehaviour);
    KW_RepairBody repair(0, {MX_FAULT_boundary_crosses, Fins(edge)[0], 0, {}}, CleanOptions(),
                         &sets);
    // Taken after the short edge is added, so a refusal must leave that edge in place too.
    const std::uint64_t digest = DigestOf(block);
    EXPECT_EQ(repair.RemoveShortEdge(edge, 1e-4), c.result);
    if (c.result == 0) {
      EXPECT_FALSE(Exists(edge));
      // Twelve edges and eight vertices are those of a plain block: the added edge took its extra
      // vertex with it.
      EXPECT_EQ(CountsOf(block), (Counts{6, 6, 12, 8}));
      EXPECT_THAT(block, ChecksClean());
    } else {
      EXPECT_EQ(DigestOf(block), digest);
    }
  }
}

TEST_F(LoopRepairBlocks, RemovesASliverFaceOfASolid) {
  const MX_BODY_t block = Block();
  const double volume = Volume(block);
  const MX_FACE_t strip = AddSliver(Fins(block)[0], 1e-6);
  TrackedEntitySets sets(kCurrentBehaviour);
  KW_RepairBody repair(0, {MX_FAULT_boundary_crosses, Fins(strip)[0], 0, {}}, CleanOptions(),
                       &sets);
  // The limit equals the width the strip was made with, so this is the borderline case.
  EXPECT_TRUE(repair.RemoveSliverFace(strip, 1e-6, false));
  EXPECT_FALSE(Exists(strip));
  EXPECT_THAT(block, ChecksClean());
  // The unchanged volume shows that the neighbours were joined over the strip without moving the
  // sides of the block.
  EXPECT_NEAR(Volume(block), volume, 1e-9);
}

TEST_F(LoopRepairBlocks, MovesNoFaceOfASolidOutIntoASheet) {
  const MX_BODY_t block = Block();
  const std::vector<MX_FACE_t> faces = Faces(block);
  TrackedEntitySets sets(kCurrentBehaviour);
  KW_RepairBody repair(0, {MX_FAULT_boundary_crosses, Fins(faces[0])[0], 0, {}}, CleanOptions(),
                       &sets);
  const std::uint64_t digest = DigestOf(block);
  MX_FACE_t moved = faces[1];
  // Both faces belong to the same solid, and the refusal must come without a trace, which the
  // digest below confirms.
  EXPECT_FALSE(repair.SeparateFaceAsSheet(faces[0], moved, false));
  EXPECT_EQ(DigestOf(block), digest);
}

// The edge that an unslit leaves takes the fins of both edges of the strip, so its precision has
// to hold the gap between them: the strip stays where the share of the gap does not.
TEST_F(LoopRepairBlocks, RemovesAChainStripOnlyWhereTheEdgeLeftHoldsItsGap) {
  constexpr double kBulge = 2e-5;  // between the edge of the block and the bow
  struct Case {
    double gap;
    int result;
  };
  // The strip is the same in both rows and only the stated gap differs: 8e-5 leaves room for the
  // bow's 2e-5, while a share of a gap of 2e-5 does not, and the answer is 1.
  for (const auto& [gap, result] : {Case{4 * kBulge, 0}, Case{kBulge, 1}}) {
    SCOPED_TRACE(gap);
    const MX_BODY_t block = Block();
    Tags edges, faces;
    // The middle pole stands at twice the bulge because a quadratic curve reaches only half the
    // height of its middle pole: 4e-5 there gives 2e-5 at the middle of the curve.
    const MX_CURVE_t bow = NewBCurve({{0, 0, 0}, {0.05, 2 * kBulge, 0}, {0.1, 0, 0}});
    ASSERT_OK(ToMXApi::Face::ImprintCurveVectors(Faces(block)[0], bow, {0, 1}, edges, faces));
    // Half the bulge, 1e-5, lies between the straight edge at 0 and the bow at 2e-5, so the point
    // picks the lens and not the rest of the face.
    const MX_FACE_t lens = FaceAt(block, {0.05, kBulge / 2, 0});
    ASSERT_THAT(Edges(lens), ::testing::SizeIs(2));
    TrackedEntitySets sets(kCurrentBehaviour);
    KW_RepairBody repair(0, {MX_FAULT_boundary_crosses, Fins(lens)[0], 0, {}}, CleanOptions(),
                         &sets);
    FinRepairAction action;
    // The action is filled in by hand, so that the removal is tested apart from the search that
    // would choose it.
    action.code = FinRepairAction::kRemoveChainFace;
    // Each side of the lens is a chain of a single fin, so its start and end are the same and its
    // count is 1.
    action.chainStart1 = action.chainEnd1 = Fins(lens)[0];
    action.chainStart2 = action.chainEnd2 = Fins(lens)[1];
    action.chainCount1 = action.chainCount2 = 1;
    // Tiny beside the bow's 2e-5, so these precisions cannot hold the strip by themselves and the
    // outcome rests on the gap.
    action.chainPrecision1 = action.chainPrecision2 = 5e-9;
    action.gap = gap;
    // Taken after the imprint, so the refused case must keep the lens as well as the block.
    const std::uint64_t digest = DigestOf(block);
    EXPECT_EQ(repair.RemoveChainFace(action), result);
    if (result == 0) {
      EXPECT_FALSE(Exists(lens));
      EXPECT_THAT(block, ChecksClean());
    } else {
      EXPECT_EQ(DigestOf(block), digest);
    }
  }
}

}  // namespace
}  // namespace mendrix
