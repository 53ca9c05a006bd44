// Finding chains of short edges on real bodies, and taking the chains that a caller gives.
#include <gmock/gmock.h>

#include "api/version.h"
#include "chain_models.h"
#include "core/narrow/chains/small_edge_chain_finder.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using namespace chaintest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ChainFinder = OperationTest;

constexpr double kBound = 1e-4;

// One bound serves for all three lengths that the finder takes. Planted pieces of 1e-5 stay far
// below it, even three in a row with 3e-5.
SmallEdgeChainFinder BodyFinder(MX_BODY_t body, int version = kCurrentBehaviour) {
  return SmallEdgeChainFinder(body, kBound, kBound, kBound, version);
}

// Finds the edge by its middle. Pieces are planted 0.03 before the end, so after planting the same
// point still lies on the long rest of the edge, which keeps its tag.
MX_EDGE_t UprightEdge(MX_BODY_t block) { return EdgeAt(block, {0.1, 0.1, 0.05}); }

TEST_F(ChainFinder, FindsThePlantedChainAndNothingElse) {
  for (const int count : {1, 3}) {
    SCOPED_TRACE(count);
    const MX_BODY_t block = Block();
    const MX_EDGE_t edge = UprightEdge(block);
    const std::vector<MX_EDGE_t> planted = PlantChain(edge, count, 1e-5);
    auto finder = BodyFinder(block);
    ASSERT_TRUE(finder.Find());
    ASSERT_THAT(finder.chains, SizeIs(1));
    const ChainRecord& chain = finder.chains[0];
    // Walked along one of the edge's fins, so either way round.
    if (chain.edges.front() == planted.front()) {
      EXPECT_THAT(chain.edges, ElementsAreArray(planted));
    } else {
      EXPECT_THAT(chain.edges, ElementsAreArray(planted.rbegin(), planted.rend()));
    }
    // The length of a chain is the sum of its pieces, 3e-5 for three of them.
    EXPECT_NEAR(chain.length, count * 1e-5, 1e-9);
    // The long pieces of the split edge continue it on both sides.
    EXPECT_NE(chain.stopStart, 0);
    EXPECT_NE(chain.stopEnd, 0);
    EXPECT_EQ(chain.state, ChainState::kValid);

    std::vector<std::vector<int>> edges;
    std::vector<double> lengths;
    ASSERT_TRUE(finder.GetChains(edges, &lengths));
    EXPECT_EQ(edges, std::vector<std::vector<int>>{chain.edges});
    EXPECT_THAT(lengths, ElementsAre(chain.length));
  }
}

TEST_F(ChainFinder, APlainBodyHasNoChains) {
  auto finder = BodyFinder(Block());
  // Find succeeds also when it finds nothing; callers have to look at the chains.
  EXPECT_TRUE(finder.Find());
  EXPECT_THAT(finder.chains, IsEmpty());
}

TEST_F(ChainFinder, ChainsDoNotGrowThroughVerticesOfThreeEdges) {
  const MX_BODY_t block = CutCornerBlock(1e-5);
  auto finder = BodyFinder(block);
  ASSERT_TRUE(finder.Find());
  // The corner is cut back by 1e-5 / sqrt(2), about 7.1e-6, along each edge, so the middle of the
  // triangle lies a third of that, about 2.4e-6, inside the corner in each direction. The point
  // given is close enough to pick that face.
  const Tags triangle = Edges(FaceAt(block, {0.1 - 2e-6, 0.1 - 2e-6, 0.1 - 2e-6}));
  ASSERT_THAT(triangle, SizeIs(3));
  ASSERT_THAT(finder.chains, SizeIs(3));
  for (const ChainRecord& chain : finder.chains) {
    ASSERT_THAT(chain.edges, SizeIs(1));
    EXPECT_THAT(triangle, ::testing::Contains(chain.edges[0]));
    // Three edges meet at each corner of the triangle, so no single edge continues the chain and
    // there is no stop edge at either end.
    EXPECT_EQ(chain.stopStart, 0);
    EXPECT_EQ(chain.stopEnd, 0);
  }
  // A lone edge is no chain where the caller says so.
  finder.rejectLoneEdges = true;
  // A second search starts afresh: the three chains of the first are gone, not added to.
  ASSERT_TRUE(finder.Find());
  EXPECT_THAT(finder.chains, IsEmpty());
}

TEST_F(ChainFinder, ALoneShortEdgeBetweenContinuingEdgesStaysAChainWhenLoneEdgesAreRejected) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t piece = PlantChain(UprightEdge(block), 1, 1e-5)[0];
  auto finder = BodyFinder(block);
  // Lone means without an edge that continues it. This piece is a single edge as well, but the
  // long parts of the split edge run on at both ends, so it stays.
  finder.rejectLoneEdges = true;
  ASSERT_TRUE(finder.Find());
  ASSERT_THAT(finder.chains, SizeIs(1));
  EXPECT_THAT(finder.chains[0].edges, ElementsAre(piece));
}

TEST_F(ChainFinder, ExcludedVerticesEndAChainWhenSwitchedOn) {
  const MX_BODY_t block = Block();
  const std::vector<MX_EDGE_t> planted = PlantChain(UprightEdge(block), 3, 1e-5);
  auto finder = BodyFinder(block);
  finder.excludedVertices.insert(EndsOf(planted[1])[0]);
  finder.excludedVertices.insert(EndsOf(planted[1])[1]);
  ASSERT_TRUE(finder.Find());
  EXPECT_THAT(finder.chains, SizeIs(1));  // ignored unless switched on
  finder.useExcludedVertices = true;
  ASSERT_TRUE(finder.Find());
  // Both ends of the middle piece are excluded, so the run of three breaks there into three chains
  // of one edge.
  EXPECT_THAT(finder.chains, SizeIs(3));
}

TEST_F(ChainFinder, TakesOnlyTheGivenChainsWhoseEdgesFollowOneAnother) {
  const MX_BODY_t block = Block();
  std::vector<MX_EDGE_t> planted = PlantChain(UprightEdge(block), 3, 1e-5);
  // The first and the last piece share no vertex, since the middle one lies between them.
  std::vector<MX_EDGE_t> skipping = {planted[0], planted[2]};
  std::vector<MX_EDGE_t> reversed(planted.rbegin(), planted.rend());
  const std::vector<MND_BODY_edge_chain_r_t> given = {
      {.n_edges = 3, .edges = planted.data(), .length = nullptr},
      {.n_edges = 2, .edges = skipping.data(), .length = nullptr},
      {.n_edges = 2, .edges = nullptr, .length = nullptr},  // a bad record is refused
      {.n_edges = 0, .edges = planted.data(), .length = nullptr},
      {.n_edges = 3, .edges = reversed.data(), .length = nullptr},
      {.n_edges = 1, .edges = &planted[1], .length = nullptr},
  };
  auto finder = BodyFinder(block);
  std::map<int, int> indexMap;
  // Refused records do not make the call fail. The map leads from the place in the input to the
  // index in chains: records 1, 2 and 3 drop out for a gap, a null pointer and a count of zero, so
  // record 4 becomes chain 1 and record 5 chain 2. Edges given in reverse order are accepted.
  ASSERT_TRUE(finder.UseInputChains(static_cast<int>(given.size()), given.data(), indexMap));
  EXPECT_THAT(indexMap, ElementsAre(std::pair(0, 0), std::pair(4, 1), std::pair(5, 2)));
  ASSERT_THAT(finder.chains, SizeIs(3));
  EXPECT_THAT(finder.chains[0].edges, ElementsAreArray(planted));
  EXPECT_NEAR(finder.chains[0].length, 3e-5, 1e-9);
  EXPECT_NE(finder.chains[0].stopStart, 0);
  EXPECT_NE(finder.chains[0].stopEnd, 0);
  // Inside the chain the neighbours are chain edges too: they stop it on neither side.
  EXPECT_EQ(finder.chains[2].stopStart, planted[0]);
  // The middle piece given alone is stopped by its two neighbours, even though both are short and
  // belong to the other given chains.
  EXPECT_EQ(finder.chains[2].stopEnd, planted[2]);

  // A given edge longer than the bound is refused.
  const MX_EDGE_t longEdge = UprightEdge(block);
  const MND_BODY_edge_chain_r_t tooLong = {
      .n_edges = 1, .edges = const_cast<MX_EDGE_t*>(&longEdge), .length = nullptr};
  // The earlier chains and the old entries of the map are cleared, so both are empty once the only
  // record is refused.
  ASSERT_TRUE(finder.UseInputChains(1, &tooLong, indexMap));
  EXPECT_THAT(finder.chains, IsEmpty());
  EXPECT_THAT(indexMap, IsEmpty());
}

TEST_F(ChainFinder, ChainsOfPolylineEdgesAreFacetedFromRelease33) {
  for (const auto& [version, faceted] :
       {std::pair(kCurrentBehaviour, true), std::pair(Release(33, 0, 0), true),
        std::pair(Release(32, 0, 0), false)}) {
    SCOPED_TRACE(version);
    const MX_BODY_t block = Block();
    // The pieces are planted before the body is faceted, so that their curves become polylines
    // too.
    PlantChain(UprightEdge(block), 2, 1e-5);
    Faceted(block, 1e-5);
    auto finder = BodyFinder(block, version);
    ASSERT_TRUE(finder.Find());
    // The chain is found under each version; only the flag differs.
    ASSERT_THAT(finder.chains, SizeIs(1));
    EXPECT_EQ(finder.chains[0].faceted, faceted);
  }
}

TEST_F(ChainFinder, ShortEdgesAlongSplineBoundariesJoinNoChainFromRelease28) {
  for (const auto& [version, found] :
       {std::pair(kCurrentBehaviour, 0), std::pair(Release(27, 0, 0), 1)}) {
    SCOPED_TRACE(version);
    // The sheet's sides run along the sides of its surface's parameter box.
    const MX_BODY_t sheet = SplineSheet();
    // The pieces lie on the side y = 0 of the sheet, which is also a side of the surface. Release
    // 27 still joins the two into one chain; current behaviour leaves both out.
    PlantChain(EdgeAt(sheet, {0.05, 0, 0}), 2, 1e-5);
    auto finder = BodyFinder(sheet, version);
    ASSERT_TRUE(finder.Find());
    EXPECT_THAT(finder.chains, SizeIs(found));
  }
}

TEST_F(ChainFinder, ShortEdgesAlongASideOfAPeriodicParameterStillJoinChains) {
  // The fillet's straight edge at x = 0.1 runs along the line u = 0 of its cylinder, where the
  // surface goes on round: no boundary of it.
  const MX_BODY_t block = FilletedBlock();
  const std::vector<MX_EDGE_t> pieces = PlantChain(EdgeAt(block, {0.1, 0.08, 0.05}), 2, 1e-5);
  auto finder = BodyFinder(block);
  ASSERT_TRUE(finder.Find());
  ASSERT_THAT(finder.chains, SizeIs(1));
  // The chain may be walked from either end, so the order of its pieces is left open.
  EXPECT_THAT(finder.chains[0].edges, ::testing::UnorderedElementsAreArray(pieces));
}

}  // namespace
}  // namespace mendrix
