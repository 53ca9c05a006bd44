// Removing chains of short edges from real bodies: each chain goes onto a kept edge, and the body
// stays sound and keeps its shape.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <gmock/gmock.h>

#include <vormel/bform.h>
#include <vormel/precision.h>

#include "api/version.h"
#include "chain_models.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/narrow/chains/chain_replacement.h"
#include "core/narrow/chains/small_edge_chain_finder.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/space.h"

namespace mendrix {
namespace {

using namespace support;
using namespace chaintest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ChainRemoval = OperationTest;

constexpr double kBound = 1e-4;

MX_EDGE_t UprightEdge(MX_BODY_t block) { return EdgeAt(block, {0.1, 0.1, 0.05}); }

struct Case {
  const char* name;
  int pieces;
  double pieceLength;
  int version;
};

TEST_F(ChainRemoval, APlantedChainGoesAndTheBodyKeepsItsShape) {
  for (const Case& c :
       {Case{"one", 1, 1e-5, kCurrentBehaviour}, Case{"three", 3, 1e-5, kCurrentBehaviour},
        Case{"short pieces", 4, 1e-6, kCurrentBehaviour},
        Case{"release 27", 3, 1e-5, Release(27, 0, 0)},
        Case{"release 33", 2, 5e-6, Release(33, 0, 0)}}) {
    SCOPED_TRACE(c.name);
    const MX_BODY_t block = Block();
    const double volume = Volume(block);
    const std::vector<MX_EDGE_t> planted = PlantChain(UprightEdge(block), c.pieces, c.pieceLength);
    SmallEdgeChainFinder finder(block, kBound, kBound, kBound, c.version);
    ASSERT_TRUE(finder.Find());
    ASSERT_THAT(finder.chains, SizeIs(1));
    EXPECT_TRUE(finder.Remove());
    std::vector<bool> statuses;
    finder.GetChainStatuses(statuses);
    EXPECT_THAT(statuses, ElementsAre(true));
    for (const MX_EDGE_t piece : planted) EXPECT_FALSE(IsEntity(piece));
    EXPECT_THAT(Edges(block), SizeIs(13));  // the tail split off stays
    EXPECT_THAT(block, ChecksClean());
    EXPECT_NEAR(Volume(block), volume, 1e-3 * volume);
    std::vector<int> surviving;
    finder.GetSurvivingEdges(surviving);
    ASSERT_THAT(surviving, SizeIs(1));
    EXPECT_GT(LengthOf(surviving[0]), 0.03);
  }
}

TEST_F(ChainRemoval, AChainGoesOntoATolerantNeighbourToo) {
  const MX_BODY_t block = Block();
  const double volume = Volume(block);
  const MX_EDGE_t upright = UprightEdge(block);
  const std::vector<MX_EDGE_t> planted = PlantChain(upright, 2, 1e-5);
  // Both neighbours tolerant, so whichever is kept has curves on its fins only.
  MakeTolerant(upright, 1e-6);
  MakeTolerant(EdgeAt(block, {0.1, 0.1, 0.099}), 1e-6);
  SmallEdgeChainFinder finder(block, kBound, kBound, kBound, kCurrentBehaviour);
  ASSERT_TRUE(finder.Find());
  ASSERT_THAT(finder.chains, SizeIs(1));
  EXPECT_TRUE(finder.Remove());
  std::vector<bool> statuses;
  finder.GetChainStatuses(statuses);
  EXPECT_THAT(statuses, ElementsAre(true));
  for (const MX_EDGE_t piece : planted) EXPECT_FALSE(IsEntity(piece));
  EXPECT_THAT(block, ChecksClean());
  EXPECT_NEAR(Volume(block), volume, 1e-3 * volume);
}

TEST_F(ChainRemoval, NothingToRemoveChangesNothing) {
  const MX_BODY_t block = Block();
  SmallEdgeChainFinder finder(block, kBound, kBound, kBound, kCurrentBehaviour);
  ASSERT_TRUE(finder.Find());
  const auto before = Digest();
  EXPECT_TRUE(finder.Remove());
  EXPECT_EQ(Digest(), before);
}

TEST_F(ChainRemoval, GivenChainsAreRemovedAndReportedByPlace) {
  const MX_BODY_t block = Block();
  const double volume = Volume(block);
  std::vector<MX_EDGE_t> first = PlantChain(UprightEdge(block), 2, 1e-5);
  std::vector<MX_EDGE_t> second = PlantChain(EdgeAt(block, {0.05, 0, 0}), 3, 2e-5);
  std::vector<MX_EDGE_t> skipping = {second[0], second[2]};
  const std::vector<MND_BODY_edge_chain_r_t> given = {
      {.n_edges = 2, .edges = first.data(), .length = nullptr},
      {.n_edges = 2, .edges = skipping.data(), .length = nullptr},
      {.n_edges = 3, .edges = second.data(), .length = nullptr},
  };
  SmallEdgeChainFinder finder(block, kBound, kBound, kBound, kCurrentBehaviour);
  std::map<int, int> indexMap;
  ASSERT_TRUE(finder.UseInputChains(3, given.data(), indexMap));
  EXPECT_THAT(indexMap, ElementsAre(std::pair(0, 0), std::pair(2, 1)));
  EXPECT_TRUE(finder.Remove());
  std::vector<bool> statuses;
  finder.GetChainStatuses(statuses);
  EXPECT_THAT(statuses, ElementsAre(true, true));
  for (const MX_EDGE_t piece : first) EXPECT_FALSE(IsEntity(piece));
  for (const MX_EDGE_t piece : second) EXPECT_FALSE(IsEntity(piece));
  EXPECT_THAT(block, ChecksClean());
  EXPECT_NEAR(Volume(block), volume, 1e-3 * volume);
}

TEST_F(ChainRemoval, ALongRunOfTangentEdgesBecomesOneEdge) {
  // As narrow-region removal asks: every run of tangent edges is a chain, and none is collapsed.
  const MX_BODY_t block = Block();
  const double volume = Volume(block);
  PlantChain(UprightEdge(block), 3, 0.01);
  SmallEdgeChainFinder finder(Faces(block), 1000.0, 1e-8, kBound, kCurrentBehaviour);
  finder.rejectLoneEdges = true;
  ASSERT_TRUE(finder.Find());
  ASSERT_THAT(finder.chains, SizeIs(1));
  EXPECT_THAT(finder.chains[0].edges, SizeIs(5));
  EXPECT_TRUE(finder.Remove());
  EXPECT_THAT(Edges(block), SizeIs(12));
  EXPECT_THAT(block, ChecksClean());
  EXPECT_NEAR(Volume(block), volume, 1e-3 * volume);
}

TEST_F(ChainRemoval, AChainGoesToItsShorterNeighbourUnlessBothStayWithinTheLimit) {
  // A piece of 1e-5 between pieces of 3e-5 and 5e-5: with a bound of 1e-4 (limit 1.2e-4) chain and
  // shorter neighbour stay within the limit, and the chain goes to the longer; with 2.5e-5 (limit
  // 3e-5) it goes to the shorter.
  for (const auto& [bound, toLonger] : {std::pair(1e-4, true), std::pair(2.5e-5, false)}) {
    SCOPED_TRACE(bound);
    const MX_BODY_t block = Block();
    std::vector<MX_EDGE_t> pieces = PlantPieces(UprightEdge(block), {3e-5, 1e-5, 5e-5});
    SmallEdgeChainFinder finder(block, bound, 1e-8, kBound, kCurrentBehaviour);
    std::map<int, int> indexMap;
    const MND_BODY_edge_chain_r_t given = {.n_edges = 1, .edges = &pieces[1], .length = nullptr};
    ASSERT_TRUE(finder.UseInputChains(1, &given, indexMap));
    ASSERT_THAT(finder.chains, SizeIs(1));
    const ChainRecord& chain = finder.chains[0];
    ASSERT_THAT((std::set<int>{chain.stopStart, chain.stopEnd}),
                ElementsAre(std::min(pieces[0], pieces[2]), std::max(pieces[0], pieces[2])));
    EXPECT_TRUE(finder.Remove());
    EXPECT_FALSE(IsEntity(pieces[1]));
    EXPECT_NEAR(LengthOf(pieces[toLonger ? 2 : 0]), toLonger ? 6e-5 : 4e-5, 1e-9);
    EXPECT_NEAR(LengthOf(pieces[toLonger ? 0 : 2]), toLonger ? 3e-5 : 5e-5, 1e-9);
    EXPECT_THAT(block, ChecksClean());
  }
}

TEST_F(ChainRemoval, TouchingChainsAreRemovedTogetherOrLeftAsTheyWere) {
  // The three edges of a tiny corner triangle are chains of one edge each that meet. Each that is
  // collapsed must leave the body sound; one whose collapse would not is put back.
  const MX_BODY_t block = CutCornerBlock(1e-5);
  const double volume = Volume(block);
  SmallEdgeChainFinder finder(block, kBound, kBound, kBound, kCurrentBehaviour);
  ASSERT_TRUE(finder.Find());
  ASSERT_THAT(finder.chains, SizeIs(3));
  EXPECT_TRUE(finder.Remove());
  std::vector<bool> statuses;
  finder.GetChainStatuses(statuses);
  ASSERT_THAT(statuses, SizeIs(3));
  EXPECT_THAT(block, ChecksClean());
  EXPECT_NEAR(Volume(block), volume, 1e-3 * volume);
  // A chain reported removed has left no edge of its own behind.
  for (std::size_t k = 0; k < 3; ++k) {
    if (!statuses[k]) continue;
    for (const int edge : finder.chains[k].edges)
      EXPECT_FALSE(IsEntity(edge) && LengthOf(edge) < kBound);
  }
}

TEST_F(ChainRemoval, FinCurvesFollowTheRunInEachFacesParameters) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = UprightEdge(block);
  const std::vector<MX_EDGE_t> planted = PlantChain(edge, 3, 1e-5);
  SmallEdgeChainFinder finder(block, kBound, kBound, kBound, kCurrentBehaviour);
  ASSERT_TRUE(finder.Find());
  ASSERT_THAT(finder.chains, SizeIs(1));
  const ChainRecord& chain = finder.chains[0];
  std::vector<int> run = chain.edges;
  run.push_back(chain.stopEnd);
  std::map<int, int> finCurves;
  ASSERT_TRUE(BuildFinCurves(chain, run, chain.stopEnd, kBound, finCurves));
  ASSERT_THAT(finCurves, SizeIs(2));
  for (const auto& [fin, curve] : finCurves) {
    ASSERT_NE(curve, 0);
    // Along the upright edge, from the chain's outer start to the stop edge's far end.
    EXPECT_LT(DistanceTo(curve, Position(EndsOf(run.front())[0])) +
                  DistanceTo(curve, Position(EndsOf(run.front())[1])) +
                  DistanceTo(curve, PositionAlong(run.back())),
              1e-8);
    MX_GEOM_t geom = curve;
    MX_ENTITY_delete(1, &geom);
  }
}

TEST_F(ChainRemoval, ChainsOnCurvedAndFacetedEdgesGoToo) {
  {
    SCOPED_TRACE("circle");
    const MX_BODY_t cylinder = CylinderBody(0.02, 0.05);
    const double volume = Volume(cylinder);
    const MX_EDGE_t rim = EdgeAt(cylinder, {0.02, 0, 0.05});
    ASSERT_NE(rim, 0);
    const double t0 = CurveInterval(CurveOf(rim)).low + 1.0;
    const double step = 1e-5 / 0.02;
    const std::vector<MX_EDGE_t> pieces =
        PlantAtParams(rim, {t0, t0 + step, t0 + 2 * step, t0 + 3 * step});
    ASSERT_THAT(pieces, SizeIs(3));
    SmallEdgeChainFinder finder(cylinder, kBound, kBound, kBound, kCurrentBehaviour);
    ASSERT_TRUE(finder.Find());
    ASSERT_THAT(finder.chains, SizeIs(1));
    EXPECT_THAT(finder.chains[0].edges, ::testing::UnorderedElementsAreArray(pieces));
    EXPECT_TRUE(finder.Remove());
    std::vector<bool> statuses;
    finder.GetChainStatuses(statuses);
    EXPECT_THAT(statuses, ElementsAre(true));
    for (const MX_EDGE_t piece : pieces) EXPECT_FALSE(IsEntity(piece));
    EXPECT_THAT(cylinder, ChecksClean());
    EXPECT_NEAR(Volume(cylinder), volume, 1e-3 * volume);
  }
  {
    SCOPED_TRACE("faceted");
    const MX_BODY_t block = Block();
    const double volume = Volume(block);
    const std::vector<MX_EDGE_t> planted = PlantChain(UprightEdge(block), 3, 1e-5);
    Faceted(block, 1e-5);
    SmallEdgeChainFinder finder(block, kBound, kBound, kBound, kCurrentBehaviour);
    ASSERT_TRUE(finder.Find());
    ASSERT_THAT(finder.chains, SizeIs(1));
    EXPECT_TRUE(finder.chains[0].faceted);
    EXPECT_TRUE(finder.Remove());
    std::vector<bool> statuses;
    finder.GetChainStatuses(statuses);
    EXPECT_THAT(statuses, ElementsAre(true));
    for (const MX_EDGE_t piece : planted) EXPECT_FALSE(IsEntity(piece));
    EXPECT_THAT(block, ChecksClean());
    EXPECT_NEAR(Volume(block), volume, 1e-3 * volume);
  }
}

TEST_F(ChainRemoval, AChainWithoutStopEdgesCollapsesIntoOneVertex) {
  // A prism whose upright corner edge is cut off by a face 1e-5 wide: its short bottom edge turns
  // by 45 degrees at both ends, so nothing continues it. Up to the collapse length (before 34.1.1,
  // 0.8 of it) it becomes one vertex in the middle; beyond, it is kept as its own chain's edge and
  // then collapsed as a short survivor, whose merge also moves the vertex to the middle.
  const double d = 1e-5 / std::sqrt(2.0);
  const MX_VECTOR_t middle{0.1 - d / 2, 0.1 - d / 2, 0};
  for (const int version : {kCurrentBehaviour, Release(34, 0, 0)}) {
    SCOPED_TRACE(version);
    const MX_BODY_t prism =
        Prism({{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1 - d, 0}, {0.1 - d, 0.1, 0}, {0, 0.1, 0}}, 0.1);
    const double volume = Volume(prism);
    MX_EDGE_t bottom = EdgeAt(prism, middle);
    ASSERT_NEAR(LengthOf(bottom), 1e-5, 1e-9);
    SmallEdgeChainFinder finder(prism, kBound, 1.1e-5, kBound, version);
    std::map<int, int> indexMap;
    const MND_BODY_edge_chain_r_t given = {.n_edges = 1, .edges = &bottom, .length = nullptr};
    ASSERT_TRUE(finder.UseInputChains(1, &given, indexMap));
    ASSERT_THAT(finder.chains, SizeIs(1));
    EXPECT_EQ(finder.chains[0].stopStart, 0);
    EXPECT_EQ(finder.chains[0].stopEnd, 0);
    EXPECT_TRUE(finder.Remove());
    std::vector<bool> statuses;
    finder.GetChainStatuses(statuses);
    EXPECT_THAT(statuses, ElementsAre(true));
    EXPECT_FALSE(IsEntity(bottom));
    const MX_VERTEX_t vertex = VertexAt(prism, middle);
    ASSERT_NE(vertex, 0);
    EXPECT_LT(space::Distance(Position(vertex), middle), 1e-9);
    EXPECT_GE(Precision(vertex), 5e-6 - 1e-9);
    EXPECT_THAT(prism, ChecksClean());
    EXPECT_NEAR(Volume(prism), volume, 1e-3 * volume);
  }
}

TEST_F(ChainRemoval, ACollapseThatStretchesAnEdgeOffItsFaceIsUndone) {
  // A prism whose top is two faces: a trapezium above y = 0 on a B-surface that ends where the
  // face does, and below it a face on the plane. Each slanted side of the trapezium runs on, 30
  // degrees below the trapezium's bottom edge, as a side of the face below, whose first 5e-5 is a
  // short edge up to a corner of precision 4.5e-5. Collapsing that edge moves the vertex most of
  // the way to the corner and stretches the trapezium's side along its line to it, past the bottom
  // of the B-surface. The side meets the bottom at a shallow angle, so the vertex's precision,
  // which holds the vertex's distance to the B-surface and the ends of its curves, does not hold
  // the end of the side, which lies further below the B-surface: only the face's check sees that.
  const double cosine = std::cos(std::numbers::pi / 6), sine = std::sin(std::numbers::pi / 6);
  constexpr double kShort = 5e-5, kSide = 0.02, kTop = 0.01;
  const MX_VECTOR_t left{0.03 + kShort * cosine, -kShort * sine, 0};
  const MX_VECTOR_t right{0.07 - kShort * cosine, -kShort * sine, 0};
  const MX_VECTOR_t backLeft{0.03 - kSide * cosine, kSide * sine, 0};
  const MX_VECTOR_t backRight{0.07 + kSide * cosine, kSide * sine, 0};
  const auto top = [&](MX_VECTOR_t corner) { return MX_VECTOR_t{corner.x, corner.y, kTop}; };
  const MX_BODY_t prism = Polyhedron({{0.03, 0, kTop},
                                      top(left),
                                      {left.x, -0.01, kTop},
                                      {right.x, -0.01, kTop},
                                      top(right),
                                      {0.07, 0, kTop},
                                      top(backRight),
                                      top(backLeft),
                                      left,
                                      {left.x, -0.01, 0},
                                      {right.x, -0.01, 0},
                                      right,
                                      backRight,
                                      backLeft},
                                     {{0, 5, 6, 7},
                                      {0, 1, 2, 3, 4, 5},
                                      {7, 13, 8, 1, 0},
                                      {1, 8, 9, 2},
                                      {2, 9, 10, 3},
                                      {3, 10, 11, 4},
                                      {4, 11, 12, 6, 5},
                                      {6, 12, 13, 7},
                                      {13, 12, 11, 10, 9, 8}});
  for (const MX_VECTOR_t corner : {left, right}) {
    ASSERT_OK(MX_VERTEX_set_precision(VertexAt(prism, top(corner)), 0.9 * kShort));
  }
  const MX_FACE_t trapezium = FaceAt(prism, {0.05, 0.5 * kSide * sine, kTop});
  MX_SURF_t plane = MX_ENTITY_null;
  const auto sense = Get<MX_LOGICAL_t>(MX_FACE_ask_oriented_surf, trapezium, &plane);
  const MX_SURF_make_bsurf_2_o_t options = MX_SURF_make_bsurf_2_o_defaults;
  MX_BSURF_MADE_t made = 0;
  MX_BSURF_t spline = MX_ENTITY_null;
  double deviation = 0;
  MX_BFORM_SMOOTHED_t smoothed = 0;
  ASSERT_OK(MX_SURF_make_bsurf_2(plane, Get<MX_UVBOX_t>(MX_FACE_find_uvbox, trapezium), &options,
                                 &made, &spline, &deviation, &smoothed));
  ASSERT_OK(MX_TOPOL_detach_geom(trapezium));
  ASSERT_OK(MX_FACE_attach_surfs(1, &trapezium, &spline, &sense));
  ASSERT_THAT(prism, ChecksClean());
  SmallEdgeChainFinder finder(prism, kBound, kBound, kBound, kCurrentBehaviour);
  ASSERT_TRUE(finder.Find());
  ASSERT_THAT(finder.chains, SizeIs(2));
  finder.Remove();
  EXPECT_THAT(prism, ChecksClean());
}

TEST_F(ChainRemoval, ManyChainsAreRemovedAlike) {
  // Beyond 50 chains the touching ones are found through boxes.
  constexpr int kSides = 60;
  Polygon base;
  for (int k = 0; k < kSides; ++k) {
    const double angle = 2 * std::numbers::pi * k / kSides;
    base.push_back({0.1 * std::cos(angle), 0.1 * std::sin(angle), 0});
  }
  const MX_BODY_t prism = Prism(base, 0.1);
  const double volume = Volume(prism);
  std::vector<MX_EDGE_t> upright;
  for (const MX_VECTOR_t& corner : base)
    upright.push_back(EdgeAt(prism, {corner.x, corner.y, 0.05}));
  for (const MX_EDGE_t edge : upright) PlantChain(edge, 2, 1e-5);
  SmallEdgeChainFinder finder(prism, kBound, kBound, kBound, kCurrentBehaviour);
  ASSERT_TRUE(finder.Find());
  ASSERT_THAT(finder.chains, SizeIs(kSides));
  EXPECT_TRUE(finder.Remove());
  std::vector<bool> statuses;
  finder.GetChainStatuses(statuses);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), true), kSides);
  EXPECT_THAT(Edges(prism), SizeIs(4 * kSides));
  EXPECT_THAT(prism, ChecksClean());
  EXPECT_NEAR(Volume(prism), volume, 1e-3 * volume);
}

}  // namespace
}  // namespace mendrix
