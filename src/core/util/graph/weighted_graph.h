// The library's one graph type: directed, over int ids, with optional weights on nodes and edges.
// An undirected relation is two edges. Every enumeration and every tie-break goes by ascending id,
// and callers rely on the orders that result.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "core/util/sort/keys.h"

namespace mendrix {

// What may carry a weight. A weight is never negative, and is 1 until it is set.
struct GraphWeights {
  bool edges = false;
  bool nodes = false;
};

// What becomes of the two weights when nodes, or the edges that they share, are merged.
enum class WeightMerge { kKeep, kLarger, kSmaller, kSum };

// A false result means that a node or edge was missing, that a weight was negative or that the
// graph has no weights of that kind; nothing has then changed. Outputs are replaced, not appended
// to.
class WeightedGraph {
 public:
  using NodeLists = std::vector<std::vector<int>>;
  using NodeGroups = std::map<int, std::set<int>>;

  // Weights and scores this close together tie.
  static constexpr double kTieTolerance = 1e-15;

  explicit WeightedGraph(int behaviourVersion, GraphWeights weights = {})
      : behaviourVersion_(behaviourVersion), weights_(weights) {}

  // Keeps the version and the kinds of weight.
  void Clear();

  int Version() const { return behaviourVersion_; }
  GraphWeights Weights() const { return weights_; }
  const std::set<int>& Nodes() const { return nodes_; }
  int NodeCount() const { return static_cast<int>(nodes_.size()); }
  int EdgeCount() const { return edgeCount_; }
  bool HasNode(int id) const { return nodes_.contains(id); }
  bool HasEdge(int from, int to) const { return SuccessorSet(from).contains(to); }

  // Nodes and edges. Adding one that is there is refused, and so is an edge from a node to itself.

  bool AddNode(int id);
  bool AddWeightedNode(int id, double weight);
  bool RemoveNode(int id);
  // Their weights stay behind, and hold again for a node added under the same id.
  void RemoveIsolatedNodes();

  bool AddEdge(int from, int to);
  // A negative weight counts as 0.
  bool AddWeightedEdge(int from, int to, double weight);
  // Adds whatever is missing; false only when from and to are the same.
  bool AddEdgeAndNodes(int from, int to);
  bool RemoveEdge(int from, int to);
  bool RemoveInEdges(int id);

  // Weights. The Add functions stop at 0.

  bool GetNodeWeight(int id, double& weight) const;  // 0 on failure
  bool SetNodeWeight(int id, double weight);
  bool AddNodeWeight(int id, double amount);
  double NodeWeightOrDefault(int id) const;

  bool GetEdgeWeight(int from, int to, double& weight) const;  // the edge need not exist
  bool SetEdgeWeight(int from, int to, double weight);
  bool AddEdgeWeight(int from, int to, double amount);
  double EdgeWeightOrDefault(int from, int to) const;

  // The sum of the node weights of the successors.
  double SuccessorWeightSum(int id) const;
  bool GetSuccessorWeightSum(int id, double& sum) const;  // 0 on failure

  // Adjacency. The first four take any id; the others leave their output alone for a missing node.

  const std::set<int>& SuccessorSet(int id) const;
  const std::set<int>& PredecessorSet(int id) const;
  int OutDegreeOrZero(int id) const { return static_cast<int>(SuccessorSet(id).size()); }
  int InDegreeOrZero(int id) const { return static_cast<int>(PredecessorSet(id).size()); }

  bool GetSuccessors(int id, std::set<int>& successors) const;
  bool GetPredecessors(int id, std::set<int>& predecessors) const;
  bool GetPredecessorList(int id, std::vector<int>& predecessors) const;
  bool OutDegree(int id, int& degree) const;
  bool InDegree(int id, int& degree) const;

  // These four return whether they found any.
  bool GetNodes(std::vector<int>& nodes) const;
  bool CollectIsolatedNodes(std::vector<int>& nodes) const;
  bool CollectIsolatedNodeSet(std::set<int>& nodes) const;
  bool CollectSourceNodeSet(std::set<int>& nodes) const;

  // maxDegree is -1 when there is no group.
  void GroupNodesByInDegree(NodeGroups& groups, int& maxDegree, bool skipZero) const;
  void GroupNodesByOutDegree(NodeGroups& groups, int& maxDegree, bool skipZero) const;

  // Traversals.

  // Ignores directions. Each component starts with its smallest node, and they come in that order.
  void ConnectedComponents(NodeLists& components, bool keepSingletons) const;

  // Returns whether both are nodes; the answer is in found.
  bool IsReachable(int from, int to, bool& found) const;

  // For an undirected graph: its paths, each from its smaller end, then its cycles, each from its
  // smallest node. False, with no chains, when a node has more than two successors.
  bool SplitIntoChains(NodeLists& chains) const;

  // Each component comes after all that it can reach, and ends with the node it was entered at.
  void StronglyConnectedComponents(NodeLists& components, bool keepSingletons) const;

  // Orders.

  // Lightest or heaviest first, ties by id.
  std::vector<int> NodesByWeight(const std::set<int>& ids, bool ascending) const;

  // Predecessors first, in rounds; within a round by id or, in a node-weighted graph and when
  // asked, by weight. Nodes on or behind a cycle are left out, and from version 380000 that gives
  // false.
  bool TopologicalOrder(std::vector<int>& order, bool byNodeWeight = false,
                        bool ascending = true) const;

  // The larger of the node's incoming and outgoing edge weights over the smaller; kHugeValue when
  // either is nothing.
  double NodeFlowRatio(int id, bool& inNotSmaller) const;

  // An order against which few edges run, for a graph with cycles. Uses the graph up, and returns
  // whether it got through all of it.
  bool GreedyNodeOrder(std::vector<int>& order);

  // Every strongly connected component as a group in greedy order, the groups in topological order.
  bool OrderedComponents(NodeLists& groups) const;

  // Covers: few centres such that every node is a centre or the successor of one. With
  // useNodeWeights a centre is worth its own weight and factor times those of the nodes it covers.

  // The centres in the order of their choice; tree gets an edge from each to every node it covers.
  void GreedyCover(std::vector<int>& centres, WeightedGraph* tree, bool useNodeWeights,
                   double factor) const;
  // What GreedyCover does before version 370000.
  void GreedyCoverLegacy(std::vector<int>& centres, WeightedGraph* tree, bool useNodeWeights,
                         double factor) const;

  // The nodes (of among, when given) that are worth most, covered ones not counting themselves.
  void BestCoverCandidates(const std::set<int>* among, std::set<int>& best, double& value,
                           const std::set<int>& covered, bool useNodeWeights, double factor) const;

  // For each centre, the other nodes that it is the first to cover.
  bool ClusterByCover(NodeGroups& clusters, bool dropEmpty, bool useNodeWeights,
                      double factor) const;

  // Colourings of an undirected graph of conflicts: classes without a conflict, largest first.

  void ColourGraph(NodeLists& classes) const;
  // Keeps equal labels together where it can. Throws std::out_of_range for a label that it lacks.
  void ColourGraphByLabel(NodeLists& classes, const std::map<int, int>& labels) const;

  // Merging and copying.

  // Hands the edges of gone to keep and removes gone. Merging a node into itself changes nothing.
  bool MergeNode(int keep, int gone, WeightMerge edgeMode, WeightMerge nodeMode);

  // Merges all into the first, which is written to first when there are at least two. Goes on after
  // a failed merge.
  bool MergeNodesInto(const std::vector<int>& ids, int& first, WeightMerge edgeMode,
                      WeightMerge nodeMode);

  // a with the nodes and edges of b. Shared edges add their weights; b's node weights are dropped.
  static void Union(const WeightedGraph& a, const WeightedGraph& b, WeightedGraph& out);

  // The listed nodes with the edges among them. The target keeps only its version.
  static void CopySubgraph(const WeightedGraph& source, const std::vector<int>& ids,
                           WeightedGraph& target);

  // A key for each edge; when undirected, only for those that run towards the larger id.
  void CollectEdgeKeySet(std::set<std::uint64_t>& keys, bool undirected, IdCoding coding) const;
  void CollectOutEdgeKeys(const std::vector<int>& ids, std::set<std::uint64_t>& keys,
                          IdCoding coding, bool append) const;

 private:
  int behaviourVersion_;
  GraphWeights weights_;
  int edgeCount_ = 0;
  std::set<int> nodes_;
  NodeGroups successors_;  // neither map holds an empty set
  NodeGroups predecessors_;
  std::map<int, double> nodeWeights_;
  std::map<std::uint64_t, double> edgeWeights_;  // by PairKey; weights of 1 are left out
};

}  // namespace mendrix
