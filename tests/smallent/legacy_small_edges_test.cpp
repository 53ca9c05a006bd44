// The small-edge search and removal of early releases, and the collapse of one small edge.
#include <gmock/gmock.h>

#include <vormel/attach.h>
#include <vormel/euler.h>
#include <vormel/face_geometry.h>

#include "core/healutil/merging/short_edge_collapse.h"
#include "core/healutil/tiny_feature_attrib.h"
#include "core/smallent/edges/legacy_small_edge_finder.h"
#include "core/smallent/small_entities.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;
using LegacySmallEdges = OperationTest;

constexpr double kBound = 1e-4;
constexpr double kAngleBound = 0.5;

bool Exists(MX_ENTITY_t entity) {
  MX_LOGICAL_t is = false;
  return MX_ENTITY_is(entity, &is) == 0 && is;
}

// Splits pieces of 1e-5 off the upright edge at x = y = 0.1, 0.03 before its end, in order.
std::vector<MX_EDGE_t> PlantPieces(MX_BODY_t block, int count) {
  const MX_EDGE_t run = AddShortEdge(EdgeAt(block, {0.1, 0.1, 0.05}), count * 1e-5 + 0.03);
  AddShortEdge(run, 0.03);
  std::vector<MX_EDGE_t> pieces{run};
  for (int k = 1; k < count; ++k) pieces.insert(pieces.begin() + 1, AddShortEdge(run, 1e-5));
  return pieces;
}

TEST_F(LegacySmallEdges, CollapsesALoneShortEdgeAndKeepsTheBody) {
  const MX_BODY_t block = Block();
  const double volume = Volume(block);
  const MX_EDGE_t piece = PlantPieces(block, 1)[0];
  LegacySmallEdgeFinder finder(block, kBound, kAngleBound);
  std::vector<LegacySmallEdgeFinder::Chain> chains;
  ASSERT_EQ(finder.IdentifyChains(chains), 0);
  // Seen from the loops of both its faces, kept once.
  ASSERT_THAT(chains, ElementsAre(ElementsAre(piece)));
  double stored = 0.0;
  EXPECT_EQ(TinyFeatureEdgeAttrib(piece).AskTinyFeatureLength(stored), 0);
  EXPECT_NEAR(stored, 1e-5, 1e-9);

  std::vector<double> lengths;
  std::vector<bool> removed;
  EXPECT_EQ(finder.RemoveChains(chains, lengths, removed), 0);
  EXPECT_THAT(removed, ElementsAre(true));
  ASSERT_THAT(lengths, SizeIs(1));
  EXPECT_NEAR(lengths[0], 1e-5, 1e-9);
  EXPECT_FALSE(Exists(piece));
  EXPECT_THAT(Edges(block), SizeIs(13));
  EXPECT_THAT(block, ChecksClean());
  EXPECT_NEAR(Volume(block), volume, 1e-3 * volume);
}

TEST_F(LegacySmallEdges, LeavesLongerChainsAndLinksEdgesWithShortNeighbours) {
  const MX_BODY_t block = Block();
  const std::vector<MX_EDGE_t> pieces = PlantPieces(block, 3);
  // 1e-5 and 1.5e-5 in line: each shorter than twice the other.
  const MX_EDGE_t lone = AddShortEdge(EdgeAt(block, {0.05, 0, 0}), 2.5e-5);
  const MX_EDGE_t neighbour = AddShortEdge(lone, 1.5e-5);
  LegacySmallEdgeFinder finder(Faces(block), kBound, kAngleBound);
  EXPECT_EQ(finder.body, block);
  std::vector<LegacySmallEdgeFinder::Chain> chains;
  ASSERT_EQ(finder.IdentifyChains(chains), 0);
  EXPECT_THAT(chains, UnorderedElementsAre(::testing::UnorderedElementsAreArray(pieces),
                                           UnorderedElementsAre(lone, neighbour)));
  // Each edge alone, though, is linked to its short neighbour and left for the clusters.
  const std::vector<LegacySmallEdgeFinder::Chain> singles = {{lone}, {neighbour}};
  std::vector<double> lengths;
  std::vector<bool> removed;
  finder.RemoveChains(chains, lengths, removed);
  finder.RemoveChains(singles, lengths, removed);
  EXPECT_THAT(removed, ElementsAre(false, false, false, false));
  std::vector<int> linked;
  TinyFeatureEdgeAttrib(lone).AskLinkedSmallEdges(linked);
  EXPECT_THAT(linked, ElementsAre(neighbour));
  EXPECT_TRUE(Exists(lone));
  EXPECT_TRUE(Exists(neighbour));
  for (const MX_EDGE_t piece : pieces) EXPECT_TRUE(Exists(piece));

  // A chain as long as the bound counts as too long.
  LegacySmallEdgeFinder tight(block, 1e-5, kAngleBound);
  tight.RemoveChains({{pieces[0]}}, lengths, removed);
  EXPECT_FALSE(removed.back());
}

TEST_F(LegacySmallEdges, ACollapseIsReportedOnlyWhenTheEdgeIsGone) {
  // A sheet's short edge with a twin between the same vertices, which bulges far into the sheet:
  // the collapse leaves it alone.
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t piece = AddShortEdge(EdgeAt(sheet, {0.05, 0, 0}), 1e-5);
  const MX_FACE_t face = Faces(sheet)[0];
  const MX_FIN_t pieceFin = FinOf(piece, face);
  MX_FIN_t before = MX_ENTITY_null;
  ASSERT_EQ(MX_FIN_ask_previous_in_loop(pieceFin, &before), 0);
  MX_LOOP_t loop = MX_ENTITY_null;
  ASSERT_EQ(MX_FIN_ask_loop(pieceFin, &loop), 0);
  MX_FACE_t lens = MX_ENTITY_null;
  MX_EDGE_t twin = MX_ENTITY_null;
  ASSERT_EQ(MX_LOOP_euler_make_edge_face(loop, before, pieceFin, &lens, &twin), 0);
  const auto [start, end] = EndsOf(twin);
  const MX_CURVE_t bulge = NewPolyline({Position(start), {0.05 + 5e-6, 0.02, 0}, Position(end)});
  ASSERT_EQ(MX_EDGE_attach_curves(1, &twin, &bulge), 0);
  MX_SURF_t surf = SurfOf(face);
  MX_LOGICAL_t sense = true;
  ASSERT_EQ(MX_FACE_attach_surfs(1, &lens, &surf, &sense), 0);

  EXPECT_EQ(CollapseSmallEdge(piece), -1);
  EXPECT_TRUE(Exists(piece));
  // Though the collapse beneath it answers true.
  EXPECT_TRUE(CollapseShortEdge(KeptVertex::kEnd, piece, kBound, false));
  EXPECT_TRUE(Exists(piece));

  // A long edge is not collapsed; a short one without a twin is.
  const MX_BODY_t block = Block();
  EXPECT_EQ(CollapseSmallEdge(EdgeAt(block, {0.05, 0, 0})), -1);
  const MX_EDGE_t shortEdge = PlantPieces(block, 1)[0];
  EXPECT_EQ(CollapseSmallEdge(shortEdge), 0);
  EXPECT_FALSE(Exists(shortEdge));
  EXPECT_THAT(block, ChecksClean());
}

}  // namespace
}  // namespace mendrix
