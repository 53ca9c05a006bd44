// The graph steps of the region rebuild: edges that a shorter way makes redundant are pruned, and
// a piece with several parents keeps the one that the regions also say.
#include <set>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/clean.h>

#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/util/graph/weighted_graph.h"
#include "support/builders.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using ::testing::ElementsAre;

class RegionGraph : public support::OperationTest {
 protected:
  std::set<int> Predecessors(const WeightedGraph& graph, int node) {
    std::set<int> predecessors;
    graph.GetPredecessors(node, predecessors);
    return predecessors;
  }

  MX_BODY_t body = support::Block();
  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  std::vector<MX_TOPOL_track_r_t> tracking;
  RemoveBodyErrors remover{body, &options, nullptr, nullptr, kCurrentBehaviour, &tracking};
};

TEST_F(RegionGraph, PrunesTheEdgesThatAShorterWayOrACommonNeighbourMakesRedundant) {
  WeightedGraph graph(kCurrentBehaviour);
  for (const auto& [from, to] :
       std::vector<std::pair<int, int>>{{1, 5}, {5, 2}, {1, 2}, {7, 3}, {7, 4}, {3, 8}, {4, 8}}) {
    graph.AddEdgeAndNodes(from, to);
  }
  std::vector<int> first{1, 3};
  std::vector<int> second{2, 4};
  ASSERT_TRUE(remover.PruneRegionGraph(first, second, graph));
  EXPECT_FALSE(graph.HasEdge(1, 2));  // 1 reaches 2 through 5
  EXPECT_TRUE(graph.HasEdge(1, 5) && graph.HasEdge(5, 2));
  EXPECT_FALSE(graph.HasEdge(7, 4));  // the common parent keeps only the first
  EXPECT_TRUE(graph.HasEdge(7, 3));
  EXPECT_FALSE(graph.HasEdge(3, 8));  // and the common child only the second's edge
  EXPECT_TRUE(graph.HasEdge(4, 8));

  std::vector<int> unequal{1};
  EXPECT_FALSE(remover.PruneRegionGraph(unequal, second, graph));
}

TEST_F(RegionGraph, KeepsOneParentPerPiecePreferringTheOneOfTheRegions) {
  WeightedGraph pieces(kCurrentBehaviour);
  WeightedGraph regions(kCurrentBehaviour);
  for (const auto& [from, to] :
       std::vector<std::pair<int, int>>{{7, 20}, {9, 20}, {7, 30}, {9, 30}, {7, 40}}) {
    pieces.AddEdgeAndNodes(from, to);
  }
  regions.AddEdgeAndNodes(9, 20);
  regions.AddEdgeAndNodes(3, 30);
  regions.AddEdgeAndNodes(5, 30);
  ASSERT_TRUE(remover.ReduceToSingleParents(regions, pieces));
  EXPECT_THAT(Predecessors(pieces, 20), ElementsAre(9));
  EXPECT_THAT(Predecessors(pieces, 30), ElementsAre(7));
  EXPECT_THAT(Predecessors(pieces, 40), ElementsAre(7));
}

// The sewing of sheet pieces climbs from a 256th of the tolerance to the tolerance and no further,
// also when the finest steps are too fine to try; with no tolerance there is nothing to climb.
TEST_F(RegionGraph, SewsSheetPiecesWithinTheToleranceAndNoFurther) {
  options.tolerance = 4e-6;
  const auto sew = [&](double gap) {
    const std::vector<int> sheets{support::RectangleSheet(),
                                  support::RectangleSheet(0.1, 0.1, {0.1 + gap, 0.0, 0.0})};
    std::vector<int> sewn{body};
    EXPECT_TRUE(remover.SewPieces(sheets, sewn, true));
    return sewn.size() - 1;
  };
  EXPECT_EQ(sew(3e-6), 1u);
  EXPECT_EQ(sew(6e-6), 2u);
  options.tolerance = 0.0;
  EXPECT_EQ(sew(1e-7), 2u);
}

}  // namespace
}  // namespace mendrix
