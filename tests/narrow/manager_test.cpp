// The narrow-feature manager: its find, its measures of edges and faces, the grouping of regions
// and its change records.
#include <gmock/gmock.h>

#include "api/version.h"
#include "core/narrow/manager/narrow_feature_manager.h"
#include "kernel/values/vector.h"
#include "narrow_models.h"
#include "support/builders.h"
#include "support/checks.h"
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
using NarrowManager = OperationTest;

// The strip is 1e-5 wide, so the tolerance of 1e-4 is ten times its width and the one of 1e-6 a
// tenth of it. The same two edges must therefore be one pair for the first manager and lie apart
// for the second.
TEST_F(NarrowManager, MeasuresTheSidesOfAStripAsOnePairWithinTheTolerance) {
  const ChamferedBlock block(1e-5);
  LoopManager wide({block.strip}, 1e-4);
  double distance = 0.0;
  MX_EDGE_t nearEdge = 0;
  ASSERT_EQ(wide.EdgeToEdgeDistance(block.right, block.back, distance, &nearEdge, nullptr, nullptr),
            MX_ERROR_none);
  EXPECT_NEAR(distance, 1e-5, 1e-7);

  NarrowRegion region(kCurrentBehaviour);
  std::array<bool, 4> ends{};
  EXPECT_EQ(region.ClassifyEdgePair(block.right, block.back, wide, distance, nearEdge, ends),
            kPairWithin);
  EXPECT_NEAR(distance, 1e-5, 1e-7);
  LoopManager tight({block.strip}, 1e-6);
  EXPECT_EQ(region.ClassifyEdgePair(block.right, block.back, tight, distance, nearEdge, ends),
            kPairApart);
  // IsBeyondTolerance has to agree with ClassifyEdgePair for both managers, as the two answer the
  // same question about the same pair.
  EXPECT_FALSE(wide.IsBeyondTolerance(block.right, block.back));
  EXPECT_TRUE(tight.IsBeyondTolerance(block.right, block.back));
}

// A face whose faceting is ambiguous is not classified, and is asked again next time.
TEST_F(NarrowManager, ClassifiesTheStripAsNarrowAndKeepsOnlyMeasuredAnswers) {
  const ChamferedBlock block(1e-5);
  const MX_FACE_t left = Faces(block.body)[6];
  LoopManager manager({block.strip}, 1e-4);
  // This call must come before the failure is set: it stores the strip's answer, which the next
  // call can then give although every faceting fails.
  EXPECT_EQ(manager.ClassifyFace(block.strip), FaceNarrowness::kNarrow);
  Fail("MX_TOPOL_facet_2", MX_ERROR_no_unique_answer, {.times = kAlways});
  EXPECT_EQ(manager.ClassifyFace(block.strip), FaceNarrowness::kNarrow);
  // The left face has no stored answer, so the failed faceting shows through as unclassified.
  EXPECT_EQ(manager.ClassifyFace(left), FaceNarrowness::kUnclassified);
  ClearFailures();
  // One entry means that the strip was kept and the unclassified left face was not, so the left
  // face can still be measured later.
  EXPECT_EQ(manager.faceClasses.size(), 1u);
  // The constructor was given only a face, yet the manager knows the body that the face belongs
  // to.
  EXPECT_EQ(manager.body, block.body);
}

TEST_F(NarrowManager, AnEdgeLengthIsCachedOnlyWhenItWasMeasured) {
  const ChamferedBlock block(1e-5);
  LoopManager manager({block.strip}, 1e-4);
  Fail("MX_EDGE_ask_geometry", MX_ERROR_missing_geometry, {.times = kAlways});
  // The edge is asked twice while the geometry call keeps failing. Had the first kNotMeasured been
  // stored, the measurement after ClearFailures would return it again and not 0.1.
  EXPECT_EQ(manager.GetEdgeLength(block.right), kNotMeasured);
  EXPECT_EQ(manager.GetEdgeLength(block.right), kNotMeasured);
  ClearFailures();
  EXPECT_NEAR(manager.GetEdgeLength(block.right), 0.1, 1e-12);
  EXPECT_EQ(manager.edgeLengths.count(block.right), 1u);
}

// Where the kernel finds no nearest point, the vertex nearer to the point answers.
TEST_F(NarrowManager, APointFallsBackToTheNearerVertexOfTheEdge) {
  const ChamferedBlock block(1e-5);
  const auto [start, end] = EndsOf(block.right);
  for (const MX_VERTEX_t nearer : {start, end}) {
    SCOPED_TRACE(nearer == start ? "start" : "end");
    LoopManager manager({block.strip}, 1e-4);
    // The point lies 0.001 from the chosen vertex. The edge is 0.1 long, so its other vertex is at
    // least 0.099 away and the choice is never close. Both ends are tried so that an answer that
    // simply takes the first vertex fails.
    const MX_VECTOR_t point = Position(nearer) + MX_VECTOR_t{0.001, 0, 0};
    Fail("MX_TOPOL_range_geom", MX_ERROR_no_range);
    MX_VECTOR_t foot{};
    double distance = 0.0;
    ASSERT_TRUE(manager.PointToEdgeDistance(point, block.right, foot, distance));
    EXPECT_NEAR(Distance(foot, Position(nearer)), 0.0, 1e-12);
    EXPECT_NEAR(distance, 0.001, 1e-12);
  }
  // At release 31.0.0 the same kernel answer is not replaced by a vertex: the call returns false,
  // even for a point that lies exactly on the start vertex.
  LoopManager early({block.strip}, 1e-4, Release(31, 0, 0));
  Fail("MX_TOPOL_range_geom", MX_ERROR_no_range);
  MX_VECTOR_t foot{};
  double distance = 0.0;
  EXPECT_FALSE(early.PointToEdgeDistance(Position(start), block.right, foot, distance));
}

TEST_F(NarrowManager, FindsNoRegionInAPlainBlockOrAFaceOfOneEdge) {
  const MX_BODY_t block = Block();
  const MX_BODY_t cylinder = CylinderBody();
  Tags faces = Faces(block);
  faces.push_back(Faces(cylinder)[1]);
  LoopManager manager(faces, 1e-4);
  EXPECT_EQ(manager.Find(), kNarrowSuccess);
  EXPECT_EQ(manager.detections, 1);
  // Detect adds one seed for each face in the order given: six from the block and then one from
  // the cylinder, which is why the last seed is the loop with a single edge.
  EXPECT_EQ(manager.seeds.size(), 7u);
  EXPECT_EQ(manager.seeds.back().size(), 1u);
  EXPECT_THAT(manager.regions, IsEmpty());
}

TEST_F(NarrowManager, AManagerOfGivenRegionsOnlyFiltersThem) {
  const ChamferedBlock block(1e-5);
  // The region's width of 1e-5 is below the tolerance of 1e-4, so the filter has no reason to drop
  // it.
  LoopManager manager(1e-4,
                      {GivenRegion({block.bottom}, {block.right}, {block.back}, {block.top}, 1e-5)},
                      block.strip);
  EXPECT_EQ(manager.width, -1.0);
  EXPECT_EQ(manager.Find(), kNarrowSuccess);
  // Zero detections show that Find did not go through Detect, which would have added seeds from
  // faces.
  EXPECT_EQ(manager.detections, 0);
  EXPECT_EQ(manager.regions.size(), 1u);
}

TEST_F(NarrowManager, AKeptRegionMarksItsEdgesAndItsSeed) {
  const ChamferedBlock block(1e-5);
  LoopManager manager({block.strip}, 1e-4);
  // The manager has one face, so 3 is no position in its list. The number only has to come back
  // unchanged from regionSeeds under the region's own index, 0.
  manager.AddRegion(GivenRegion({block.bottom}, {block.right}, {block.back}, {block.top}, 1e-5), 3);
  EXPECT_EQ(manager.regions[0].index, 0);
  EXPECT_EQ(manager.regionSeeds.at(0), 3);
  for (const MX_EDGE_t edge : {block.right, block.back, block.bottom, block.top}) {
    EXPECT_TRUE(manager.IsRegionEdge(edge));
  }
  // 0 is the null tag. It must not count as a region edge, or an edge that was not found would
  // look like a part of the region.
  EXPECT_FALSE(manager.IsRegionEdge(0));
  EXPECT_FALSE(manager.IsRegionEdge(Edges(Faces(block.body)[2])[0]));
}

TEST_F(NarrowManager, GroupsTouchingRegionsByTheirSummedWidth) {
  struct Case {
    const char* name;
    int version;
    bool connected;
    double width;
    std::size_t narrow, wide;
  };
  // Each case groups two copies of one region, so the summed width is twice the given one: 3e-5
  // gives 6e-5, below the tolerance of 1e-4, and 5e-5 gives exactly 1e-4. Doubling is exact in
  // floating point, so the third case really tests equality, which counts as wide.
  for (const auto& [name, version, connected, width, narrow, wide] : {
           Case{"narrow group", kCurrentBehaviour, true, 3e-5, 1, 0},
           Case{"not connected", kCurrentBehaviour, false, 3e-5, 0, 0},
           Case{"summed width reaches the tolerance", kCurrentBehaviour, true, 5e-5, 0, 1},
           Case{"wide groups dropped before 32.0.7", Release(32, 0, 0), true, 5e-5, 0, 0},
       }) {
    SCOPED_TRACE(name);
    const ChamferedBlock block(1e-5);
    const NarrowRegion region =
        GivenRegion({block.bottom}, {block.right}, {block.back}, {block.top}, width, version);
    LoopManager manager(1e-4, {region, region}, block.strip, version);
    manager.groupRegions = true;
    // AreRegionsConnected returns this flag for every pair, so the case decides about contact and
    // the geometry does not.
    manager.connectAll = connected;
    ASSERT_TRUE(manager.GroupRegions());
    EXPECT_EQ(manager.regionGroups.size(), narrow);
    EXPECT_EQ(manager.wideRegionGroups.size(), wide);
    // Only the two members of a narrow group are entered as grouped; those of a wide group are
    // not.
    EXPECT_EQ(manager.groupedRegions.size(), 2 * narrow);
    if (narrow) {
      EXPECT_THAT(manager.regionGroups[0], ElementsAre(0, 1));
    }
  }
}

TEST_F(NarrowManager, OrdersAGroupByWidthFromRelease16_1) {
  const ChamferedBlock block(1e-5);
  for (const auto& [version, expected] :
       {std::pair{kCurrentBehaviour, std::vector<int>{1, 2, 0}},
        std::pair{Release(15, 0, 0), std::vector<int>{0, 1, 2}}}) {
    std::vector<NarrowRegion> given;
    // The widths belong to indices 0, 1 and 2, so the narrowest first gives 1 (1e-5), 2 (2e-5), 0
    // (3e-5). Release 15.0.0 keeps the order it was given.
    for (const double width : {3e-5, 1e-5, 2e-5}) {
      given.push_back(GivenRegion({}, {block.right}, {block.back}, {}, width, version));
    }
    LoopManager manager(1e-4, given, block.strip, version);
    std::vector<int> order;
    ASSERT_TRUE(manager.OrderRegionsByWidth(order, {0, 1, 2}));
    EXPECT_EQ(order, expected);
  }
}

TEST_F(NarrowManager, AFaultThatMovedToTheNewSurfaceOfItsFaceIsNotNew) {
  const MX_BODY_t block = Block();
  const MX_FACE_t face = Faces(block)[0];
  const MX_BODY_t gone = Block();
  const MX_EDGE_t deadTag = Edges(gone)[0];
  // Deleting the body leaves a tag that names nothing any more, as happens when an edge with a
  // fault is replaced. Only faultFaces still ties it to a face.
  ASSERT_OK(MX_ENTITY_delete(1, &gone));
  const FaultRecord before{.token = MX_FAULT_mesh_3, .entity1 = deadTag};
  const FaultRecord after{.token = MX_FAULT_mesh_3, .entity1 = SurfOf(face)};
  for (const auto& [version, expected] :
       {std::pair{kCurrentBehaviour, false}, std::pair{Release(38, 0, 0), true}}) {
    LoopManager manager({face}, 1e-4, version);
    manager.faultFaces[deadTag] = face;
    // Starting from true makes sure that the expected false was written by the call.
    bool newFault = true;
    ASSERT_TRUE(manager.CompareFaultLists({before}, {after}, newFault));
    EXPECT_EQ(newFault, expected);
    // With no earlier fault to match, the same record is new in both versions; a fault that has
    // gone, as in the last call, is not.
    ASSERT_TRUE(manager.CompareFaultLists({}, {after}, newFault));
    EXPECT_TRUE(newFault);
    ASSERT_TRUE(manager.CompareFaultLists({before}, {}, newFault));
    EXPECT_FALSE(newFault);
  }
}

TEST_F(NarrowManager, ResolvesSplitAndReplacedEntitiesToThoseThatStandForThemNow) {
  const MX_BODY_t block = Block();
  const Tags edges = Edges(block);
  const MX_EDGE_t e = edges[0], f = edges[1], g = edges[2];
  for (const auto& [version, discards] :
       {std::pair{kCurrentBehaviour, true}, std::pair{Release(36, 0, 0), false}}) {
    LoopManager manager({Faces(block)[0]}, 1e-4, version);
    manager.RecordSplit(e, f);
    // The serial is read between the two records, so discarding from it takes back the replacement
    // of f by g but leaves the split of e. Then e stands for e and f again. At release 36.0.0
    // nothing is taken back and the answer stays e and g.
    const std::int64_t replacedAt = manager.changeSerial;
    manager.RecordReplacement(f, g);
    std::vector<int> current;
    ASSERT_TRUE(manager.ResolveCurrentEntities(e, current));
    EXPECT_EQ(current, (std::vector<int>{e, g}));
    manager.DiscardChangesSince(replacedAt);
    ASSERT_TRUE(manager.ResolveCurrentEntities(e, current));
    const std::vector<int> expected = discards ? std::vector<int>{e, f} : std::vector<int>{e, g};
    EXPECT_EQ(current, expected);
  }
}

TEST_F(NarrowManager, ChangeRecordsIgnoreNoChangesAndEndOnCycles) {
  const MX_BODY_t block = Block();
  const Tags edges = Edges(block);
  const Tags vertices = Vertices(block);
  LoopManager manager({Faces(block)[0]}, 1e-4);
  // Replacing or splitting an entity into itself changes nothing, so neither call may advance the
  // serial or leave a record.
  manager.RecordReplacement(edges[0], edges[0]);
  manager.RecordSplit(edges[0], edges[0]);
  EXPECT_EQ(manager.changeSerial, 1);
  EXPECT_THAT(manager.replacementRecords, IsEmpty());

  manager.RecordEdgeVertices(edges[0], vertices[0], vertices[1]);
  // The second record for the same edge is ignored: the lookup must give the vertices recorded
  // first, 0 and 1, and not 2 and 3.
  manager.RecordEdgeVertices(edges[0], vertices[2], vertices[3]);
  MX_VERTEX_t first = 0, second = 0;
  ASSERT_TRUE(manager.LookupEdgeVertices(edges[0], first, second));
  EXPECT_EQ(first, vertices[0]);
  EXPECT_EQ(second, vertices[1]);
  EXPECT_FALSE(manager.LookupEdgeVertices(edges[1], first, second));
  // A failed lookup also clears its outputs, so the vertices of the lookup before it do not
  // linger.
  EXPECT_EQ(first, 0);

  // The two records form a ring, 0 to 1 and 1 to 0. Following them has to stop on return to the
  // start, and the live edge then stands for itself.
  manager.RecordReplacement(edges[0], edges[1]);
  manager.RecordReplacement(edges[1], edges[0]);
  std::vector<int> current;
  ASSERT_TRUE(manager.ResolveCurrentEntities(edges[0], current));
  EXPECT_THAT(current, ElementsAre(edges[0]));

  const MX_BODY_t gone = Block();
  const MX_EDGE_t deadTag = Edges(gone)[0];
  ASSERT_OK(MX_ENTITY_delete(1, &gone));
  // A deleted entity with no record has nothing standing for it. That is an empty result and not a
  // failure, and it also replaces what current held before.
  ASSERT_TRUE(manager.ResolveCurrentEntities(deadTag, current));
  EXPECT_THAT(current, IsEmpty());
}

// Regions of two faces that meet smoothly are taken out by one surface over both faces, which
// then merge; faces that meet at an edge are left as they are.
TEST_F(NarrowManager, AWideGroupOfRegionsIsRefittedAsOneFace) {
  const GashedSquare sheet(1e-5);
  const double area = Area(sheet.body);
  LoopManager manager({sheet.left, sheet.right}, 1e-4);
  // Each region is 6e-5 wide, within the tolerance of 1e-4, but the two together make 1.2e-4,
  // which is what makes the group wide.
  const NarrowRegion region = GivenRegion({}, {sheet.inward}, {sheet.outward}, {}, 6e-5);
  ASSERT_TRUE(region.HasEdges());
  // The same edges are added for seeds 0 and 1, the positions of the left and right face in the
  // manager's list, so the group spans both faces.
  manager.AddRegion(region, 0);
  manager.AddRegion(region, 1);
  EXPECT_EQ(manager.RefitWideRegionGroup({0, 1}), kNarrowSuccess);
  EXPECT_THAT(Faces(sheet.body), SizeIs(1));
  EXPECT_THAT(sheet.body, ChecksClean());
  // An unchanged area shows that the merged face still covers both old ones and that neither was
  // simply removed.
  EXPECT_NEAR(Area(sheet.body), area, 1e-9);

  const ChamferedBlock block(1e-5);
  const std::uint64_t before = DigestOf(block.body);
  LoopManager sharp({block.strip, Faces(block.body)[3]}, 1e-4);
  const NarrowRegion strip =
      GivenRegion({block.bottom}, {block.right}, {block.back}, {block.top}, 6e-5);
  sharp.AddRegion(strip, 0);
  sharp.AddRegion(strip, 1);
  // Success does not mean that a refit took place: here the faces meet at an edge, and only the
  // equal digests tell that the body was left alone.
  EXPECT_EQ(sharp.RefitWideRegionGroup({0, 1}), kNarrowSuccess);
  EXPECT_EQ(DigestOf(block.body), before);
}

}  // namespace
}  // namespace mendrix
