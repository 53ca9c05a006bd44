// Pruning the adaptation graph of the weighted solve until it has no cycle. The surfaces that
// most others could fit to are taken first and stay references.

#include <map>
#include <vector>

#include "api/version.h"
#include "core/asolver/solver/asolver.h"
#include "core/util/graph/weighted_graph.h"
#include "core/util/sort/heap.h"

namespace mendrix {
namespace {

// Versions below this go to PruneGraphLegacy, which breaks ties by other rules and can therefore
// keep other edges.
constexpr int kBucketPruning = Release(36, 1, 5);
// The legacy pruning prefers own surfaces on ties.
constexpr int kLegacyPrefersOwn = Release(16, 1, 0);

// Anchors adapt to nothing, and what is left without an edge goes.
void DetachAnchors(WeightedGraph& adaptation, const std::set<int>& anchors) {
  // An edge runs from a reference to a surface that could fit to it, so removing the incoming
  // edges takes away every way to adapt.
  for (const int anchor : anchors) adaptation.RemoveInEdges(anchor);
  std::set<int> isolated;
  adaptation.CollectIsolatedNodeSet(isolated);
  for (const int node : isolated) adaptation.RemoveNode(node);
}

}  // namespace

// Takes nodes by falling out-degree and cuts the edges into each from nodes not yet taken. What
// remains runs from earlier to later taken nodes or ends in a node without outgoing edges, so no
// cycle survives.
bool ASolver::PruneGraph(WeightedGraph& adaptation, const std::set<int>& anchors,
                         const std::set<int>& ownSurfaces) {
  if (!IsVersionAtLeast(version_, kBucketPruning)) {
    return PruneGraphLegacy(adaptation, anchors, ownSurfaces);
  }
  DetachAnchors(adaptation, anchors);
  std::vector<int> nodes;
  adaptation.GetNodes(nodes);
  std::map<int, int> out;
  std::map<int, std::set<int>> buckets;
  // `out` and `buckets` hold the same degrees and must change together with the graph.
  for (const int node : nodes) {
    int degree = 0;
    adaptation.OutDegree(node, degree);
    out[node] = degree;
    buckets[degree].insert(node);
  }
  std::set<int> taken;
  while (!buckets.empty()) {
    const auto top = std::prev(buckets.end());
    const int degree = top->first;
    if (top->second.empty()) {
      buckets.erase(top);
      continue;
    }
    // The highest degree left is 0, so no remaining node has an outgoing edge and none can be part
    // of a cycle.
    if (degree == 0) break;
    MinHeap byReferences;
    for (const int node : top->second) {
      const int references = adaptation.InDegreeOrZero(node);
      // Doubling lets ownership decide only between equal counts: an own surface with 3 references
      // gets 6, another with 3 gets 7, and an own one with 4 gets 8. The keys hold for the whole
      // pass, since cutting edges lowers the in-degree of the taken node alone.
      byReferences.Push(node, 2.0 * references + (ownSurfaces.contains(node) ? 0.0 : 1.0));
    }
    std::vector<int> group;
    while (PopMinHeapWithin(byReferences, group, WeightedGraph::kTieTolerance)) {
      MinHeap bySize;
      // The negated size makes the min-heap yield the largest surface first.
      for (const int node : group) bySize.Push(node, -SurfaceSize(node));
      while (!bySize.Empty()) {
        const int node = bySize.TopId();
        bySize.Pop();
        // One whose degree fell meanwhile is handled with its new bucket.
        if (out[node] != degree) continue;
        buckets[degree].erase(node);
        const std::set<int> predecessors = adaptation.PredecessorSet(node);
        for (const int predecessor : predecessors) {
          // Edges from taken nodes stay, as those are the references this node may adapt to. If 1
          // and 2 point at each other and 1 is taken first, edge 2 to 1 goes, out[2] falls from 1
          // to 0, and 1 to 2 remains.
          if (taken.contains(predecessor)) continue;
          adaptation.RemoveEdge(predecessor, node);
          int& predecessorOut = out[predecessor];
          buckets[predecessorOut].erase(predecessor);
          buckets[--predecessorOut].insert(predecessor);
        }
        taken.insert(node);
      }
    }
  }
  return true;
}

// Works as a selection sort on live degrees: each round brings the best remaining node to position
// i, then cuts its edges from nodes not yet chosen.
bool ASolver::PruneGraphLegacy(WeightedGraph& adaptation, const std::set<int>& anchors,
                               const std::set<int>& ownSurfaces) {
  DetachAnchors(adaptation, anchors);
  std::vector<int> nodes;
  adaptation.GetNodes(nodes);
  const bool prefersOwn = IsVersionAtLeast(version_, kLegacyPrefersOwn);
  std::set<int> chosen;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    std::size_t choice = i;
    for (std::size_t j = i + 1; j < nodes.size(); ++j) {
      const int out = adaptation.OutDegreeOrZero(nodes[j]);
      const int choiceOut = adaptation.OutDegreeOrZero(nodes[choice]);
      const int in = adaptation.InDegreeOrZero(nodes[j]);
      const int choiceIn = adaptation.InDegreeOrZero(nodes[choice]);
      // Higher out-degree wins, then lower in-degree, then, from kLegacyPrefersOwn on, an own
      // surface over another. On a full tie the earlier position stays, so the order of `nodes`
      // matters, and the swaps below alter it.
      if (out > choiceOut || (out == choiceOut && in < choiceIn) ||
          (out == choiceOut && in == choiceIn && prefersOwn && ownSurfaces.contains(nodes[j]) &&
           !ownSurfaces.contains(nodes[choice]))) {
        choice = j;
      }
    }
    if (adaptation.OutDegreeOrZero(nodes[choice]) < 1) break;
    std::swap(nodes[i], nodes[choice]);
    const std::set<int> predecessors = adaptation.PredecessorSet(nodes[i]);
    for (const int predecessor : predecessors) {
      if (!chosen.contains(predecessor)) adaptation.RemoveEdge(predecessor, nodes[i]);
    }
    chosen.insert(nodes[i]);
  }
  return true;
}

}  // namespace mendrix
