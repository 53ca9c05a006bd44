// The sliver faces of the early removal: their search and marks, the guards of the removal of one,
// and the repair of the edges that removals leave.
#include <gmock/gmock.h>

#include <mendrix/base.h>
#include <vormel/errors.h>

#include "core/healutil/tiny_feature_attrib.h"
#include "core/smallent/slivers/sliver_face_setup.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::SizeIs;
using SliverFaces = OperationTest;

// Ten times the width of the planted strip, so the strip lies well within the bound.
constexpr double kTolerance = 1e-4;
constexpr double kWidth = 1e-5;

// Members are initialised in the order they are declared, and each one needs those before it: the
// bottom is looked up while the block still has its plain faces, and the strip is then planted at
// the bottom's fin on the side y = 0. Another order would read a member before it is set.
struct Strip {
  MX_BODY_t block = Block();
  MX_FACE_t bottom = FaceAt(block, {0.05, 0.05, 0});
  MX_FACE_t face = AddSliver(FinOf(EdgeAt(block, {0.05, 0, 0}), bottom), kWidth);
};

TEST_F(SliverFaces, FindsTheStripAndMarksItItsEdgesAndItsNeighbours) {
  Strip strip;
  ASSERT_THAT(strip.block, ChecksClean());
  SliverFaceSetup setup(strip.block, kTolerance, kCurrentBehaviour);
  std::vector<int> slivers;
  std::vector<double> widths;
  EXPECT_EQ(setup.IdentifySlivers(slivers, widths), 0);
  EXPECT_THAT(slivers, ElementsAre(strip.face));
  // The search reports a width of 0, not the strip's 1e-5. Callers pass that 0 on to the removal
  // as it is.
  EXPECT_THAT(widths, ElementsAre(0.0));

  // Both start at values that are not expected, so a call that leaves them untouched fails the
  // checks.
  bool isSliver = false;
  double value = 1.0;
  EXPECT_EQ(TinyFeatureFaceAttrib(strip.face).AskSliver(isSliver, value), 0);
  EXPECT_TRUE(isSliver);
  EXPECT_EQ(value, 0.0);
  for (const MX_EDGE_t edge : Edges(strip.face)) {
    bool bounds = false;
    std::vector<int> faces;
    TinyFeatureEdgeAttrib(edge).AskSliverFaces(bounds, faces);
    EXPECT_THAT(faces, ElementsAre(strip.face));
  }
  std::vector<int> linked;
  TinyFeatureFaceAttrib(strip.bottom).AskLinkedSliverFaces(linked);
  EXPECT_THAT(linked, ElementsAre(strip.face));

  // A face marked small is left to the small-face removal.
  Strip other;
  // The mark has to be there before the search runs; without it the same strip would be found, as
  // the first half shows.
  TinyFeatureFaceAttrib(other.face).SetSmallFace(1e-10);
  // This setup is given faces instead of a body, and has to work out the body from them.
  SliverFaceSetup faces(Faces(other.block), kTolerance, kCurrentBehaviour);
  EXPECT_EQ(faces.body, other.block);
  slivers.clear();
  widths.clear();
  faces.IdentifySlivers(slivers, widths);
  EXPECT_TRUE(slivers.empty());
}

TEST_F(SliverFaces, RemovesTheStripAtItsMeasuredWidthAndKeepsTheBlock) {
  Strip strip;
  const double volume = Volume(strip.block);
  SliverFaceSetup setup(strip.block, kTolerance, kCurrentBehaviour);
  // The 0 is what the search hands over. The removal must still succeed with it, although the
  // strip is 1e-5 wide.
  EXPECT_EQ(RemoveSliverFaceGuarded(setup, strip.face, 0.0), 0);
  EXPECT_FALSE(Exists(strip.face));
  EXPECT_THAT(Faces(strip.block), SizeIs(6));
  EXPECT_THAT(strip.block, ChecksClean());
  EXPECT_NEAR(Volume(strip.block), volume, 1e-3 * volume);
}

TEST_F(SliverFaces, TheEarlyLoopRemovesWhatItFoundAndRepairsTheEdgesLeft) {
  Strip strip;
  const double volume = Volume(strip.block);
  SliverFaceSetup setup(strip.block, kTolerance, kCurrentBehaviour);
  std::vector<int> slivers;
  std::vector<double> widths;
  ASSERT_EQ(setup.IdentifySlivers(slivers, widths), 0);
  // One entry stands here beforehand, to show that results go behind what the vector already
  // holds.
  std::vector<bool> removed{false};
  EXPECT_EQ(setup.RemoveSlivers(slivers, widths, removed), 0);
  EXPECT_THAT(removed, ElementsAre(false, true));  // appended
  EXPECT_THAT(strip.block, ChecksClean());
  EXPECT_NEAR(Volume(strip.block), volume, 1e-3 * volume);
}

// The unslit of the long sides fails after the short ends were merged: all of it is undone.
TEST_F(SliverFaces, AFailureInsideTheRemovalLeavesTheModelAsItWas) {
  Strip strip;
  SliverFaceSetup setup(strip.block, kTolerance, kCurrentBehaviour);
  // Taken after the setup is built, so the comparison covers the removal alone.
  const std::uint64_t before = DigestOf(strip.block);
  Fail("MX_FACE_euler_unslit", MX_ERROR_failed,
       {.severity = MX_SEVERITY_serious, .times = kAlways});
  EXPECT_EQ(RemoveSliverFaceGuarded(setup, strip.face, kWidth), MND_ERROR_kernel_rte);
  // Cleared before the model is read again, since the planted failure is set to last.
  EXPECT_GT(ClearFailures(), 0);
  EXPECT_EQ(DigestOf(strip.block), before);
  EXPECT_TRUE(Exists(strip.face));
}

TEST_F(SliverFaces, EstimatesTheWidthFromTheBox) {
  Strip strip;
  SliverFaceSetup setup(strip.block, kTolerance, kCurrentBehaviour);
  // No width can be negative, so a value left unset would show.
  double width = -1.0;
  EXPECT_TRUE(EstimateSliverWidth(setup, strip.face, width));
  EXPECT_NEAR(width, kWidth, 1e-9);
}

TEST_F(SliverFaces, LeavesAFaceWithHolesAsItIs) {
  // The outline is 0.1 by 1e-5, narrow enough for the tolerance of 1e-4. The hole spans y from
  // 2e-6 to 8e-6, which leaves 2e-6 on either side, so the second loop is what the refusal rests
  // on.
  const MX_BODY_t sheet =
      PolygonSheet({{0, 0, 0}, {0.1, 0, 0}, {0.1, kWidth, 0}, {0, kWidth, 0}},
                   {{{0.04, 2e-6, 0}, {0.04, 8e-6, 0}, {0.05, 8e-6, 0}, {0.05, 2e-6, 0}}});
  const MX_FACE_t face = Faces(sheet)[0];
  SliverFaceSetup setup(sheet, kTolerance, kCurrentBehaviour);
  const std::uint64_t before = DigestOf(sheet);
  EXPECT_EQ(RemoveSliverFaceGuarded(setup, face, 0.0), kSliverNotOneLoop);
  EXPECT_EQ(DigestOf(sheet), before);
}

TEST_F(SliverFaces, RepairsAnEdgeThatIsThereAndRefusesOneThatIsNot) {
  Strip strip;
  const MX_EDGE_t edge = Edges(strip.face)[0];
  EXPECT_EQ(RepairAffectedEdge(kCurrentBehaviour, edge, kTolerance), 0);
  EXPECT_THAT(strip.block, ChecksClean());
  EXPECT_EQ(RepairAffectedEdge(kCurrentBehaviour, MX_ENTITY_null, kTolerance), -1);
}

}  // namespace
}  // namespace mendrix
