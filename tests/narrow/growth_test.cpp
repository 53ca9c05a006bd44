// Growing a region along its seed, and telling a narrow wedge of a face from a notch in it.
#include <set>

#include <gmock/gmock.h>

#include "api/version.h"
#include "core/narrow/region/narrow_region.h"
#include "narrow_models.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using namespace narrowtest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using RegionGrowth = OperationTest;

// The region between two edges that meet at the tip, open at the far end, with its sides in
// loop order: side A runs into the tip.
NarrowRegion TipRegion(MX_FACE_t face, MX_VERTEX_t tip, MX_EDGE_t one, MX_EDGE_t other) {
  const bool oneArrives = EndsOf(FinOf(one, face))[1] == tip;
  NarrowRegion region =
      GivenRegion({}, {oneArrives ? one : other}, {oneArrives ? other : one}, {}, 1e-5);
  region.finish.Clear();
  region.start.vertexA = region.start.vertexB = tip;
  return region;
}

// A spike is a narrow wedge of its face; the crack is a notch between two parts of its face.
TEST_F(RegionGrowth, AnOpenRegionIsNarrowWhereItLiesInsideItsFace) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_VERTEX_t tip = AddSpike(Fins(sheet)[0], 1e-5, 0.01);
  const MX_FACE_t face = Faces(sheet)[0];
  const Tags prong = Edges(tip);
  LoopManager spike(1e-4, {TipRegion(face, tip, prong[0], prong[1])}, face);
  FaceNarrowness token = FaceNarrowness::kUnclassified;
  ASSERT_TRUE(spike.regions[0].Classify(spike, token));
  EXPECT_EQ(token, FaceNarrowness::kNarrow);
  EXPECT_EQ(spike.regions[0].state, FaceNarrowness::kNarrow);

  const CrackedSheet cracked(1e-5);
  const MX_FACE_t crackedFace = Faces(cracked.body)[0];
  const MX_VERTEX_t crackTip = VertexAt(cracked.body, {0.5, 0.5, 0});
  LoopManager crack(1e-4, {TipRegion(crackedFace, crackTip, cracked.left, cracked.right)},
                    crackedFace);
  ASSERT_TRUE(crack.regions[0].Classify(crack, token));
  EXPECT_EQ(token, FaceNarrowness::kNotNarrow);

  // Without its end vertices the tip cannot be checked, and nothing is classified.
  NarrowRegion unchecked = TipRegion(face, tip, prong[0], prong[1]);
  unchecked.start.vertexA = 0;
  EXPECT_FALSE(unchecked.ClassifyOpenRegion(face, token));
  EXPECT_EQ(token, FaceNarrowness::kUnclassified);
}

TEST_F(RegionGrowth, TheFirstEndMovesAlongTheSeedUntilItComesRound) {
  const MX_BODY_t block = Block();
  const Tags seed = Edges(Faces(block)[1]);
  ASSERT_EQ(seed.size(), 4u);
  for (const int version : {kCurrentBehaviour, Release(15, 0, 0)}) {
    SCOPED_TRACE(version);
    LoopManager manager({Faces(block)[1]}, 1e-4, version);
    NarrowRegionEnd end(version);
    end.edgeA = seed[0];
    end.edgeB = seed[1];
    EXPECT_FALSE(end.Shift(seed, 0, 0, manager));
    EXPECT_EQ(end.edgeA, seed[1]);
    EXPECT_EQ(end.edgeB, seed[2]);
    EXPECT_FALSE(end.Shift(seed, 0, 0, manager));
    EXPECT_FALSE(end.Shift(seed, 0, 0, manager));
    EXPECT_EQ(end.edgeB, seed[0]);
    EXPECT_TRUE(end.Shift(seed, 0, 0, manager));

    end.edgeA = seed[0];
    end.edgeB = seed[1];
    EXPECT_FALSE(end.Skip(seed, 0, 0, manager));
    EXPECT_EQ(end.edgeA, seed[2]);
    EXPECT_EQ(end.edgeB, seed[3]);
    EXPECT_TRUE(end.Skip(seed, 0, 0, manager));
  }
}

TEST_F(RegionGrowth, TheSecondEndClosesOverAShortGapAndStaysOpenOverALongOne) {
  const ChamferedBlock block(1e-5);
  const Tags seed = Edges(block.strip);
  LoopManager manager({block.strip}, 1e-4);
  for (const auto& [width, closes] : {std::pair{1e-5, true}, std::pair{5e-6, false}}) {
    SCOPED_TRACE(width);
    NarrowRegion region(kCurrentBehaviour);
    region.width = width;
    std::vector<int> listA{block.right}, listB{block.back};
    ASSERT_TRUE(region.CloseFinishEnd(seed, listA, listB, manager));
    EXPECT_EQ(region.finish.IsEmpty(), !closes);
    if (closes) {
      EXPECT_EQ(region.finish.edgeA, block.back);
      EXPECT_EQ(region.finish.edgeB, block.right);
      ASSERT_EQ(region.finish.endEdges.size(), 1u);
      EXPECT_TRUE(region.finish.endEdges[0] == block.top ||
                  region.finish.endEdges[0] == block.bottom);
    }
  }

  // An edge that was taken in on trust leaves its side for the end; a side left empty fails.
  NarrowRegion trimmed(kCurrentBehaviour);
  trimmed.width = 1e-5;
  trimmed.pendingEdges = {block.right};
  std::vector<int> listA{block.right}, listB{block.back};
  EXPECT_FALSE(trimmed.CloseFinishEnd(seed, listA, listB, manager));
  EXPECT_THAT(trimmed.pendingEdges, IsEmpty());
}

TEST_F(RegionGrowth, FoldingTheSecondEndGivesItsEdgesToTheSidesTheyTouch) {
  const ChamferedBlock block(1e-5);
  NarrowRegion region = GivenRegion({block.bottom}, {block.right}, {block.back}, {block.top}, 1e-5);
  NarrowRegion unfolded = region;
  region.FoldFinishEnd(true);
  EXPECT_THAT(region.sideA, ElementsAre(block.top, block.right));
  EXPECT_THAT(region.sideB, ElementsAre(block.back));
  EXPECT_TRUE(region.finish.IsEmpty());

  unfolded.FoldFinishEnd(false);
  EXPECT_THAT(unfolded.sideA, ElementsAre(block.right));
  EXPECT_TRUE(unfolded.finish.IsEmpty());

  const Tags far = Edges(Faces(block.body)[6]);  // the left face touches neither side
  NarrowRegion apart =
      GivenRegion({}, {block.right}, {block.back}, {far[0], block.top, far[1]}, 1e-5);
  apart.FoldFinishEnd(true);
  EXPECT_THAT(apart.sideA, ElementsAre(block.right));
  EXPECT_THAT(apart.sideB, ElementsAre(block.back));
}

// Along a run of pieces each shorter than the tolerance the first end takes in a few pieces and
// moves on by one, again and again, before it reaches the strip; the search must see it through.
TEST_F(RegionGrowth, TheFirstEndFindsTheStripBeyondALongRunOfShortPieces) {
  const ChamferedBlock block(1e-5);
  std::set<int> pieces;
  for (int k = 0; k < 30; ++k) pieces.insert(AddShortEdge(block.back, 1e-5));
  Tags seed;
  for (const int fin : Fins(Loops(block.strip)[0])) seed.push_back(EdgeOf(fin));
  ASSERT_EQ(seed.size(), 34u);
  const int count = static_cast<int>(seed.size());
  int before = -1;
  for (int k = 0; k < count && before < 0; ++k) {
    if (!pieces.contains(seed[k]) && pieces.contains(seed[(k + 1) % count])) before = k;
  }
  ASSERT_GE(before, 0);

  LoopManager manager({block.strip}, 1e-4);
  NarrowRegion region(kCurrentBehaviour);
  ASSERT_TRUE(region.BuildFromLoop(seed, before, before, manager));
  EXPECT_TRUE(region.start.edgeA == block.right || region.start.edgeB == block.right);
  EXPECT_NEAR(region.width, 1e-5, 1e-7);
}

}  // namespace
}  // namespace mendrix
