// Contracting a WeightedGraph, combining two, and keys for comparing their edges.
#include <algorithm>
#include <utility>

#include "core/util/graph/weighted_graph.h"

namespace mendrix {
namespace {

double Merged(double kept, double gone, WeightMerge mode) {
  switch (mode) {
    case WeightMerge::kLarger: return std::max(kept, gone);
    case WeightMerge::kSmaller: return std::min(kept, gone);
    case WeightMerge::kSum: return kept + gone;
    case WeightMerge::kKeep: break;
  }
  return kept;
}

// Adds the edge with this weight, or merges the weight into that of the edge that is there. A graph
// without edge weights just gets the edge.
void AddOrMergeEdge(WeightedGraph& graph, int from, int to, double weight, WeightMerge mode) {
  // False also for a self-edge or a missing node. SetEdgeWeight then finds no edge and does
  // nothing, so such pairs are passed over quietly.
  const bool isNew = graph.AddEdge(from, to);
  graph.SetEdgeWeight(from, to,
                      isNew ? weight : Merged(graph.EdgeWeightOrDefault(from, to), weight, mode));
}

}  // namespace

bool WeightedGraph::MergeNode(int keep, int gone, WeightMerge edgeMode, WeightMerge nodeMode) {
  if (!HasNode(keep) || !HasNode(gone)) return false;
  // Has to come before the merge, which would end by removing the very node to keep.
  if (keep == gone) return true;
  // With weights 5 on keep's edge to a node and 2 on gone's, kSum gives 7 and kLarger 5. An edge
  // between the two nodes would become a self-edge and is dropped. The sets of `gone` stay
  // unchanged until RemoveNode, so they can be walked here.
  for (const int to : SuccessorSet(gone)) {
    AddOrMergeEdge(*this, keep, to, EdgeWeightOrDefault(gone, to), edgeMode);
  }
  for (const int from : PredecessorSet(gone)) {
    AddOrMergeEdge(*this, from, keep, EdgeWeightOrDefault(from, gone), edgeMode);
  }
  SetNodeWeight(keep, Merged(NodeWeightOrDefault(keep), NodeWeightOrDefault(gone), nodeMode));
  return RemoveNode(gone);
}

bool WeightedGraph::MergeNodesInto(const std::vector<int>& ids, int& first, WeightMerge edgeMode,
                                   WeightMerge nodeMode) {
  // With fewer than two ids `first` is left as it was, so the caller must give it a value.
  if (ids.size() < 2) return true;
  first = ids.front();
  bool allMerged = true;
  for (auto id = ids.begin() + 1; id != ids.end(); ++id) {
    // A failure does not stop the rest. An id listed twice fails the second time, because its node
    // has gone, unless it is the first id.
    if (!MergeNode(first, *id, edgeMode, nodeMode)) allMerged = false;
  }
  return allMerged;
}

void WeightedGraph::Union(const WeightedGraph& a, const WeightedGraph& b, WeightedGraph& out) {
  WeightedGraph united = a;  // out may be either operand
  // Only the nodes of b are taken over, not their weights.
  united.nodes_.insert(b.nodes_.begin(), b.nodes_.end());
  for (const auto& [from, successors] : b.successors_) {
    for (const int to : successors) {
      AddOrMergeEdge(united, from, to, b.EdgeWeightOrDefault(from, to), WeightMerge::kSum);
    }
  }
  out = std::move(united);
}

void WeightedGraph::CopySubgraph(const WeightedGraph& source, const std::vector<int>& ids,
                                 WeightedGraph& target) {
  // Takes the version from the target but the weight settings from the source. Building it apart
  // lets both be the same graph.
  WeightedGraph copy(target.behaviourVersion_, source.weights_);
  for (const int id : ids) {
    if (source.HasNode(id) && copy.AddNode(id))
      copy.SetNodeWeight(id, source.NodeWeightOrDefault(id));
  }
  for (const int from : copy.nodes_) {
    for (const int to : source.SuccessorSet(from)) {
      // AddEdge refuses an end that was not copied, which limits the result to edges between the
      // chosen nodes.
      if (copy.AddEdge(from, to))
        copy.SetEdgeWeight(from, to, source.EdgeWeightOrDefault(from, to));
    }
  }
  target = std::move(copy);
}

void WeightedGraph::CollectEdgeKeySet(std::set<std::uint64_t>& keys, bool undirected,
                                      IdCoding coding) const {
  keys.clear();
  for (const auto& [from, successors] : successors_) {
    for (const int to : successors) {
      if (!undirected) {
        keys.insert(PairKey(from, to, coding));
      } else if (from < to) {
        keys.insert(UnorderedPairKey(from, to, coding));
      }
    }
  }
}

void WeightedGraph::CollectOutEdgeKeys(const std::vector<int>& ids, std::set<std::uint64_t>& keys,
                                       IdCoding coding, bool append) const {
  if (!append) keys.clear();
  for (const int from : ids) {
    for (const int to : SuccessorSet(from)) keys.insert(PairKey(from, to, coding));
  }
}

}  // namespace mendrix
