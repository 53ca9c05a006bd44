/*
 * Checks graph components, orders, clusters, colourings and weights, and the building of a graph
 * from adjacency rows. Properties are tested on random graphs, where Closure works out
 * reachability independently and Places turns a result into one list number per node, so the two
 * can be compared pair by pair. Small fixed graphs pin the exact order of results, which the
 * properties leave open. The version handed to a graph changes some behaviour, so several tests
 * run with more than one.
 */
#include <algorithm>
#include <bitset>
#include <stdexcept>

#include "core/util/graph/adjacency_rows.h"
#include "core/util/graph/weighted_graph.h"
#include "support/library/samples.h"

namespace mendrix {
namespace {

using testing::ElementsAre;
using Edges = std::vector<std::pair<int, int>>;
using Groups = WeightedGraph::NodeGroups;
using Lists = WeightedGraph::NodeLists;

// Closure and Places index by node id, so graphs given to them may hold only ids from 0 to kSize -
// 1.
constexpr int kSize = 14;
constexpr int kEarlyVersion = 360000;
constexpr GraphWeights kAllWeights{.edges = true, .nodes = true};

WeightedGraph Directed(const Edges& edges, int version = 0) {
  WeightedGraph graph(version, kAllWeights);
  for (const auto& [from, to] : edges) graph.AddEdgeAndNodes(from, to);
  return graph;
}

WeightedGraph Undirected(const Edges& edges, int version = 0) {
  WeightedGraph graph = Directed(edges, version);
  // Both ends already exist by now, which AddEdge requires: it refuses an edge to an unknown node.
  for (const auto& [from, to] : edges) graph.AddEdge(to, from);
  return graph;
}

Edges EdgesOf(const WeightedGraph& graph) {
  Edges edges;
  for (const int from : graph.Nodes()) {
    for (const int to : graph.SuccessorSet(from)) {
      // Every test that lists edges thereby also checks that the successor sets, predecessor sets
      // and edge count agree.
      EXPECT_TRUE(graph.PredecessorSet(to).contains(from));
      edges.emplace_back(from, to);
    }
  }
  EXPECT_EQ(graph.EdgeCount(), std::ssize(edges));
  return edges;
}

// From edgeless to dense, each with the nodes 0 to kSize - 1.
std::vector<WeightedGraph> RandomGraphs(WeightedGraph (*make)(const Edges&, int), int version = 0) {
  Random random;
  std::vector<WeightedGraph> graphs;
  for (int round = 0; round < 80; ++round) {
    // Two graphs are made for each number of draws from 0 to 39; repeated draws can leave fewer
    // distinct edges.
    Edges edges(round / 2);
    for (auto& edge : edges) edge = {random.Below(kSize), random.Below(kSize)};
    WeightedGraph& graph = graphs.emplace_back(make(edges, version));
    for (int id = 0; id < kSize; ++id) {
      // Nodes that no edge touched are added here, so isolated nodes occur and every id exists.
      graph.AddNode(id);
      graph.SetNodeWeight(id, 1 + random.Below(3));
    }
  }
  return graphs;
}

std::vector<std::bitset<kSize>> Closure(const WeightedGraph& graph, bool bothWays) {
  std::vector<std::bitset<kSize>> reaches(kSize);
  for (const auto& [from, to] : EdgesOf(graph)) {
    reaches[from][to] = true;
    if (bothWays) reaches[to][from] = true;
  }
  // The loop over via must be the outer one: once it has passed a node, each row holds all paths
  // whose inner nodes have been visited so far. A row that reaches via takes over everything via
  // reaches, and every node reaches itself.
  for (int via = 0; via < kSize; ++via) {
    reaches[via][via] = true;
    for (auto& row : reaches) {
      if (row[via]) row |= reaches[via];
    }
  }
  return reaches;
}

// The list in which each node stands; each must stand in exactly one.
Ids Places(const Lists& lists) {
  Ids places(kSize, -1);
  for (int list = 0; list < std::ssize(lists); ++list) {
    // The exchange returns the earlier list number, so a node standing in two lists fails here,
    // while a node in none keeps -1 and fails below.
    for (const int id : lists[list]) EXPECT_EQ(std::exchange(places[id], list), -1);
  }
  EXPECT_THAT(places, testing::Each(testing::Ge(0)));
  return places;
}

TEST(Graph, ComponentsAndOrdersAgreeWithTheTransitiveClosure) {
  for (const WeightedGraph& graph : RandomGraphs(Directed)) {
    const auto reaches = Closure(graph, false);
    const auto joined = Closure(graph, true);
    Lists lists;
    graph.ConnectedComponents(lists, true);
    const Ids weak = Places(lists);
    graph.StronglyConnectedComponents(lists, true);
    const Ids strong = Places(lists);
    EXPECT_TRUE(graph.OrderedComponents(lists));
    const Ids ordered = Places(lists);
    Ids order;
    // An order exists only without cycles, that is, when each of the 14 nodes forms a component of
    // its own. Here lists still holds the result of OrderedComponents.
    EXPECT_EQ(graph.TopologicalOrder(order, /*byNodeWeight=*/true), lists.size() == kSize);

    for (int a = 0; a < kSize; ++a) {
      for (int b = 0; b < kSize; ++b) {
        bool found = false;
        ASSERT_TRUE(graph.IsReachable(a, b, found));
        ASSERT_EQ(found, reaches[a][b]);
        ASSERT_EQ(weak[a] == weak[b], joined[a][b]);
        ASSERT_EQ(strong[a] == strong[b], found && reaches[b][a]);
        ASSERT_EQ(ordered[a] == ordered[b], found && reaches[b][a]);
        if (!found) continue;
        // Strong components come with the reached ones first, ordered components with the reaching
        // ones first, hence the opposite comparisons.
        ASSERT_GE(strong[a], strong[b]);
        ASSERT_LE(ordered[a], ordered[b]);
        // For nodes on a cycle this is asserted both ways round, which holds only if neither is in
        // order and both searches give its end.
        ASSERT_LE(std::find(order.begin(), order.end(), a),
                  std::find(order.begin(), order.end(), b));
      }
    }
  }
}

TEST(Graph, ResultsComeInAFixedOrder) {
  Lists lists;
  Directed({{1, 2}, {1, 3}, {4, 1}}).ConnectedComponents(lists, false);
  EXPECT_EQ(lists, (Lists{{1, 4, 3, 2}}));
  Directed({{1, 2}, {2, 3}, {3, 1}, {3, 4}}).StronglyConnectedComponents(lists, false);
  // Node 4 is a component by itself and is left out, because the second argument is false.
  EXPECT_EQ(lists, (Lists{{3, 2, 1}}));
  Directed({{0, 1}, {1, 2}, {2, 1}, {2, 3}}).OrderedComponents(lists);
  EXPECT_EQ(lists, (Lists{{0}, {2, 1}, {3}}));
  EXPECT_TRUE(Undirected({{1, 3}, {3, 2}, {2, 1}, {9, 7}, {7, 8}}).SplitIntoChains(lists));
  // The open chain runs from end to end and comes before the closed ring of 1, 2 and 3.
  EXPECT_EQ(lists, (Lists{{8, 7, 9}, {1, 2, 3}}));
  EXPECT_FALSE(Undirected({{1, 2}, {1, 3}, {1, 4}}).SplitIntoChains(lists));
  EXPECT_TRUE(Directed({}).OrderedComponents(lists));
  EXPECT_TRUE(lists.empty());

  Ids order;
  WeightedGraph graph = Directed({{1, 3}, {2, 3}});
  // Nodes 1 and 2 are both free to come first, so their weights, 5 and 1, decide; node 3 must
  // follow both whatever the direction of sorting.
  graph.SetNodeWeight(1, 5);
  graph.TopologicalOrder(order, true, /*ascending=*/true);
  EXPECT_THAT(order, ElementsAre(2, 1, 3));
  graph.TopologicalOrder(order, true, /*ascending=*/false);
  EXPECT_THAT(order, ElementsAre(1, 2, 3));
  // A cycle is accepted at the lower version and refused at the higher one.
  EXPECT_TRUE(Undirected({{1, 2}}, 370000).TopologicalOrder(order));
  EXPECT_FALSE(Undirected({{1, 2}}, 380000).TopologicalOrder(order));

  // The cycle is broken at its lightest edge.
  graph = Directed({{1, 2}, {2, 3}, {3, 1}});
  graph.SetEdgeWeight(1, 2, 0.1);
  EXPECT_TRUE(graph.GreedyNodeOrder(order));
  EXPECT_THAT(order, ElementsAre(2, 3, 1));
}

TEST(Graph, AnEmptyGraphGivesEmptyResults) {
  WeightedGraph graph(0, kAllWeights);
  // The outputs start with stale content throughout, so the test shows that they are cleared and
  // not merely left alone.
  Lists lists{{1}};
  graph.ConnectedComponents(lists, true);
  EXPECT_TRUE(lists.empty());
  lists = {{1}};
  graph.StronglyConnectedComponents(lists, true);
  EXPECT_TRUE(lists.empty());
  lists = {{1}};
  EXPECT_TRUE(graph.SplitIntoChains(lists));
  EXPECT_TRUE(lists.empty());
  lists = {{1}};
  graph.ColourGraph(lists);
  EXPECT_TRUE(lists.empty());
  lists = {{1}};
  graph.ColourGraphByLabel(lists, {});
  EXPECT_TRUE(lists.empty());

  Ids order{1};
  EXPECT_TRUE(graph.TopologicalOrder(order, /*byNodeWeight=*/true));
  EXPECT_TRUE(order.empty());
  Ids centres{1};
  graph.GreedyCover(centres, nullptr, /*useNodeWeights=*/true, 1);
  EXPECT_TRUE(centres.empty());
  Groups clusters{{1, {2}}};
  EXPECT_TRUE(graph.ClusterByCover(clusters, false, true, 1));
  EXPECT_TRUE(clusters.empty());
  bool found = true;
  // Node 1 is not in the graph, so the query itself fails, and found is reset to false.
  EXPECT_FALSE(graph.IsReachable(1, 1, found));
  EXPECT_FALSE(found);
  order = {1};
  EXPECT_TRUE(graph.GreedyNodeOrder(order));
  EXPECT_TRUE(order.empty());
}

TEST(Graph, LongCycleNeedsNoDeepRecursion) {
  // A depth-first search goes 30,000 nodes deep on this ring, which could exhaust the stack at one
  // call per node.
  constexpr int kLength = 30'000;
  WeightedGraph graph(0);
  for (int id = 0; id < kLength; ++id) graph.AddEdgeAndNodes(id, (id + 1) % kLength);
  Lists groups;
  EXPECT_TRUE(graph.OrderedComponents(groups));
  EXPECT_THAT(groups, ElementsAre(testing::SizeIs(kLength)));
}

TEST(Graph, ClustersPartitionTheNodesAroundTheirCentres) {
  for (const int version : {0, kEarlyVersion}) {
    for (const auto make : {Directed, Undirected}) {
      for (const WeightedGraph& graph : RandomGraphs(make, version)) {
        Groups clusters;
        const bool weighted = graph.EdgeCount() % 4 == 0;
        ASSERT_TRUE(graph.ClusterByCover(clusters, /*dropEmpty=*/false, weighted, 0.8));
        Lists lists;
        for (const auto& [centre, members] : clusters) {
          for (const int member : members) EXPECT_TRUE(graph.HasEdge(centre, member));
          // The centre is not listed among its own members, so it is added before checking that
          // every node stands in exactly one cluster.
          lists.emplace_back(members.begin(), members.end()).push_back(centre);
        }
        Places(lists);
      }
    }
  }
}

TEST(Graph, CoverPrefersWideAndHeavyCentresAndPrunesRedundantOnes) {
  for (const int version : {0, kEarlyVersion}) {
    Groups clusters;
    WeightedGraph path = Undirected({{1, 2}, {2, 3}, {3, 4}, {4, 5}}, version);
    path.ClusterByCover(clusters, false, /*useNodeWeights=*/false, 1);
    EXPECT_EQ(clusters, (Groups{{2, {1, 3}}, {5, {4}}}));
    path.SetNodeWeight(4, 9);
    path.ClusterByCover(clusters, false, /*useNodeWeights=*/true, 0.8);
    // The weight of 9 makes 4 a centre that takes 3 and 5, leaving 1 and 2 to form the other
    // cluster.
    EXPECT_EQ(clusters, (Groups{{1, {2}}, {4, {3, 5}}}));

    // 1 is chosen first, but 2 and 3, which are needed anyway, cover it and all that it covers.
    Ids centres;
    WeightedGraph tree(0);
    Directed({{1, 4}, {1, 5}, {1, 6}, {1, 7}, {2, 1}, {2, 4}, {2, 5}, {3, 6}, {3, 7}}, version)
        .GreedyCover(centres, &tree, false, 1);
    // No edge leads to 2 or 3, so no other node can cover them and both must be centres.
    EXPECT_THAT(centres, ElementsAre(3, 2));
    EXPECT_EQ(EdgesOf(tree), (Edges{{2, 1}, {2, 4}, {2, 5}, {3, 6}, {3, 7}}));
  }
  Groups clusters;
  // This graph was made without node weights, so asking for them fails; the empty graph with
  // weights in the test above succeeds.
  EXPECT_FALSE(WeightedGraph(0).ClusterByCover(clusters, false, true, 1));
}

TEST(Graph, ColouringsSeparateEveryConflict) {
  std::map<int, int> labels;
  for (int id = 0; id < kSize; ++id) labels[id] = id % 3;
  Lists plain;
  Lists labelled;
  for (const WeightedGraph& graph : RandomGraphs(Undirected)) {
    graph.ColourGraph(plain);
    graph.ColourGraphByLabel(labelled, labels);
    for (const Ids& colours : {Places(plain), Places(labelled)}) {
      for (const auto& [a, b] : EdgesOf(graph)) ASSERT_NE(colours[a], colours[b]);
    }
  }
  Undirected({{1, 2}, {2, 3}, {3, 1}, {1, 4}}).ColourGraph(plain);
  // The triangle 1, 2, 3 needs three colours; 4 conflicts only with 1 and can share a list with 2.
  EXPECT_EQ(plain, (Lists{{2, 4}, {1}, {3}}));

  WeightedGraph pair = Undirected({{1, 2}});
  pair.AddNode(3);
  pair.AddNode(4);
  pair.ColourGraphByLabel(labelled, {{1, 10}, {2, 20}, {3, 20}, {4, 10}});
  // Nodes 3 and 4 have no edges, so only their labels place them: 4 joins 1 under label 10, and 3
  // joins 2 under 20.
  EXPECT_EQ(labelled, (Lists{{1, 4}, {2, 3}}));
  EXPECT_THROW(pair.ColourGraphByLabel(labelled, {}), std::out_of_range);
}

TEST(Graph, WeightsLeaveWithTheirNodesAndEdges) {
  // The edge from 3 to itself is not kept: once 2 is removed, 3 counts as isolated.
  WeightedGraph graph = Directed({{1, 2}, {2, 3}, {3, 3}});
  EXPECT_FALSE(graph.AddEdge(1, 9));
  EXPECT_FALSE(graph.SetEdgeWeight(1, 3, 2));
  EXPECT_FALSE(graph.SetNodeWeight(1, -1));
  // Setting a negative weight is refused, but adding one is accepted and stops at 0: 1 - 7 gives
  // 0.
  EXPECT_TRUE(graph.AddEdgeWeight(1, 2, -7));
  EXPECT_EQ(graph.EdgeWeightOrDefault(1, 2), 0);
  EXPECT_TRUE(graph.AddNodeWeight(2, 4));
  // The sum is over node weights: node 2 has its default 1 plus 4, while the edge to it weighs 0.
  EXPECT_EQ(graph.SuccessorWeightSum(1), 5);

  EXPECT_TRUE(graph.RemoveNode(2));
  Ids isolated;
  graph.CollectIsolatedNodes(isolated);
  EXPECT_THAT(isolated, ElementsAre(1, 3));
  // Node 2 and its edge return with the default weight 1, not with the 5 and 0 they had before
  // removal.
  graph.AddEdgeAndNodes(1, 2);
  EXPECT_EQ(EdgesOf(graph), (Edges{{1, 2}}));
  EXPECT_EQ(graph.EdgeWeightOrDefault(1, 2), 1);
  EXPECT_EQ(graph.NodeWeightOrDefault(2), 1);
}

TEST(Graph, MergingCombinesWeights) {
  using enum WeightMerge;
  for (const auto& [mode, weight] :
       {std::pair{kKeep, 2.0}, {kLarger, 3.0}, {kSmaller, 2.0}, {kSum, 5.0}}) {
    WeightedGraph graph = Directed({{1, 2}, {1, 3}, {2, 3}, {4, 2}});
    graph.SetEdgeWeight(1, 3, 2);
    graph.SetEdgeWeight(2, 3, 3);
    graph.SetEdgeWeight(4, 2, 7);
    graph.SetNodeWeight(1, 2);
    graph.SetNodeWeight(2, 3);
    int first = 0;
    // The result is false because 9 is not a node, yet 1 and 2 are still merged. The repeated 1
    // counts once, as kSum gives 2 + 3 = 5.
    EXPECT_FALSE(graph.MergeNodesInto({1, 9, 1, 2}, first, mode, mode));
    // The edge from 1 to 2 would become a loop and disappears, and the edge from 4 now leads to 1
    // with its weight of 7 untouched.
    EXPECT_EQ(EdgesOf(graph), (Edges{{1, 3}, {4, 1}}));
    EXPECT_EQ(graph.EdgeWeightOrDefault(1, 3), weight);
    EXPECT_EQ(graph.EdgeWeightOrDefault(4, 1), 7);
    EXPECT_EQ(graph.NodeWeightOrDefault(1), weight);
  }
}

TEST(Graph, UnionsSubgraphsAndKeys) {
  WeightedGraph united(0);
  WeightedGraph part(0);
  WeightedGraph::Union(Undirected({{1, 2}}), Directed({{1, 2}, {2, 3}}), united);
  WeightedGraph::CopySubgraph(united, {2, 9, 1}, part);
  EXPECT_EQ(united.EdgeCount(), 3);
  EXPECT_THAT(part.Nodes(), ElementsAre(1, 2));
  // The edge from 1 to 2 is in both graphs, so its two default weights add up to 2. The unknown
  // node 9 was skipped.
  EXPECT_EQ(part.EdgeWeightOrDefault(1, 2), 2);

  std::set<std::uint64_t> keys;
  part.CollectEdgeKeySet(keys, /*undirected=*/true, IdCoding::kRaw);
  // Both directions between 1 and 2 share one key when taken as undirected; the directed key from
  // 2 to 1 is different and is appended below.
  EXPECT_THAT(keys, ElementsAre(5));
  part.CollectOutEdgeKeys({2}, keys, IdCoding::kRaw, /*append=*/true);
  EXPECT_THAT(keys, ElementsAre(5, 7));
}

TEST(AdjacencyRows, BecomeAGraphWithoutTheirDetachedNodes) {
  AdjacencyRows rows;
  rows.AppendToRow(0, {1, 3});
  rows.AppendToRow(1, {0, 3});
  rows.AppendToRow(3, {1});
  // Appending to the last row extends it, but going back to row 2 after row 3 is refused, so rows
  // must be filled in ascending order.
  rows.AppendToRow(3, {2});
  EXPECT_FALSE(rows.AppendToRow(2, {0}));
  rows.DetachNodes({1});

  WeightedGraph graph = Directed({{7, 8}});
  Ids table{10, 11, 12, 13};
  rows.BuildGraph(graph, &table, /*keep=*/false);
  // Detaching 1 leaves only 0 to 3 and 3 to 2, which the table renames to 10 to 13 and 13 to 12.
  // The earlier edge from 7 to 8 is gone because keep is false.
  EXPECT_EQ(EdgesOf(graph), (Edges{{10, 13}, {13, 12}}));
  // Without its last entry the table has no id for node 3.
  table.pop_back();
  EXPECT_THROW(rows.BuildGraph(graph, &table, false), std::out_of_range);
}

}  // namespace
}  // namespace mendrix
