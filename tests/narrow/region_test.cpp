// The narrow region record on real bodies: building it from a gash, its questions, the collapse
// of its ends, the matching imprint, and the zip and knit walks that remove it.
#include <gmock/gmock.h>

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
using NarrowRegionTest = OperationTest;

// Ten times the 1e-5 width of the gaps below, so facing sides lie within reach of each other. The
// test that needs its sides out of reach passes 1e-6 instead.
constexpr double kTolerance = 1e-4;

TEST_F(NarrowRegionTest, AGivenGashFillsTheRegion) {
  const ChamferedBlock block(1e-5);
  // The lists are tips, side A, side B and tails: the strip's lower edge closes the start and its
  // upper edge the finish.
  NarrowRegion closed = GivenRegion({block.bottom}, {block.right}, {block.back}, {block.top}, 1e-5);
  EXPECT_TRUE(closed.HasEdges());
  EXPECT_EQ(closed.start.edgeA, block.right);
  EXPECT_EQ(closed.start.edgeB, block.back);
  // The finish names its edges the other way round from the start: its edgeA comes from side B.
  // Code that handles both ends alike must not take edgeA for side A.
  EXPECT_EQ(closed.finish.edgeA, block.back);
  EXPECT_EQ(closed.finish.edgeB, block.right);
  std::vector<int> all;
  closed.GetAllEdges(all);
  // The order is side A, start edges, side B, finish edges: one trip round the strip's loop, not
  // the order in which the lists were given.
  EXPECT_THAT(all, ElementsAre(block.right, block.bottom, block.back, block.top));
  EXPECT_TRUE(closed.CoversFace(block.strip));
  EXPECT_TRUE(closed.RefersTo(block.back));
  EXPECT_EQ(closed.width, 1e-5);
  EXPECT_EQ(closed.state, FaceNarrowness::kUnclassified);
  MX_BODY_t body = 0;
  ASSERT_TRUE(closed.AskBody(body));
  EXPECT_EQ(body, block.body);
  MX_BOX_t box{};
  ASSERT_TRUE(closed.GetBox(box));
  // The box is that of the region and not of its body: as tall as the block, but thinner than 1e-4
  // in x, where the whole block would measure about 0.1.
  EXPECT_NEAR(box.zmax - box.zmin, 0.1, 1e-9);
  EXPECT_LT(box.xmax - box.xmin, 1e-4);

  // Without tail edges, sides that do not touch leave the second end open.
  const NarrowRegion open = GivenRegion({block.bottom}, {block.right}, {block.back}, {}, 1e-5);
  // False although both sides hold an edge, so filled sides alone are not enough for HasEdges.
  EXPECT_FALSE(open.HasEdges());
  EXPECT_TRUE(open.finish.IsEmpty());
  EXPECT_FALSE(open.CoversFace(block.strip));
  EXPECT_EQ(open.GetOpenEndEdgeOfSideA(), block.right);
  EXPECT_EQ(closed.GetOpenEndEdgeOfSideA(), 0);
}

TEST_F(NarrowRegionTest, AGashWithAnEmptySideIsRefused) {
  const ChamferedBlock block(1e-5);
  const int edge = block.right;
  NarrowRegion region(kCurrentBehaviour);
  // Each call leaves one of the last two pairs of count and pointer without edges: by a zero
  // count, or by a null pointer under a count of 1 or 3. A count must not be trusted before its
  // pointer has been looked at.
  EXPECT_FALSE(region.SetFromGash(0, nullptr, 0, nullptr, 0, nullptr, 1, &edge, 1e-5));
  EXPECT_FALSE(region.SetFromGash(0, nullptr, 0, nullptr, 1, &edge, 1, nullptr, 1e-5));
  EXPECT_FALSE(region.SetFromGash(0, nullptr, 0, nullptr, 3, nullptr, 1, &edge, 1e-5));
  // A refused call leaves the region as it was constructed. Even the width of 1e-5, which was
  // valid in each call, must not show up in it.
  EXPECT_TRUE(region.start.IsEmpty());
  EXPECT_THAT(region.sideA, IsEmpty());
  EXPECT_EQ(region.width, kNotMeasured);
}

TEST_F(NarrowRegionTest, RatesItsShapeAndTheGeometryOfItsEdges) {
  const ChamferedBlock block(1e-5);
  LoopManager manager({block.strip}, kTolerance);
  NarrowRegion region = GivenRegion({block.bottom}, {block.right}, {block.back}, {block.top}, 0.0);
  // Replaces the 0.0 given above, since an unmeasured width is the case wanted here. The -1.0 that
  // comes back cannot be mistaken for a ratio of two lengths.
  region.width = kNotMeasured;
  EXPECT_EQ(region.AspectRatio(manager), -1.0);

  // Both start true, so finding them false shows that the call writes its outputs even when it
  // returns false.
  bool allMesh = true, allMixed = true;
  EXPECT_FALSE(region.ClassifyEdgeCategories(allMesh, allMixed));
  EXPECT_FALSE(allMesh);
  EXPECT_FALSE(allMixed);
  EXPECT_FALSE(region.HasSmoothSide());
  // The region is not built again after the block is faceted. The same edges now give the opposite
  // answer, so the categories must come from the present geometry and not from what held when the
  // region was filled.
  Faceted(block.body, 1e-6);
  EXPECT_TRUE(region.ClassifyEdgeCategories(allMesh, allMixed));
  EXPECT_TRUE(allMesh);
}

TEST_F(NarrowRegionTest, ClassifyingARegionWithBothEndsAsksTheManagerAboutItsFace) {
  const ChamferedBlock block(1e-5);
  LoopManager manager(kTolerance,
                      {GivenRegion({block.bottom}, {block.right}, {block.back}, {block.top}, 1e-5)},
                      block.strip);
  FaceNarrowness token = FaceNarrowness::kUnclassified;
  NarrowRegion& region = manager.regions[0];
  // The verdict arrives in three places: the token, the region's own state, and the manager's
  // faceClasses under the tag of the seed face.
  ASSERT_TRUE(region.Classify(manager, token));
  EXPECT_EQ(token, FaceNarrowness::kNarrow);
  EXPECT_EQ(region.state, FaceNarrowness::kNarrow);
  EXPECT_EQ(manager.faceClasses.count(block.strip), 1u);

  // A manager without a seed face leaves the region unclassified.
  LoopManager faceless(kTolerance, {GivenRegion({}, {block.right}, {block.back}, {}, 1e-5)},
                       block.strip);
  faceless.regionSeeds.clear();
  EXPECT_FALSE(faceless.regions[0].Classify(faceless, token));
  EXPECT_EQ(faceless.regions[0].state, FaceNarrowness::kUnclassified);
}

TEST_F(NarrowRegionTest, EndsTellTheirGapsAndTheirNeighbours) {
  const ChamferedBlock block(1e-5);
  NarrowRegion region = GivenRegion({block.bottom}, {block.right}, {block.back}, {block.top}, 1e-5);
  // Starts true so that the false below must have been written. An end closed by an edge has no
  // gap to name, and its pair reads as two zeros.
  bool single = true;
  std::pair<int, int> gap{};
  ASSERT_TRUE(region.start.FindGap(single, &gap));
  EXPECT_FALSE(single);  // its end edge joins the sides
  EXPECT_EQ(gap, (std::pair<int, int>{0, 0}));
  // The same two sides, but with no end edge between them: now the end counts as one single gap.
  NarrowRegionEnd across(kCurrentBehaviour);
  across.Set(block.right, block.back, 0, nullptr);
  EXPECT_TRUE(across.HasSingleGap());
  EXPECT_FALSE(region.start.HasSingleGap());

  MX_VERTEX_t vertex = 0;
  EXPECT_TRUE(
      NarrowRegion::FindVertexBetweenFaceEdges({block.strip}, {block.right, block.bottom}, vertex));
  EXPECT_THAT(Vertices(block.bottom), ::testing::Contains(vertex));
  // Right, bottom and back follow each other and so have two joints, one at each end of the bottom
  // edge. With no single vertex between them the search fails, where two edges with one joint
  // succeeded.
  EXPECT_FALSE(NarrowRegion::FindVertexBetweenFaceEdges(
      {block.strip}, {block.right, block.bottom, block.back}, vertex));
  // Nothing in this block has been faceted, so there is no mesh face to cross to.
  EXPECT_FALSE(region.start.CrossesToMeshFaces(block.strip));
}

// Collapsing both ends of the strip leaves two edges that meet at both vertices; zipping or
// knitting the tolerant sides then takes the strip out: a sharp block of the same volume.
TEST_F(NarrowRegionTest, ZippingOrKnittingAStripWhoseEndsWereCollapsedLeavesASharpBlock) {
  // Each pass needs a block of its own, because the walk deletes the strip it works on.
  for (const bool knit : {false, true}) {
    SCOPED_TRACE(knit ? "knit" : "zip");
    const ChamferedBlock block(1e-5);
    const double volume = Volume(block.body);
    // The test manager zips through the kernel alone, so the sides must reach across the gap.
    for (const MX_EDGE_t side : {block.right, block.back}) MakeTolerant(side, 1e-5);
    const int version = kCurrentBehaviour;
    LoopManager manager(
        kTolerance,
        {GivenRegion({block.bottom}, {block.right}, {block.back}, {block.top}, 1e-5, version)},
        block.strip, version);
    NarrowRegion& region = manager.regions[0];
    // The walk is called directly, without Classify before it, so the state is set by hand.
    region.state = FaceNarrowness::kNarrow;
    // The ends go first. While the bottom and top edges still hold the sides apart, the strip has
    // four edges; without them it is bounded by the two sides alone.
    for (NarrowRegionEnd* end : {&region.start, &region.finish}) {
      MX_VERTEX_t survivor = 0;
      std::vector<int> mergedEdges, mergedVertices;
      // One end edge has two vertices: one survives, and the other is reported as merged together
      // with the edge. The end's own list must be emptied, or it would keep the tag of a dead
      // edge.
      ASSERT_TRUE(end->Collapse(survivor, kTolerance, mergedEdges, mergedVertices));
      EXPECT_NE(survivor, 0);
      EXPECT_THAT(mergedEdges, SizeIs(1));
      EXPECT_THAT(mergedVertices, SizeIs(1));
      EXPECT_THAT(end->endEdges, IsEmpty());
    }
    EXPECT_FALSE(Exists(block.bottom));
    EXPECT_FALSE(Exists(block.top));

    std::vector<int> zipped;
    const int result = knit ? region.KnitSides(manager, kTolerance, false, block.strip, zipped,
                                               region.removalResult)
                            : region.ZipSides(manager, kTolerance, zipped, region.removalResult);
    ASSERT_EQ(result, kWalkDone);
    // The knit does not pass through the manager's ZipRegion, so the counter tells which of the
    // two ways was taken.
    EXPECT_EQ(manager.zips, knit ? 0 : 1);
    EXPECT_FALSE(Exists(block.strip));
    // The chamfered block starts with 7 faces, 15 edges and 10 vertices. The two collapses take 2
    // edges and 2 vertices, leaving 7, 13 and 8; joining the sides takes the strip and one more
    // edge, which gives 6, 12 and 8.
    EXPECT_THAT(Faces(block.body), SizeIs(6));
    EXPECT_THAT(Edges(block.body), SizeIs(12));
    EXPECT_THAT(Vertices(block.body), SizeIs(8));
    EXPECT_THAT(zipped, SizeIs(1));
    EXPECT_THAT(block.body, ChecksClean());
    EXPECT_NEAR(Volume(block.body), volume, 1e-3 * volume);
  }
}

TEST_F(NarrowRegionTest, ZippingASpikeCutsItOffTheSheet) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_VERTEX_t tip = AddSpike(Fins(sheet)[0], 1e-5, 0.01);
  // The two edges of the spike share the tip, so the region needs no end edges: its tips and tails
  // are both given empty.
  const Tags prong = Edges(tip);
  ASSERT_THAT(prong, SizeIs(2));
  const int version = kCurrentBehaviour;
  LoopManager manager(kTolerance, {GivenRegion({}, {prong[0]}, {prong[1]}, {}, 1e-5, version)},
                      Faces(sheet)[0], version);
  NarrowRegion& region = manager.regions[0];
  region.state = FaceNarrowness::kNarrow;
  std::vector<int> zipped;
  ASSERT_EQ(region.ZipSides(manager, kTolerance, zipped, region.removalResult), kWalkDone);
  EXPECT_EQ(manager.zips, 1);
  EXPECT_FALSE(Exists(tip));
  for (const MX_VERTEX_t vertex : Vertices(sheet)) EXPECT_GT(Position(vertex).y, -1e-4);
  EXPECT_THAT(sheet, ChecksClean());
  // The bound is tight enough to notice a spike left behind: 1e-5 wide and 0.01 long, it would add
  // about 5e-8 to the area, fifty times what is allowed.
  EXPECT_NEAR(Area(sheet), 0.01, 1e-9);
}

TEST_F(NarrowRegionTest, ZippingTheTolerantSidesOfAGashJoinsThemIntoOneEdge) {
  const GashedSquare sheet(1e-5);
  // Twice the width of the gash, so that the tolerance of either side reaches the other.
  for (const MX_EDGE_t side : {sheet.inward, sheet.outward}) MakeTolerant(side, 2e-5);
  const int version = kCurrentBehaviour;
  LoopManager manager(kTolerance,
                      {GivenRegion({}, {sheet.inward}, {sheet.outward}, {}, 1e-5, version)}, 0,
                      version);
  // Nothing fills a gash, so there is no face to serve as seed, and the entry made from the 0
  // above is taken out.
  manager.regionSeeds.clear();
  NarrowRegion& region = manager.regions[0];
  region.state = FaceNarrowness::kNotNarrow;
  std::vector<int> zipped;
  ASSERT_EQ(region.ZipSides(manager, kTolerance, zipped, region.removalResult), kWalkDone);
  ASSERT_THAT(zipped, SizeIs(1));
  // Each side of the gash bordered one face; the edge that replaces them has a face on either
  // side, which shows that the sheet is closed there.
  EXPECT_THAT(Faces(zipped[0]), SizeIs(2));
  EXPECT_THAT(sheet.body, ChecksClean());
}

// A side edge twice as long as its partner is cut: the piece next to the tip is zipped with the
// partner, and the rest with the next edge of the other side.
TEST_F(NarrowRegionTest, ZippingCutsASideEdgeThatReachesPastItsPartner) {
  const GashedSquare sheet(1e-5);
  MX_EDGE_t nearTip = 0, nearBoundary = 0;
  MX_VERTEX_t middle = 0;
  // The cut is made by the test itself and not told to the manager, so it does not count among the
  // split records checked at the end.
  ASSERT_OK(ToMXApi::Edge::ImprintPoint(sheet.outward, PositionAlong(sheet.outward), middle,
                                        nearBoundary));
  nearTip = sheet.outward;
  // After the cut the old tag may belong to either half. If neither end of that half lies at the
  // tip, the two are swapped, because side B has to be listed from the tip outwards, as side A
  // runs.
  if (Distance(Position(EndsOf(nearTip)[0]), Position(sheet.tip)) > 1e-9 &&
      Distance(Position(EndsOf(nearTip)[1]), Position(sheet.tip)) > 1e-9) {
    std::swap(nearTip, nearBoundary);
  }
  for (const MX_EDGE_t side : {sheet.inward, nearTip, nearBoundary}) MakeTolerant(side, 2e-5);
  const int version = kCurrentBehaviour;
  LoopManager manager(kTolerance,
                      {GivenRegion({}, {sheet.inward}, {nearTip, nearBoundary}, {}, 1e-5, version)},
                      0, version);
  manager.regionSeeds.clear();
  NarrowRegion& region = manager.regions[0];
  region.state = FaceNarrowness::kNotNarrow;
  std::vector<int> zipped;
  ASSERT_EQ(region.ZipSides(manager, kTolerance, zipped, region.removalResult), kWalkDone);
  // The first zip joins nearTip with the first half of the inward edge, the second joins
  // nearBoundary with the rest.
  EXPECT_EQ(manager.zips, 2);
  EXPECT_THAT(zipped, SizeIs(2));
  for (const int edge : zipped) EXPECT_THAT(Faces(edge), SizeIs(2));
  // Only the inward edge was cut by the walk. The record lets regions that still wait find the
  // pieces of an edge they list.
  EXPECT_THAT(manager.splitRecords, SizeIs(1));
  EXPECT_THAT(sheet.body, ChecksClean());
}

TEST_F(NarrowRegionTest, ZippingStopsWhereTheSidesPartOrOneIsMissing) {
  const ChamferedBlock block(1e-5);
  const std::uint64_t before = DigestOf(block.body);
  LoopManager manager(kTolerance,
                      {GivenRegion({block.bottom}, {block.right}, {block.back}, {block.top}, 1e-5,
                                   kCurrentBehaviour)},
                      block.strip);
  NarrowRegion& region = manager.regions[0];
  std::vector<int> zipped;
  // The sides are 1e-5 apart and the tolerance is 1e-6, so no pair is within reach. The walk still
  // ends with kWalkDone: a caller learns whether anything was joined from the removal result, not
  // from this code.
  EXPECT_EQ(region.ZipSides(manager, 1e-6, zipped, region.removalResult), kWalkDone);
  EXPECT_EQ(manager.zips, 0);
  EXPECT_THAT(region.removalResult, IsEmpty());
  // The tight sides were loosened for the zip, and that is all.
  EXPECT_EQ(Precision(block.right), 1e-7);
  EXPECT_EQ(Precision(block.back), 1e-7);
  EXPECT_THAT(manager.splitRecords, IsEmpty());
  EXPECT_THAT(Faces(block.body), SizeIs(7));
  // A second digest is needed as the baseline, since the first walk has already changed the
  // precision of the sides. The refused calls that follow must not change the body beyond that.
  const std::uint64_t loosened = DigestOf(block.body);

  region.sideA.clear();
  EXPECT_EQ(region.ZipSides(manager, kTolerance, zipped, region.removalResult), kWalkOneSideEmpty);
  EXPECT_EQ(region.KnitSides(manager, kTolerance, false, block.strip, zipped, region.removalResult),
            kWalkFailed);  // it has end edges, and no side to delete
  region.start.endEdges.clear();
  region.finish.endEdges.clear();
  EXPECT_EQ(region.KnitSides(manager, kTolerance, false, block.strip, zipped, region.removalResult),
            kWalkFailed);  // it no longer covers its face
  EXPECT_EQ(DigestOf(block.body), loosened);
  EXPECT_NE(loosened, before);
}

// The edge of a narrow wedge that reaches farther is cut opposite the other's far end.
TEST_F(NarrowRegionTest, TheLongerSideOfAWedgeIsCutToMatchTheShorter) {
  struct Case {
    const char* name;
    double longer;
    int version;
    bool cut;
  };
  // The longer side ends at x = 0.065 or 0.05 and the shorter at 0.05, so the lengths are as 1.3
  // to 1 or equal. In the equal case the far vertices are 2e-5 apart, less than the tolerance of
  // 1e-4, and count as meeting.
  for (const auto& [name, longer, version, cut] : {
           Case{"lengths 1 to 1.3", 0.065, kCurrentBehaviour, true},
           Case{"far vertices that meet", 0.05, kCurrentBehaviour, false},
           Case{"lengths 1 to 1.3 before 16.1", 0.065, Release(15, 0, 0), true},
       }) {
    SCOPED_TRACE(name);
    // Both edges start at the origin and part slowly: at x = 0.05 they are about 1.8e-5 apart in
    // the longer wedges, still within the tolerance.
    const MX_BODY_t sheet =
        PolygonSheet({{0, 0, 0}, {longer, -1e-5, 0}, {longer, 0.03, 0}, {0.05, 1e-5, 0}});
    const MX_EDGE_t shorter = EdgeAt(sheet, {0.025, 0.5e-5, 0});
    const MX_EDGE_t longest = EdgeAt(sheet, {longer / 2, -0.5e-5, 0});
    const auto ends = EndsOf(longest);
    NarrowRegion region(version);
    MX_EDGE_t piece = 0;
    MX_VERTEX_t vertex = 0;
    bool onA = true;
    ASSERT_TRUE(region.ImprintMatchingPoint(shorter, longest, kTolerance, piece, vertex, onA));
    // Finding nothing to cut is a success too: the call returns true and leaves the piece at 0, so
    // callers have to test the piece.
    EXPECT_EQ(piece != 0, cut);
    if (!cut) continue;
    EXPECT_FALSE(onA);
    EXPECT_NEAR(Position(vertex).x, 0.05, 1e-6);
    // Which tag keeps the part next to the shared vertex depends on the version: now it is the new
    // piece, while the old tag stays with the remaining 0.015; before 16.1 the old tag kept the
    // 0.05 near the vertex.
    const MX_EDGE_t nextToShared = version == kCurrentBehaviour ? piece : longest;
    EXPECT_NEAR(LengthOf(nextToShared), 0.05, 1e-6);
    if (version == kCurrentBehaviour) {
      EXPECT_EQ(EndsOf(longest)[1], ends[1]);  // turned back after the cut
    }
    EXPECT_THAT(sheet, ChecksClean());
  }
}

}  // namespace
}  // namespace mendrix
