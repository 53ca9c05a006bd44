// Orders of a WeightedGraph's nodes that follow its edges.
#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "api/version.h"
#include "core/util/graph/weighted_graph.h"
#include "core/util/sort/heap.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

bool ReportsCycles(int version) { return IsVersionAtLeast(version, Release(38, 0, 0)); }

using Adjacency = const std::set<int>& (WeightedGraph::*)(int) const;

// Removes, wave by wave, the nodes that have no neighbour on the side `behind`.
void PeelOff(WeightedGraph& graph, Adjacency behind, Adjacency ahead, std::vector<int>& peeled) {
  for (std::set<int> wave = graph.Nodes(); !wave.empty();) {
    // A node dropped here is not lost: peeling any neighbour behind it puts it into the next wave.
    std::erase_if(wave, [&](int id) { return !(graph.*behind)(id).empty(); });
    std::set<int> next;
    for (const int id : wave) {
      const std::set<int>& exposed = (graph.*ahead)(id);
      // Copied now because RemoveNode takes away the edges that the set lists.
      next.insert(exposed.begin(), exposed.end());
      peeled.push_back(id);
      graph.RemoveNode(id);
    }
    wave = std::move(next);
  }
}

struct LopsidedNode {
  int id;
  bool mostlyIncoming;
};

std::optional<LopsidedNode> MostLopsidedNode(const WeightedGraph& graph) {
  std::optional<LopsidedNode> best;
  // Below any ratio, so the first node is accepted. Later ones must be strictly greater, which
  // leaves ties with the lowest id, and an empty graph gives no node.
  double bestRatio = -1.0;
  for (const int id : graph.Nodes()) {
    bool mostlyIncoming = false;
    const double ratio = graph.NodeFlowRatio(id, mostlyIncoming);
    if (ratio > bestRatio) {
      bestRatio = ratio;
      best = {id, mostlyIncoming};
    }
  }
  return best;
}

}  // namespace

std::vector<int> WeightedGraph::NodesByWeight(const std::set<int>& ids, bool ascending) const {
  MinHeap heap;
  // Negated weights make the min-heap give the heaviest node first.
  for (const int id : ids) heap.Push(id, (ascending ? 1.0 : -1.0) * NodeWeightOrDefault(id));
  std::vector<int> sorted;
  std::vector<int> ties;
  while (PopMinHeapWithin(heap, ties, kTieTolerance)) {
    sorted.insert(sorted.end(), ties.begin(), ties.end());
  }
  return sorted;
}

bool WeightedGraph::TopologicalOrder(std::vector<int>& order, bool byNodeWeight,
                                     bool ascending) const {
  order.clear();
  constexpr int kOrdered = -1;
  std::unordered_map<int, int> waitingFor;
  // Counts the predecessors not yet ordered; a node may be placed once this reaches zero.
  for (const int id : nodes_) waitingFor[id] = InDegreeOrZero(id);

  std::set<int> round;
  CollectSourceNodeSet(round);
  while (!round.empty()) {
    const std::vector<int> turns = byNodeWeight && weights_.nodes
                                       ? NodesByWeight(round, ascending)
                                       : std::vector<int>(round.begin(), round.end());
    round.clear();
    for (const int id : turns) {
      // A node that is not ready comes up again after its last predecessor.
      if (waitingFor[id] != 0) continue;
      // A node made ready by an earlier turn of its own round is placed in that round but also
      // stands in the next. The mark keeps it from being placed twice.
      waitingFor[id] = kOrdered;
      order.push_back(id);
      for (const int successor : SuccessorSet(id)) {
        --waitingFor[successor];
        round.insert(successor);
      }
    }
  }
  // Nodes on a cycle, and those behind one, never become ready and are missing from the order.
  // Only versions that report cycles return false for that; the others return true with the
  // shorter order.
  return order.size() == nodes_.size() || !ReportsCycles(behaviourVersion_);
}

double WeightedGraph::NodeFlowRatio(int id, bool& inNotSmaller) const {
  constexpr double kNoFlow = 1e-10;
  double outgoing = 0.0;
  double incoming = 0.0;
  for (const int successor : SuccessorSet(id)) outgoing += EdgeWeightOrDefault(id, successor);
  for (const int predecessor : PredecessorSet(id)) incoming += EdgeWeightOrDefault(predecessor, id);

  if (outgoing < kNoFlow || incoming < kNoFlow) {
    // A node with flow on one side only gets the huge ratio, so it beats those with flow both
    // ways. With no flow at all it counts as incoming.
    inNotSmaller = outgoing < kNoFlow;
    return kHugeValue;
  }
  inNotSmaller = !(outgoing > incoming);
  // The larger sum over the smaller, so at least 1: 6 out and 2 in give 3 with inNotSmaller false.
  // Equal sums give 1 with it true.
  return inNotSmaller ? incoming / outgoing : outgoing / incoming;
}

// Uses up the graph, so callers that still need it pass a copy. Sources go to the front and sinks
// to the back; when only nodes with edges both ways remain, the most lopsided one is taken out to
// break a cycle. Each round removes a node, so the loop ends.
bool WeightedGraph::GreedyNodeOrder(std::vector<int>& order) {
  order.clear();
  std::vector<int> fromTheBack;
  while (true) {
    PeelOff(*this, &WeightedGraph::PredecessorSet, &WeightedGraph::SuccessorSet, order);
    PeelOff(*this, &WeightedGraph::SuccessorSet, &WeightedGraph::PredecessorSet, fromTheBack);
    const std::optional<LopsidedNode> node = MostLopsidedNode(*this);
    if (!node) break;
    (node->mostlyIncoming ? fromTheBack : order).push_back(node->id);
    RemoveNode(node->id);
  }
  // The back was filled from the last place inwards: 9 peeled before 7 must end up after it.
  order.insert(order.end(), fromTheBack.rbegin(), fromTheBack.rend());
  return nodes_.empty();
}

bool WeightedGraph::OrderedComponents(NodeLists& groups) const {
  NodeLists components;
  StronglyConnectedComponents(components, /*keepSingletons=*/false);

  WeightedGraph condensed = *this;
  std::unordered_map<int, std::vector<int>> groupOf;
  for (const std::vector<int>& component : components) {
    int representative = 0;
    // Contracting each component to one node leaves no cycles, so the topological order below can
    // reach every node. Edges 1 to 2, 2 to 3, 3 to 2 and 3 to 4 give the groups 1, then 2 with 3,
    // then 4.
    condensed.MergeNodesInto(component, representative, WeightMerge::kKeep, WeightMerge::kKeep);
    WeightedGraph cycle(behaviourVersion_);
    // Copied from this graph, not the condensed one, where the edges inside the component are
    // gone.
    CopySubgraph(*this, component, cycle);
    cycle.GreedyNodeOrder(groupOf[representative]);
  }

  std::vector<int> order;
  const bool complete = condensed.TopologicalOrder(order);
  groups.clear();
  for (const int id : order) {
    const auto group = groupOf.find(id);
    groups.push_back(group == groupOf.end() ? std::vector{id} : std::move(group->second));
  }
  return complete;
}

}  // namespace mendrix
