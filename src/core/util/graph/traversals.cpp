// Components, reachability and chains of a WeightedGraph.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/util/graph/weighted_graph.h"

namespace mendrix {
namespace {

// A depth-first search that marks a node when it is queued, so that each is queued once.
class Frontier {
 public:
  bool Empty() const { return pending_.empty(); }
  bool HasSeen(int id) const { return seen_.contains(id); }

  void Queue(int id) {
    if (seen_.insert(id).second) pending_.push_back(id);
  }
  // Takes the node queued last. Call it only when Empty is false.
  int Next() {
    const int id = pending_.back();
    pending_.pop_back();
    return id;
  }

  // Queues the nodes; returns whether one of them is known to the search from the other end.
  bool AdvanceMeets(const std::set<int>& ids, const Frontier& other) {
    for (const int id : ids) {
      // Checks what the other search has seen, not just what it has pending, so a node that it has
      // already expanded counts too. Returning early leaves nodes unqueued, which is harmless as
      // the search is over.
      if (other.HasSeen(id)) return true;
      Queue(id);
    }
    return false;
  }

 private:
  std::unordered_set<int> seen_;
  std::vector<int> pending_;
};

// Tarjan's algorithm, with its own stack so that a long path cannot overflow the thread's.
class StrongComponentFinder {
 public:
  StrongComponentFinder(const WeightedGraph& graph, WeightedGraph::NodeLists& components)
      : graph_(graph), components_(components) {}

  void SearchFrom(int root) {
    work_.push_back(root);
    while (!work_.empty()) {
      const int id = work_.back();
      if (!visits_.contains(id)) {
        // The node stays on the stack beneath its successors and comes up again when they are
        // done.
        Enter(id);
        continue;
      }
      work_.pop_back();
      // A node can be stacked by several predecessors. Spare copies do nothing once its component
      // is closed, and before that only bring `low` up to date.
      if (visits_.at(id).open) Leave(id);
    }
  }

 private:
  struct Visit {
    std::size_t index;  // in the order of discovery
    std::size_t low;    // the earliest open node known to be reachable
    bool open;          // not yet in a component
  };

  void Enter(int id) {
    const std::size_t index = visits_.size();
    visits_.emplace(id, Visit{index, index, true});
    open_.push_back(id);
    for (const int successor : graph_.SuccessorSet(id)) {
      if (!visits_.contains(successor)) work_.push_back(successor);
    }
  }

  void Leave(int id) {
    Visit& visit = visits_.at(id);
    for (const int successor : graph_.SuccessorSet(id)) {
      const Visit& next = visits_.at(successor);
      // A closed successor belongs to a finished component that cannot lead back here, so it must
      // not lower the value.
      if (next.open) visit.low = std::min(visit.low, next.low);
    }
    // An earlier open node is reachable, so this one waits on open_ until that node's component is
    // closed.
    if (visit.low != visit.index) return;

    std::vector<int>& component = components_.emplace_back();
    // Pops down to the node itself, whose own entry ends the loop through the reference. On the
    // ring 1, 2, 3 the indices are 0, 1, 2; 3 and 2 both get low 0 and wait, and leaving 1 pops 3,
    // 2 and 1.
    while (visit.open) {
      component.push_back(open_.back());
      visits_.at(open_.back()).open = false;
      open_.pop_back();
    }
  }

  const WeightedGraph& graph_;
  WeightedGraph::NodeLists& components_;
  std::unordered_map<int, Visit> visits_;
  std::vector<int> work_;
  std::vector<int> open_;
};

void DropSingletons(WeightedGraph::NodeLists& components) {
  std::erase_if(components, [](const std::vector<int>& members) { return members.size() < 2; });
}

}  // namespace

void WeightedGraph::ConnectedComponents(NodeLists& components, bool keepSingletons) const {
  components.clear();
  Frontier frontier;
  // Seeds come in ascending order, so components are ordered by their lowest id. Their members
  // stand in search order, not sorted.
  for (const int seed : nodes_) {
    if (frontier.HasSeen(seed)) continue;
    std::vector<int>& component = components.emplace_back();
    frontier.Queue(seed);
    while (!frontier.Empty()) {
      const int id = frontier.Next();
      component.push_back(id);
      for (const int successor : SuccessorSet(id)) frontier.Queue(successor);
      // Edges are followed both ways, so direction does not matter: 1 to 2 and 3 to 2 make one
      // component.
      for (const int predecessor : PredecessorSet(id)) frontier.Queue(predecessor);
    }
  }
  if (!keepSingletons) DropSingletons(components);
}

// The return value only tells whether both nodes exist; the answer is in `found`. A node counts as
// reachable from itself.
bool WeightedGraph::IsReachable(int from, int to, bool& found) const {
  found = false;
  if (!HasNode(from) || !HasNode(to)) return false;

  // Searching from both ends in turn costs no more than twice the smaller search.
  Frontier forward;
  Frontier backward;
  forward.Queue(from);
  backward.Queue(to);
  found = from == to;
  // Once either search runs dry it has seen all that it can reach without meeting the other, so no
  // path exists.
  while (!found && !forward.Empty() && !backward.Empty()) {
    found = forward.AdvanceMeets(SuccessorSet(forward.Next()), backward) ||
            backward.AdvanceMeets(PredecessorSet(backward.Next()), forward);
  }
  return true;
}

bool WeightedGraph::SplitIntoChains(NodeLists& chains) const {
  chains.clear();
  NodeGroups byDegree;
  int maxDegree = 0;
  // Nodes without successors are skipped and appear in no chain. If that is all of them, maxDegree
  // is -1 and the result is empty but true.
  GroupNodesByOutDegree(byDegree, maxDegree, /*skipZero=*/true);
  if (maxDegree > 2) return false;

  std::set<int>& ends = byDegree[1];
  std::set<int>& links = byDegree[2];
  const auto isUnused = [&](int id) { return ends.contains(id) || links.contains(id); };
  while (!ends.empty() || !links.empty()) {
    // Chains start from an end while there is one, or they would begin in the middle. What then
    // remains has only links, such as rings, and starts at the lowest id.
    std::set<int>& starts = ends.empty() ? links : ends;
    std::vector<int> chain{starts.extract(starts.begin()).value()};
    while (true) {
      const std::set<int>& successors = SuccessorSet(chain.back());
      const auto next = std::find_if(successors.begin(), successors.end(), isUnused);
      if (next == successors.end()) break;
      chain.push_back(*next);
      // Reaching another end finishes the chain. With edges stored both ways, the path 1, 2, 3 has
      // ends 1 and 3 and gives one chain; a ring 4, 5, 6 stops when no unused neighbour is left.
      if (ends.erase(*next) > 0) break;
      links.erase(*next);
    }
    chains.push_back(std::move(chain));
  }
  return true;
}

void WeightedGraph::StronglyConnectedComponents(NodeLists& components, bool keepSingletons) const {
  components.clear();
  // One finder serves all roots, so nodes visited from an earlier root are not searched again. It
  // closes a component only after those it leads to, and they are listed in that order.
  StrongComponentFinder finder(*this, components);
  for (const int id : nodes_) finder.SearchFrom(id);
  if (!keepSingletons) DropSingletons(components);
}

}  // namespace mendrix
