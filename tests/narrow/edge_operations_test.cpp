// The edge operations of a region: pairs of edges, short edges and their collapse, and whether a
// region is gone.
#include <gmock/gmock.h>

#include "api/version.h"
#include "core/narrow/region/narrow_region.h"
#include "kernel/edge/imprint.h"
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
using EdgeOperations = OperationTest;

// Two edges that meet at a corner do not run side by side: their distance is found through their
// nearest points, and they count as within the tolerance by that fallback.
TEST_F(EdgeOperations, EdgesThatMeetAtACornerAreMeasuredByTheFallback) {
  const MX_BODY_t block = Block();
  const MX_VERTEX_t corner = VertexAt(block, {0, 0, 0});
  const Tags edges = Edges(corner);
  for (const auto& [version, expected] : {std::pair{kCurrentBehaviour, kPairWithinByFallbackNew},
                                          std::pair{Release(15, 0, 0), kPairWithinByFallback}}) {
    SCOPED_TRACE(version);
    LoopManager manager({Faces(block)[0]}, 1e-4, version);
    double distance = 1.0;
    MX_EDGE_t nearEdge = 0;
    EXPECT_EQ(manager.EdgeToEdgeDistance(edges[0], edges[1], distance, &nearEdge, nullptr, nullptr),
              kDistanceByFallback);
    EXPECT_NEAR(distance, 0.0, 1e-9);
    EXPECT_TRUE(nearEdge == edges[0] || nearEdge == edges[1]);
    NarrowRegion region(version);
    std::array<bool, 4> ends{};
    EXPECT_EQ(region.ClassifyEdgePair(edges[0], edges[1], manager, distance, nearEdge, ends),
              expected);
  }
}

TEST_F(EdgeOperations, TheSeparationTestTellsEdgesThatRunApartFromEdgesSideBySide) {
  const ChamferedBlock block(1e-5);
  bool apart = true;
  ASSERT_TRUE(NarrowRegion::TestEdgeSeparation(block.right, block.back, 1e-4, apart));
  EXPECT_FALSE(apart);
  const Tags atCorner = Edges(VertexAt(block.body, {0, 0, 0}));
  ASSERT_TRUE(NarrowRegion::TestEdgeSeparation(atCorner[0], atCorner[1], 1e-4, apart));
  EXPECT_TRUE(apart);
  // Edges that nowhere come within the tolerance give no answer.
  EXPECT_FALSE(NarrowRegion::TestEdgeSeparation(block.right, atCorner[0], 1e-4, apart));
}

TEST_F(EdgeOperations, AnEdgeIsCollapsibleWhenItsVertexSpheresOverlap) {
  const ChamferedBlock block(1e-5);
  const NarrowRegion region(kCurrentBehaviour);
  bool collapsible = false;
  ASSERT_TRUE(region.IsEdgeCollapsible(block.bottom, 6e-6, collapsible, true));
  EXPECT_TRUE(collapsible);
  ASSERT_TRUE(region.IsEdgeCollapsible(block.bottom, 4e-6, collapsible, true));
  EXPECT_FALSE(collapsible);
  // A bound within the edge's precision leaves it to the kernel's check of its vertices.
  ASSERT_TRUE(region.IsEdgeCollapsible(block.bottom, 0.0, collapsible, true));
  EXPECT_FALSE(collapsible);

  // A closed edge is measured along itself from 30.0; before, its one vertex is no length at all.
  const MX_BODY_t cylinder = CylinderBody(0.02, 0.05);
  const MX_EDGE_t ring = Edges(Faces(cylinder)[1])[0];
  MX_VERTEX_t vertex = 0;
  MX_EDGE_t piece = 0;
  ASSERT_OK(ToMXApi::Edge::ImprintPoint(ring, {0.02, 0, 0}, vertex, piece));
  ASSERT_EQ(Vertices(ring).size(), 1u);
  ASSERT_TRUE(region.IsEdgeCollapsible(ring, 1e-4, collapsible, false));
  EXPECT_FALSE(collapsible);
  const NarrowRegion early(Release(29, 0, 0));
  ASSERT_TRUE(early.IsEdgeCollapsible(ring, 1e-4, collapsible, false));
  EXPECT_TRUE(collapsible);
  EXPECT_FALSE(NarrowRegion::CollapseShortEdge(ring, true, 1e-4, kCurrentBehaviour));
}

TEST_F(EdgeOperations, AShortEdgeCollapsesIntoOneVertexThatHoldsItsNeighbours) {
  const ChamferedBlock block(1e-5);
  const double volume = Volume(block.body);
  NarrowRegion region(kCurrentBehaviour);
  bool collapsed = false;
  ASSERT_TRUE(region.TryCollapseShortEdge(block.bottom, 1e-4, 2e-5, collapsed));
  EXPECT_TRUE(collapsed);
  EXPECT_FALSE(Exists(block.bottom));
  EXPECT_THAT(Vertices(block.body), ::testing::SizeIs(9));
  EXPECT_NEAR(Volume(block.body), volume, 1e-6 * volume);

  // Too little room for the merged vertex: refused.
  EXPECT_FALSE(NarrowRegion::CollapseShortEdge(block.top, true, 1e-7, kCurrentBehaviour));
}

TEST_F(EdgeOperations, VertexMergesAreRecordedAsReplacements) {
  const MX_BODY_t block = Block();
  const Tags vertices = Vertices(block);
  const MX_BODY_t gone = Block();
  const MX_VERTEX_t dead = Vertices(gone)[0];
  ASSERT_OK(MX_ENTITY_delete(1, &gone));
  const MX_VERTEX_t shared = vertices[0], farA = vertices[1], farB = vertices[2];

  LoopManager both({Faces(block)[0]}, 1e-4);
  NarrowRegion::RecordVertexMerge(both, shared, farA, farB, true, true);
  EXPECT_EQ(both.replacementRecords.at(farA).first, shared);
  EXPECT_EQ(both.replacementRecords.at(farB).first, shared);

  LoopManager one({Faces(block)[0]}, 1e-4);
  NarrowRegion::RecordVertexMerge(one, shared, farA, farB, true, false);
  EXPECT_EQ(one.replacementRecords.at(farB).first, farA);
  EXPECT_EQ(one.replacementRecords.size(), 1u);

  LoopManager none({Faces(block)[0]}, 1e-4);
  NarrowRegion::RecordVertexMerge(none, dead, dead, dead + 1000000, true, true);
  EXPECT_TRUE(none.replacementRecords.empty());
}

TEST_F(EdgeOperations, ARegionIsGoneOnceRemovedOrOnceItsFaceIs) {
  const ChamferedBlock block(1e-5);
  LoopManager manager(1e-4,
                      {GivenRegion({block.bottom}, {block.right}, {block.back}, {block.top}, 1e-5)},
                      block.strip);
  NarrowRegion& region = manager.regions[0];
  bool gone = true;
  EXPECT_FALSE(region.IsGone(manager, gone));  // not classified
  region.state = FaceNarrowness::kNarrow;
  ASSERT_TRUE(region.IsGone(manager, gone));
  EXPECT_FALSE(gone);
  region.removed = true;
  ASSERT_TRUE(region.IsGone(manager, gone));
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace mendrix
