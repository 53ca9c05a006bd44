// The measures of coincident edges and faces and the caches that keep them for one run.
#include <set>
#include <vector>

#include <gmock/gmock.h>

#include "core/bodyheal/remove_body_errors/coincidence_caches.h"
#include "support/builders.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace {

using namespace support;
using mendrix::CoincidenceCaches;

using CoincidenceMeasures = OperationTest;

// One set of caches serves three measurements of the same edge, so the later calls can show what
// an earlier one left behind. The order of the calls matters: the exchanged question must follow
// the one that filled the cache.
TEST_F(CoincidenceMeasures, MeasuresHowMuchOfAnEdgeRunsAlongAnotherOnce) {
  const MX_BODY_t block = Block();
  // The copy lies exactly on the block, so its edges coincide with the block's while having tags
  // of their own.
  const MX_BODY_t copy = CopyOf(block);
  const MX_BODY_t far = Block(0.1, 0.1, 0.1, {1, 0, 0});
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  const MX_EDGE_t twin = EdgeAt(copy, {0.05, 0, 0});
  // Half as long, along the same line.
  const MX_EDGE_t half = EdgeAt(Block(0.05, 0.1, 0.1), {0.025, 0, 0});
  CoincidenceCaches caches;
  // A fraction cannot be -1, so a value that passes below must have been written by the call.
  double a = -1;
  double b = -1;
  ASSERT_TRUE(
      mendrix::EdgeOverlapFractions(edge, twin, caches.chordTrees, caches.edgePairFractions, a, b));
  EXPECT_NEAR(a, 1.0, 1e-6);
  EXPECT_NEAR(b, 1.0, 1e-6);
  ASSERT_TRUE(
      mendrix::EdgeOverlapFractions(edge, half, caches.chordTrees, caches.edgePairFractions, a, b));
  // The first edge is 0.1 long and the second covers 0.05 of it, so a is 0.05 / 0.1 = 0.5 while b
  // is the whole of the shorter edge.
  EXPECT_NEAR(a, 0.5, 0.02);
  EXPECT_NEAR(b, 1.0, 1e-6);
  // Asked the other way round, the answer comes from the cache with the roles exchanged.
  const int builds = CallCount();
  ASSERT_TRUE(
      mendrix::EdgeOverlapFractions(half, edge, caches.chordTrees, caches.edgePairFractions, a, b));
  // An unchanged count shows that the exchanged question needed no further counted call.
  EXPECT_EQ(CallCount(), builds);
  EXPECT_NEAR(a, 1.0, 1e-6);
  EXPECT_NEAR(b, 0.5, 0.02);
  // Edges whose boxes lie apart overlap by nothing, and that is not kept.
  const std::size_t kept = caches.edgePairFractions.size();
  // The far edge starts at x = 1 and this one ends at x = 0.1. No overlap is still a successful
  // measurement, so the result is true with both fractions at 0.
  ASSERT_TRUE(mendrix::EdgeOverlapFractions(edge, EdgeAt(far, {1.05, 0, 0}), caches.chordTrees,
                                            caches.edgePairFractions, a, b));
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(b, 0.0);
  EXPECT_EQ(caches.edgePairFractions.size(), kept);
}

TEST_F(CoincidenceMeasures, CollectsTheEdgesOfTwoFacesThatLieOnEachOther) {
  const MX_BODY_t block = Block();
  const MX_BODY_t copy = CopyOf(block);
  const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1});
  const MX_FACE_t twin = FaceAt(copy, {0.05, 0.05, 0.1});
  CoincidenceCaches caches;
  std::set<int> topEdges;
  std::set<int> twinEdges;
  // The result tells whether the sets grew, not whether the measuring worked: empty sets gain four
  // edges each here, and the same call with the filled sets returns false.
  ASSERT_TRUE(mendrix::CollectOverlappingEdges(top, twin, caches.chordTrees,
                                               caches.edgePairFractions, 0.8, topEdges, twinEdges));
  EXPECT_EQ(topEdges.size(), 4u);
  EXPECT_EQ(twinEdges.size(), 4u);
  // Nothing more to add.
  EXPECT_FALSE(mendrix::CollectOverlappingEdges(
      top, twin, caches.chordTrees, caches.edgePairFractions, 0.8, topEdges, twinEdges));
  std::set<int> onTop;
  // The order of the faces matters: the edges collected are those of the second face that lie on
  // the first, hence the comparison with the twin's edges.
  ASSERT_TRUE(mendrix::CollectEdgesOnFace(top, twin, caches.chordTrees, caches.facetTrees,
                                          caches.edgeOnFaceFractions, 0.8, onTop));
  const Tags twinsEdges = Edges(twin);
  EXPECT_EQ(onTop, std::set<int>(twinsEdges.begin(), twinsEdges.end()));
  // The bottom's edges lie apart from the top.
  std::set<int> none;
  EXPECT_FALSE(mendrix::CollectEdgesOnFace(top, FaceAt(copy, {0.05, 0.05, 0}), caches.chordTrees,
                                           caches.facetTrees, caches.edgeOnFaceFractions, 0.8,
                                           none));
  EXPECT_TRUE(none.empty());
}

TEST_F(CoincidenceMeasures, AreasAndBoxesFallBackWhenTheyCannotBeMeasured) {
  const MX_BODY_t block = Block();
  CoincidenceCaches caches;
  const Tags blockFaces = Faces(block);
  const std::set<int> faces(blockFaces.begin(), blockFaces.end());
  // Six faces of 0.1 by 0.1 give 6 * 0.01 = 0.06.
  EXPECT_NEAR(mendrix::SumFaceAreas(faces, caches.areas, caches.facetTrees), 0.06, 1e-9);
  // No face at all: neither measured nor faceted.
  EXPECT_EQ(mendrix::CachedFaceArea(987654, caches.areas, caches.facetTrees), 100.0);
  EXPECT_EQ(mendrix::FaceFacetBoxTree(987654, caches.facetTrees), nullptr);

  mendrix::TopolBoxCache boxes;
  // A tag without a box gets one reaching from -1 to 1 instead of an error, so callers receive a
  // usable box in either case.
  const MX_BOX_t unknown = mendrix::CachedTopolBox(987654, boxes);
  EXPECT_EQ(unknown.xmin, -1);
  EXPECT_EQ(unknown.zmax, 1);
  // The cache is the one already asked about the unknown tag. An extent of 0.1 rather than 2 shows
  // that the fallback box does not spread into the box of real faces.
  const MX_BOX_t all = mendrix::BoxOfFaceSet(faces, boxes);
  EXPECT_NEAR(all.xmax - all.xmin, 0.1, 1e-9);
  EXPECT_NEAR(all.zmax - all.zmin, 0.1, 1e-9);
}

}  // namespace
