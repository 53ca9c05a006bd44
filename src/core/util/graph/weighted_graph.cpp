// The nodes, edges, weights and adjacency of a WeightedGraph.
#include "core/util/graph/weighted_graph.h"

#include <algorithm>

namespace mendrix {
namespace {

using NodeGroups = WeightedGraph::NodeGroups;

// The weight of anything without a stored entry, so a lookup cannot tell a missing node or edge
// from one of weight 1.
constexpr double kDefaultWeight = 1.0;

const std::set<int>& Neighbours(const NodeGroups& adjacency, int id) {
  // Shared by all ids without neighbours, so callers can loop over the result without checking
  // that the node exists.
  static const std::set<int> kNone;
  const auto entry = adjacency.find(id);
  return entry == adjacency.end() ? kNone : entry->second;
}

bool Unlink(NodeGroups& adjacency, int id, int neighbour) {
  const auto entry = adjacency.find(id);
  if (entry == adjacency.end() || entry->second.erase(neighbour) == 0) return false;
  // Empty sets are not kept: an id has an entry only while it has neighbours. This ends any
  // reference to its set.
  if (entry->second.empty()) adjacency.erase(entry);
  return true;
}

template <typename Key>
double WeightOrDefault(const std::map<Key, double>& weights, Key key) {
  const auto entry = weights.find(key);
  return entry == weights.end() ? kDefaultWeight : entry->second;
}

void GroupByDegree(const std::set<int>& nodes, const NodeGroups& adjacency, NodeGroups& groups,
                   int& maxDegree, bool skipZero) {
  groups.clear();
  for (const int id : nodes) {
    const int degree = static_cast<int>(Neighbours(adjacency, id).size());
    if (degree > 0 || !skipZero) groups[degree].insert(id);
  }
  // The map is sorted, so its last key is the highest degree. Without groups, as in an empty graph
  // or when skipZero drops every node, the result is -1.
  maxDegree = groups.empty() ? -1 : groups.rbegin()->first;
}

}  // namespace

// Nodes, edges and weights go, but the version and the choice of weights stay.
void WeightedGraph::Clear() { *this = WeightedGraph(behaviourVersion_, weights_); }

bool WeightedGraph::AddNode(int id) { return nodes_.insert(id).second; }

bool WeightedGraph::AddWeightedNode(int id, double weight) {
  // AddNode comes last so that a refused call adds nothing. A node that is already there keeps its
  // weight.
  if (!weights_.nodes || weight < 0.0 || !AddNode(id)) return false;
  nodeWeights_[id] = weight;
  return true;
}

bool WeightedGraph::RemoveNode(int id) {
  // Also serves as the test that the node exists. Edges are then removed one at a time through
  // RemoveEdge, which keeps both directions, the weights and the count in step; the next one is
  // looked up afresh because the set shrinks and vanishes with its last entry.
  if (!RemoveInEdges(id)) return false;
  while (OutDegreeOrZero(id) > 0) RemoveEdge(id, *SuccessorSet(id).begin());
  nodeWeights_.erase(id);
  nodes_.erase(id);
  return true;
}

void WeightedGraph::RemoveIsolatedNodes() {
  std::vector<int> isolated;
  CollectIsolatedNodes(isolated);
  for (const int id : isolated) nodes_.erase(id);
}

bool WeightedGraph::AddEdge(int from, int to) {
  // Refused before the maps are touched, so no empty set is created for a missing node.
  if (from == to || !HasNode(from) || !HasNode(to)) return false;
  if (!successors_[from].insert(to).second) return false;
  // Each edge is stored in both maps and counted once. Other code relies on the two agreeing.
  predecessors_[to].insert(from);
  ++edgeCount_;
  return true;
}

bool WeightedGraph::AddWeightedEdge(int from, int to, double weight) {
  // A negative weight becomes 0 here, whereas AddWeightedNode refuses it. For an existing edge
  // this returns false and leaves its weight alone.
  return weights_.edges && AddEdge(from, to) && SetEdgeWeight(from, to, std::max(0.0, weight));
}

bool WeightedGraph::AddEdgeAndNodes(int from, int to) {
  // The only case that fails, and it adds neither node. An edge that is already there still gives
  // true.
  if (from == to) return false;
  AddNode(from);
  AddNode(to);
  AddEdge(from, to);
  return true;
}

bool WeightedGraph::RemoveEdge(int from, int to) {
  if (!Unlink(successors_, from, to)) return false;
  Unlink(predecessors_, to, from);
  // Otherwise the old weight would come back if the same edge were added again.
  edgeWeights_.erase(PairKey(from, to));
  --edgeCount_;
  return true;
}

bool WeightedGraph::RemoveInEdges(int id) {
  while (InDegreeOrZero(id) > 0) RemoveEdge(*PredecessorSet(id).begin(), id);
  // An unknown id has no edges to remove, so this only reports whether the node exists.
  return HasNode(id);
}

bool WeightedGraph::GetNodeWeight(int id, double& weight) const {
  const bool known = weights_.nodes && HasNode(id);
  // Writes 0 on failure, not the default of 1, so the output is always set.
  weight = known ? NodeWeightOrDefault(id) : 0.0;
  return known;
}

bool WeightedGraph::SetNodeWeight(int id, double weight) {
  if (!weights_.nodes || weight < 0.0 || !HasNode(id)) return false;
  nodeWeights_[id] = weight;
  return true;
}

bool WeightedGraph::AddNodeWeight(int id, double amount) {
  // The sum stops at 0, as SetNodeWeight refuses negative weights: adding -3 to the default of 1
  // gives 0.
  return SetNodeWeight(id, std::max(0.0, NodeWeightOrDefault(id) + amount));
}

double WeightedGraph::NodeWeightOrDefault(int id) const {
  return WeightOrDefault(nodeWeights_, id);
}

bool WeightedGraph::GetEdgeWeight(int from, int to, double& weight) const {
  // Does not check the edge: a missing one reads as 1 with true returned. Without edge weights the
  // output is left as it was.
  if (weights_.edges) weight = EdgeWeightOrDefault(from, to);
  return weights_.edges;
}

bool WeightedGraph::SetEdgeWeight(int from, int to, double weight) {
  if (!weights_.edges || weight < 0.0 || !HasEdge(from, to)) return false;
  // The default is stored as no entry. Setting 1 on an edge of weight 2.5 must therefore erase the
  // old entry, not just skip the write.
  if (weight == kDefaultWeight) {
    edgeWeights_.erase(PairKey(from, to));
  } else {
    edgeWeights_[PairKey(from, to)] = weight;
  }
  return true;
}

bool WeightedGraph::AddEdgeWeight(int from, int to, double amount) {
  return SetEdgeWeight(from, to, std::max(0.0, EdgeWeightOrDefault(from, to) + amount));
}

double WeightedGraph::EdgeWeightOrDefault(int from, int to) const {
  return WeightOrDefault(edgeWeights_, PairKey(from, to));
}

// Successors without a stored weight count as 1, so in a graph without node weights the sum is the
// out-degree.
double WeightedGraph::SuccessorWeightSum(int id) const {
  double sum = 0.0;
  for (const int successor : SuccessorSet(id)) sum += NodeWeightOrDefault(successor);
  return sum;
}

bool WeightedGraph::GetSuccessorWeightSum(int id, double& sum) const {
  const bool known = weights_.nodes && HasNode(id);
  sum = known ? SuccessorWeightSum(id) : 0.0;
  return known;
}

// Adding edges leaves the reference valid, but removing the node's last outgoing edge destroys the
// set. Copy it before removing edges.
const std::set<int>& WeightedGraph::SuccessorSet(int id) const {
  return Neighbours(successors_, id);
}

const std::set<int>& WeightedGraph::PredecessorSet(int id) const {
  return Neighbours(predecessors_, id);
}

bool WeightedGraph::GetSuccessors(int id, std::set<int>& successors) const {
  // An unknown node leaves the output untouched, while a known one without successors empties it.
  if (!HasNode(id)) return false;
  successors = SuccessorSet(id);
  return true;
}

bool WeightedGraph::GetPredecessors(int id, std::set<int>& predecessors) const {
  if (!HasNode(id)) return false;
  predecessors = PredecessorSet(id);
  return true;
}

bool WeightedGraph::GetPredecessorList(int id, std::vector<int>& predecessors) const {
  if (!HasNode(id)) return false;
  predecessors.assign(PredecessorSet(id).begin(), PredecessorSet(id).end());
  return true;
}

bool WeightedGraph::OutDegree(int id, int& degree) const {
  if (!HasNode(id)) return false;
  degree = OutDegreeOrZero(id);
  return true;
}

bool WeightedGraph::InDegree(int id, int& degree) const {
  if (!HasNode(id)) return false;
  degree = InDegreeOrZero(id);
  return true;
}

bool WeightedGraph::GetNodes(std::vector<int>& nodes) const {
  // In ascending order, as nodes_ is a sorted set. An empty graph clears the output and returns
  // false.
  nodes.assign(nodes_.begin(), nodes_.end());
  return !nodes.empty();
}

bool WeightedGraph::CollectIsolatedNodes(std::vector<int>& nodes) const {
  GetNodes(nodes);
  std::erase_if(nodes, [this](int id) { return InDegreeOrZero(id) + OutDegreeOrZero(id) > 0; });
  return !nodes.empty();
}

bool WeightedGraph::CollectIsolatedNodeSet(std::set<int>& nodes) const {
  // An isolated node has no incoming edge, so it is enough to filter the sources by out-degree.
  CollectSourceNodeSet(nodes);
  std::erase_if(nodes, [this](int id) { return OutDegreeOrZero(id) > 0; });
  return !nodes.empty();
}

bool WeightedGraph::CollectSourceNodeSet(std::set<int>& nodes) const {
  nodes.clear();
  for (const int id : nodes_) {
    // Ids come in ascending order, so each belongs at the end, and the hint saves the search for
    // its place.
    if (InDegreeOrZero(id) == 0) nodes.insert(nodes.end(), id);
  }
  return !nodes.empty();
}

void WeightedGraph::GroupNodesByInDegree(NodeGroups& groups, int& maxDegree, bool skipZero) const {
  GroupByDegree(nodes_, predecessors_, groups, maxDegree, skipZero);
}

void WeightedGraph::GroupNodesByOutDegree(NodeGroups& groups, int& maxDegree, bool skipZero) const {
  GroupByDegree(nodes_, successors_, groups, maxDegree, skipZero);
}

}  // namespace mendrix
