// The removal of one region: what it does, when it counts as a failure, and the refresh of a
// waiting region's edge lists after earlier removals.
#include <gmock/gmock.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/narrow/region/narrow_region.h"
#include "kernel/edge/imprint.h"
#include "kernel/values/vector.h"
#include "narrow_models.h"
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
using namespace narrowtest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using RegionRemoval = OperationTest;

constexpr double kTolerance = 1e-4;

TEST_F(RegionRemoval, TheFoundStripOfAChamferedBlockIsRemovedLeavingASharpBlock) {
  const ChamferedBlock block(1e-5);
  const double volume = Volume(block.body);
  // The test manager zips through the kernel alone, so the sides must reach across the gap.
  for (const MX_EDGE_t side : {block.right, block.back}) MakeTolerant(side, 1e-5);
  LoopManager manager(Faces(block.body), kTolerance);
  ASSERT_EQ(manager.Find(), kNarrowSuccess);
  ASSERT_THAT(manager.regions, SizeIs(1));
  NarrowRegion& region = manager.regions[0];
  region.state = FaceNarrowness::kNarrow;
  ScopedMark mark;
  ASSERT_TRUE(region.Remove(manager));
  EXPECT_TRUE(region.IsRemoved());
  EXPECT_FALSE(Exists(block.strip));
  EXPECT_THAT(Faces(block.body), SizeIs(6));
  EXPECT_THAT(Edges(block.body), SizeIs(12));
  EXPECT_THAT(Vertices(block.body), SizeIs(8));
  EXPECT_THAT(block.body, ChecksClean());
  EXPECT_NEAR(Volume(block.body), volume, 1e-3 * volume);
  std::vector<int> removed;
  region.GetRemovalResult(removed);
  for (const int edge : removed) EXPECT_FALSE(Exists(edge)) << edge;
  EXPECT_FALSE(removed.empty());
}

// The zip tolerance lies between the manager's tolerance and a cap of twice the width (1.5 times
// before 16.1); a walk that reaches no pair within it has removed nothing.
TEST_F(RegionRemoval, AWalkThatJoinedNothingFailsTheRemoval) {
  const ChamferedBlock block(1e-5);
  const std::uint64_t before = DigestOf(block.body);
  LoopManager manager(1e-6, {GivenRegion({}, {block.right}, {block.back}, {}, 1e-5)}, block.strip);
  NarrowRegion& region = manager.regions[0];
  {
    ScopedMark mark;
    EXPECT_FALSE(region.Remove(manager));
    EXPECT_FALSE(region.IsRemoved());
    EXPECT_EQ(manager.zips, 0);
    mark.RollBack();
  }
  EXPECT_EQ(DigestOf(block.body), before);
  std::vector<int> removed{1, 2};
  EXPECT_THAT(region.GetRemovalResult(removed), IsEmpty());
}

TEST_F(RegionRemoval, AnEmptyRegionIsRemovedAtOnceAndAGoneOneIsMarked) {
  const ChamferedBlock block(1e-5);
  LoopManager manager(kTolerance, {NarrowRegion(kCurrentBehaviour)}, block.strip);
  const std::uint64_t before = DigestOf(block.body);
  EXPECT_TRUE(manager.regions[0].Remove(manager));
  EXPECT_TRUE(manager.regions[0].IsRemoved());
  EXPECT_EQ(DigestOf(block.body), before);

  // Marking a region removed lists those of its edges that are gone.
  NarrowRegion region = GivenRegion({block.bottom}, {block.right}, {block.back}, {block.top}, 1e-5);
  ASSERT_OK(MX_ENTITY_delete(1, &block.body));
  region.MarkRemoved();
  EXPECT_TRUE(region.IsRemoved());
  std::vector<int> removed;
  EXPECT_THAT(region.GetRemovalResult(removed),
              ElementsAre(block.right, block.bottom, block.back, block.top));
  region.ClearRemoved();
  EXPECT_THAT(region.GetRemovalResult(removed), IsEmpty());
}

TEST_F(RegionRemoval, FaceChecksBeforeARemovalSkipFacesKnownClean) {
  const ChamferedBlock block(1e-5);
  LoopManager manager(kTolerance,
                      {GivenRegion({block.bottom}, {block.right}, {block.back}, {block.top}, 1e-5)},
                      block.strip);
  NarrowRegion& region = manager.regions[0];
  std::vector<FaultRecord> faults;
  std::vector<int> all;
  region.GetAllEdges(all);
  ASSERT_TRUE(region.CollectFaceFaults(all, manager, faults, true));
  EXPECT_THAT(faults, IsEmpty());
  EXPECT_THAT(manager.faceCheckStates, SizeIs(5));  // the faces at the strip's vertices
  for (const auto& [face, state] : manager.faceCheckStates) EXPECT_EQ(state, 1) << face;
  // With no edges, the seed face alone is checked.
  ASSERT_TRUE(region.CollectFaceFaults({}, manager, faults, false));
  EXPECT_THAT(faults, IsEmpty());
}

// A side edge split by an earlier removal is replaced by both pieces, in the order that continues
// the side from its first end; a side with no live edge left fails the refresh.
TEST_F(RegionRemoval, RefreshingASideFollowsTheSplitsOfEarlierRemovals) {
  const GashedSquare sheet(1e-5);
  LoopManager manager(kTolerance, {GivenRegion({}, {sheet.inward}, {sheet.outward}, {}, 1e-5)}, 0);
  manager.regionSeeds.clear();
  NarrowRegion& region = manager.regions[0];
  const MX_VERTEX_t anchor = region.start.vertexB;
  ASSERT_NE(anchor, 0);
  MX_VERTEX_t middle = 0;
  MX_EDGE_t piece = 0;
  ASSERT_OK(
      ToMXApi::Edge::ImprintPoint(sheet.outward, PositionAlong(sheet.outward), middle, piece));
  manager.RecordSplit(sheet.outward, piece);
  ASSERT_TRUE(region.RefreshEdgeLists(manager));
  ASSERT_THAT(region.sideB, SizeIs(2));
  EXPECT_THAT(EndsOf(region.sideB[0]), ::testing::Contains(anchor));
  EXPECT_THAT(region.sideA, ElementsAre(sheet.inward));
  EXPECT_EQ(region.start.edgeB, region.sideB[0]);

  // Unchanged lists stay as they were.
  bool changed = true;
  const Tags loop = Edges(sheet.left);
  std::vector<int> list = loop;
  ASSERT_TRUE(
      region.UpdateEdgeList(manager, sheet.left, list, region.start.vertexA, true, changed));
  EXPECT_FALSE(changed);
  EXPECT_EQ(list, loop);

  // Before 26.0 dead edges are dropped and nothing is replaced.
  NarrowRegion early(Release(25, 0, 0));
  std::vector<int> old{sheet.inward, 999999};
  ASSERT_TRUE(early.UpdateEdgeList(manager, 0, old, 0, false, changed));
  EXPECT_TRUE(changed);
  EXPECT_THAT(old, ElementsAre(sheet.inward));

  // From 26.0 to 30.0 the pieces replace the edge in place.
  NarrowRegion inPlace(Release(27, 0, 0));
  std::vector<int> side{sheet.outward};
  ASSERT_TRUE(inPlace.UpdateEdgeList(manager, 0, side, 0, false, changed));
  EXPECT_TRUE(changed);
  EXPECT_THAT(side, ::testing::UnorderedElementsAre(sheet.outward, piece));

  ASSERT_OK(MX_ENTITY_delete(1, &sheet.body));
  EXPECT_FALSE(region.RefreshEdgeLists(manager));
}

TEST_F(RegionRemoval, PreparationCountsSideFacesAndSplitsOnlyASingleEndEdge) {
  const ChamferedBlock block(1e-5);
  LoopManager manager({block.strip}, kTolerance);
  NarrowRegion region(kCurrentBehaviour);
  EXPECT_EQ(region.SideFaceCount({block.right}), 1);
  EXPECT_EQ(region.SideFaceCount({block.right, block.back}), 2);  // strip, right and back faces

  // Sides that are not tight are left alone.
  MakeTolerant(block.right, 1e-6);
  std::vector<int> side{block.right};
  ASSERT_TRUE(region.RefineSideEdgePrecisions(manager, side, true, 0));
  EXPECT_THAT(side, ElementsAre(block.right));
  EXPECT_EQ(Precision(block.right), 1e-6);
  EXPECT_THAT(manager.splitRecords, IsEmpty());

  NarrowRegionEnd end(kCurrentBehaviour);
  end.edgeA = block.right;
  end.edgeB = block.back;
  end.endEdges = {block.bottom, block.top};
  MX_VERTEX_t vertex = 0;
  MX_EDGE_t edge = 0;
  EXPECT_FALSE(end.SplitCrossingEdge(vertex, edge));
  end.endEdges = {block.bottom};
  ASSERT_TRUE(end.SplitCrossingEdge(vertex, edge));
  EXPECT_NEAR(LengthOf(edge), 0.5e-5, 1e-9);
  EXPECT_NEAR(LengthOf(block.bottom), 0.5e-5, 1e-9);
  EXPECT_THAT(block.body, ChecksClean());
}

// The piece of an edge within the tolerance of a vertex is cut off where a sphere about the
// vertex meets it once; no cut where it does not.
TEST_F(RegionRemoval, AnEdgeIsSplitWhereTheToleranceSphereOfItsVertexMeetsIt) {
  const MX_BODY_t block = Block();
  const MX_VERTEX_t corner = VertexAt(block, {0, 0, 0});
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  LoopManager manager({Faces(block)[0]}, kTolerance);
  NarrowRegion region(kCurrentBehaviour);
  MX_EDGE_t near = 0;
  ASSERT_TRUE(region.SplitEdgeNearVertex(manager, corner, edge, 1e-3, near));
  EXPECT_NEAR(LengthOf(near), 1e-3, 1e-9);
  EXPECT_THAT(EndsOf(near), ::testing::Contains(corner));
  EXPECT_THAT(manager.splitRecords, SizeIs(1));
  // A sphere larger than the piece meets it nowhere.
  const Tags before = Edges(block);
  EXPECT_FALSE(region.SplitEdgeNearVertex(manager, corner, near, 0.5, near));
  EXPECT_EQ(Edges(block), before);
  EXPECT_THAT(block, ChecksClean());
}

// Before 16.1 the zip tolerance's cap is 1.5 times the width and the lists are not refreshed:
// a side edge that a previous removal deleted stays in the list, and the walk fails on it.
TEST_F(RegionRemoval, BeforeRelease16_1TheListsAreNotRefreshed) {
  for (const int version : {kCurrentBehaviour, Release(16, 0, 0)}) {
    SCOPED_TRACE(version);
    const GashedSquare sheet(1e-5);
    LoopManager manager(kTolerance,
                        {GivenRegion({}, {sheet.inward}, {sheet.outward}, {}, 1e-5, version)}, 0,
                        version);
    manager.regionSeeds.clear();
    NarrowRegion& region = manager.regions[0];
    MX_VERTEX_t middle = 0;
    MX_EDGE_t piece = 0;
    ASSERT_OK(
        ToMXApi::Edge::ImprintPoint(sheet.outward, PositionAlong(sheet.outward), middle, piece));
    manager.RecordSplit(sheet.outward, piece);
    for (const MX_EDGE_t side : {sheet.inward, sheet.outward, piece}) MakeTolerant(side, 2e-5);
    ScopedMark mark;
    region.Remove(manager);
    EXPECT_THAT(region.sideB, SizeIs(version == kCurrentBehaviour ? 2 : 1));
    mark.RollBack();
  }
}

// The zip is opened at the end of a fin by cutting the one edge that leaves the fin's face there
// a tolerance away; a vertex that two such edges leave is refused.
TEST_F(RegionRemoval, TheZipIsOpenedAtAFinEndOnlyWhereOneEdgeLeavesTheFace) {
  const MX_BODY_t pyramid =
      Polyhedron({{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1, 0}, {0, 0.1, 0}, {0.05, 0.05, 0.05}},
                 {{0, 3, 2, 1}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
  const MX_VERTEX_t apex = VertexAt(pyramid, {0.05, 0.05, 0.05});
  LoopManager manager({Faces(pyramid)[1]}, kTolerance);
  NarrowRegion region(kCurrentBehaviour);
  MX_FIN_t toApex = 0;
  for (const MX_FIN_t fin : Fins(Faces(pyramid)[1])) {
    if (EndsOf(fin)[1] == apex) toApex = fin;
  }
  ASSERT_NE(toApex, 0);
  const std::uint64_t before = DigestOf(pyramid);
  MX_EDGE_t opened = 7;
  EXPECT_FALSE(region.OpenZipAtFinEnd(manager, toApex, 1e-3, true, opened));
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(DigestOf(pyramid), before);

  const MX_BODY_t block = Block();
  const MX_FACE_t bottom = Faces(block)[0];
  const MX_FIN_t fin = Fins(bottom)[0];
  const MX_VERTEX_t corner = EndsOf(fin)[1];
  ScopedMark mark;
  ASSERT_TRUE(region.OpenZipAtFinEnd(manager, fin, 1e-3, true, opened));
  EXPECT_NE(opened, 0);
  // The edge that was cut stands for itself, the piece cut off and the edge of the opening.
  ASSERT_THAT(manager.splitRecords, SizeIs(1));
  EXPECT_THAT(manager.splitRecords.begin()->second, SizeIs(3));
  EXPECT_NEAR(Distance(Position(EndsOf(opened)[0]), Position(corner)) +
                  Distance(Position(EndsOf(opened)[1]), Position(corner)),
              1e-3, 1e-6);
  mark.RollBack();
}

// Where more than two faces meet at a joint of a side, a straight cut is laid from there across
// the face to the nearest point of the other side.
TEST_F(RegionRemoval, BranchVerticesOfASideAreJoinedAcrossTheFaceToTheOtherSide) {
  const ChamferedBlock block(1e-5);
  const MX_FACE_t top = FaceAt(block.body, {0.05, 0.05, 0.1});
  const MX_EDGE_t topRight = EdgeAt(block.body, {0.1, 0.05, 0.1});
  const MX_EDGE_t topLeft = EdgeAt(block.body, {0, 0.05, 0.1});
  NarrowRegion region(kCurrentBehaviour);
  std::vector<int> vertices{1};
  region.ProjectBranchVertices(top, {topRight}, {topLeft}, vertices);
  EXPECT_THAT(vertices, IsEmpty());  // one edge has no joint
  EXPECT_THAT(Faces(block.body), SizeIs(7));

  region.ProjectBranchVertices(top, {topRight, block.top}, {topLeft}, vertices);
  ASSERT_THAT(vertices, SizeIs(2));  // the one joint, met from both edges
  EXPECT_EQ(vertices[0], vertices[1]);
  EXPECT_THAT(Faces(vertices[0]), SizeIs(4));  // the right face, the strip, both halves of the top
  EXPECT_THAT(Faces(block.body), SizeIs(8));   // the top is cut in two
  EXPECT_THAT(block.body, ChecksClean());
}

// From 33.0 the ends of a region with faceted edges are left to the knit when the region covers its
// face; without a face to cover, such ends are refused. Before, they are collapsed as any others.
TEST_F(RegionRemoval, EndsOfFacetedRegionsAreLeftToTheKnitOrRefused) {
  struct Case {
    const char* name;
    int version;
    bool withFace;
    bool closes;
    bool collapsed;
  };
  for (const Case& c : {Case{"covering its face", kCurrentBehaviour, true, true, false},
                        Case{"without a face", kCurrentBehaviour, false, false, false},
                        Case{"before 33.0", Release(32, 0, 0), false, true, true}}) {
    SCOPED_TRACE(c.name);
    const ChamferedBlock block(1e-5);
    Faceted(block.body, 1e-6);
    LoopManager manager(
        kTolerance,
        {GivenRegion({block.bottom}, {block.right}, {block.back}, {block.top}, 1e-5, c.version)},
        block.strip, c.version);
    if (!c.withFace) manager.regionSeeds.clear();
    NarrowRegion& region = manager.regions[0];
    ScopedMark mark;
    EXPECT_EQ(region.CloseEnds(manager, 1e-5), c.closes);
    EXPECT_EQ(region.start.endEdges.empty(), c.collapsed);
    if (!c.collapsed) {
      EXPECT_TRUE(Exists(block.bottom));
    }
    mark.RollBack();
  }
}

}  // namespace
}  // namespace mendrix
