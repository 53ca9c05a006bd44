// Greedy covers of a WeightedGraph and the clusters that they give.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "api/version.h"
#include "core/util/graph/weighted_graph.h"

namespace mendrix {
namespace {

// A node worth less than this is never a centre.
constexpr double kWorthless = 1e-8;

// Weighted values are rounded to this many bits, so that sums in another order still tie.
constexpr int kValueBits = 26;

bool KeepsValuesInBuckets(int version) { return IsVersionAtLeast(version, Release(37, 0, 0)); }

// What choosing a node would newly cover; `open` holds only the edges into uncovered nodes.
double CoverValue(const WeightedGraph& open, const std::set<int>& covered, int id,
                  bool useNodeWeights, double factor) {
  // An uncovered node also covers itself. With 3 open edges it is worth 4 while uncovered and 3
  // afterwards.
  const bool counts = !covered.contains(id);
  if (!useNodeWeights) return open.OutDegreeOrZero(id) + (counts ? 1 : 0);
  // The factor scales only the successors' weights: factor 0.5, successors weighing 4 in all and
  // an own weight of 3 give 5.
  return factor * open.SuccessorWeightSum(id) + (counts ? open.NodeWeightOrDefault(id) : 0.0);
}

// A cover under construction.
struct Cover {
  // `graph` refers to the whole graph and stays unchanged, while `open` is a copy that loses edges
  // as nodes are covered. The whole graph must outlive the cover.
  explicit Cover(const WeightedGraph& whole) : graph(whole), open(whole), tree(whole.Version()) {}

  // How much choosing a node would cover twice; among equal values the lowest is preferred.
  int Score(int id) const {
    // Of 4 successors with 3 still open, one is covered twice; an uncovered node takes one off,
    // giving 0. Without node weights this equals the out-degree minus the value, so among equal
    // values the node with the fewest successors goes first.
    return graph.OutDegreeOrZero(id) - open.OutDegreeOrZero(id) - (covered.contains(id) ? 0 : 1);
  }

  void Choose(int centre) {
    selected.push_back(centre);
    covered.insert(centre);
    // Walks the unchanged graph because `open` shrinks inside the loop. The tree also gets edges
    // to successors that another centre already covers; PruneInto needs these to see what is
    // covered twice.
    for (const int successor : graph.SuccessorSet(centre)) {
      covered.insert(successor);
      open.RemoveInEdges(successor);
      tree.AddEdgeAndNodes(centre, successor);
    }
    open.RemoveNode(centre);
  }

  // Another centre must lead to this one, and each member needs a second centre besides this one,
  // hence an in-degree above 1.
  bool IsRedundant(int centre) const {
    const std::set<int>& members = tree.SuccessorSet(centre);
    return tree.InDegreeOrZero(centre) > 0 &&
           std::all_of(members.begin(), members.end(),
                       [this](int member) { return tree.InDegreeOrZero(member) > 1; });
  }

  // Drops, latest first, the centres that others have made redundant.
  void PruneInto(std::vector<int>& centres, WeightedGraph* treeOut) {
    centres.clear();
    for (auto centre = selected.rbegin(); centre != selected.rend(); ++centre) {
      if (IsRedundant(*centre)) {
        // Removing the edges lowers the members' in-degrees, so a member shared by two centres
        // counts for the remaining one alone when that is tested. The loop reads `graph` because
        // the tree's own set shrinks meanwhile.
        for (const int member : graph.SuccessorSet(*centre)) tree.RemoveEdge(*centre, member);
      } else {
        centres.push_back(*centre);
      }
    }
    // Collected from the last choice to the first, so this restores the order of choice.
    std::reverse(centres.begin(), centres.end());

    if (!treeOut) return;
    treeOut->Clear();
    // The emptied treeOut is the first operand, so the result keeps its version and weight
    // settings rather than taking those of `tree`.
    WeightedGraph::Union(*treeOut, tree, *treeOut);
  }

  const WeightedGraph& graph;
  WeightedGraph open;
  WeightedGraph tree;
  std::set<int> covered;
  std::vector<int> selected;
};

// Nodes filed under a rank that can change.
template <typename Rank>
class Ranking {
 public:
  bool Empty() const { return byRank_.empty(); }
  bool Has(int id) const { return rankOf_.contains(id); }
  bool IsAt(int id, Rank rank) const { return Has(id) && rankOf_.at(id) == rank; }
  const auto& Lowest() const { return *byRank_.begin(); }
  const auto& Highest() const { return *byRank_.rbegin(); }

  // Erasing first moves a node that is already filed, so it never stands under two ranks.
  void Set(int id, Rank rank) {
    Erase(id);
    rankOf_.emplace(id, rank);
    byRank_[rank].insert(id);
  }

  void Erase(int id) {
    const auto filed = rankOf_.extract(id);
    if (!filed) return;
    const auto peers = byRank_.find(filed.mapped());
    peers->second.erase(id);
    // An empty rank must go, because Lowest and Highest take the first and last entries to have
    // nodes.
    if (peers->second.empty()) byRank_.erase(peers);
  }

 private:
  std::map<Rank, std::set<int>> byRank_;
  std::unordered_map<int, Rank> rankOf_;
};

// Chooses centres by value, then score, then weight, revaluing only around each choice.
class BucketedChooser {
 public:
  BucketedChooser(Cover& cover, bool useNodeWeights, double factor)
      : cover_(cover), useNodeWeights_(useNodeWeights), factor_(factor) {}

  void Run() {
    for (const int id : cover_.graph.Nodes()) values_.Set(id, Value(id));
    while (!values_.Empty() && std::abs(values_.Highest().first) >= kWorthless) {
      // scores_ now holds the nodes of the highest value. Each leaves when it is chosen or its
      // value changes, so once scores_ is empty the highest value has to be looked up again.
      for (const int id : values_.Highest().second) scores_.Set(id, cover_.Score(id));
      while (!scores_.Empty()) ChooseFromLowestScore();
    }
  }

 private:
  double Value(int id) const {
    const double value = CoverValue(cover_.open, cover_.covered, id, useNodeWeights_, factor_);
    return QuantiseValue(value, kValueBits);
  }

  void ChooseFromLowestScore() {
    const int score = scores_.Lowest().first;
    const std::set<int>& group = scores_.Lowest().second;
    // A copy, since each choice edits scores_ and can destroy the group that is being read.
    const std::vector<int> candidates = useNodeWeights_
                                            ? cover_.graph.NodesByWeight(group, /*ascending=*/false)
                                            : std::vector<int>(group.begin(), group.end());
    for (const int id : candidates) {
      // An earlier choice in this loop may have changed the node's score or value. It is passed
      // over here and considered again under its new rank.
      if (!scores_.IsAt(id, score)) continue;
      cover_.Choose(id);
      // Must come before RevalueAround, which skips nodes without a value; the centre is a
      // predecessor of its own successors and would otherwise be filed again.
      values_.Erase(id);
      scores_.Erase(id);
      RevalueAround(id);
    }
  }

  // A node that only leads to the centre itself keeps its old value.
  void RevalueAround(int centre) {
    std::set<int> affected = cover_.graph.SuccessorSet(centre);
    // Covering a successor closes the open edges into it, so every node that leads there may be
    // worth less.
    for (const int successor : cover_.graph.SuccessorSet(centre)) {
      const std::set<int>& rivals = cover_.graph.PredecessorSet(successor);
      affected.insert(rivals.begin(), rivals.end());
    }
    for (const int id : affected) {
      if (!values_.Has(id)) continue;
      const double value = Value(id);
      if (!values_.IsAt(id, value)) {
        values_.Set(id, value);
        scores_.Erase(id);
      } else if (scores_.Has(id)) {
        // The value can stay while the score changes: covering a successor of weight zero takes
        // nothing from the value but adds one to what would be covered twice.
        scores_.Set(id, cover_.Score(id));
      }
    }
  }

  Cover& cover_;
  bool useNodeWeights_;
  double factor_;
  Ranking<double> values_;  // of every node not yet chosen
  Ranking<int> scores_;     // of those that still have the highest value
};

}  // namespace

void WeightedGraph::GreedyCover(std::vector<int>& centres, WeightedGraph* tree, bool useNodeWeights,
                                double factor) const {
  if (!KeepsValuesInBuckets(behaviourVersion_)) {
    GreedyCoverLegacy(centres, tree, useNodeWeights, factor);
    return;
  }
  Cover cover(*this);
  BucketedChooser(cover, useNodeWeights, factor).Run();
  cover.PruneInto(centres, tree);
}

void WeightedGraph::GreedyCoverLegacy(std::vector<int>& centres, WeightedGraph* tree,
                                      bool useNodeWeights, double factor) const {
  Cover cover(*this);
  std::set<int> best;
  double value = 0.0;
  const auto searchAmong = [&](const std::set<int>* among) {
    cover.open.BestCoverCandidates(among, best, value, cover.covered, useNodeWeights, factor);
  };
  while (true) {
    // Values only fall, so a runner-up that has kept its value is still among the best.
    const std::set<int> runnersUp = best;
    const double previousValue = value;
    searchAmong(&runnersUp);
    // If the runners-up fall from 5 to 4, nodes outside the set may now be worth as much or more,
    // so the whole graph is searched. The first round gets here with an empty set.
    if (best.empty() || value < previousValue) searchAmong(nullptr);
    if (best.empty() || std::abs(value) < kWorthless) break;

    const auto centre = std::min_element(
        best.begin(), best.end(), [&](int a, int b) { return cover.Score(a) < cover.Score(b); });
    cover.Choose(*centre);
    // The full search no longer meets the centre, as `open` has lost it, but the next search among
    // the runners-up would.
    best.erase(centre);
  }
  cover.PruneInto(centres, tree);
}

void WeightedGraph::BestCoverCandidates(const std::set<int>* among, std::set<int>& best,
                                        double& value, const std::set<int>& covered,
                                        bool useNodeWeights, double factor) const {
  constexpr double kLeastWeightedValue = 1.0000000000000001e-29;
  constexpr double kSameValue = 1e-30;
  best.clear();
  // The starting value is a floor: without node weights a node must be worth at least 1 to become
  // a candidate, and one worth exactly 1 still enters through the equality test.
  double bestValue = useNodeWeights ? kLeastWeightedValue : 1.0;
  for (const int id : among ? *among : nodes_) {
    const double candidate = CoverValue(*this, covered, id, useNodeWeights, factor);
    if (candidate > bestValue) {
      bestValue = candidate;
      best.clear();
    }
    if (candidate == bestValue || bestValue - candidate < kSameValue) best.insert(id);
  }
  value = best.empty() ? 0.0 : bestValue;
}

bool WeightedGraph::ClusterByCover(NodeGroups& clusters, bool dropEmpty, bool useNodeWeights,
                                   double factor) const {
  clusters.clear();
  // Asking for node weights that the graph does not hold fails with the clusters already emptied.
  if (useNodeWeights && !weights_.nodes) return false;
  std::vector<int> centres;
  WeightedGraph tree(behaviourVersion_);
  GreedyCover(centres, &tree, useNodeWeights, factor);

  // Centres count as assigned from the start, so none becomes a member of another's cluster.
  std::set<int> assigned(centres.begin(), centres.end());
  for (const int centre : centres) {
    std::set<int> members;
    for (const int id : tree.SuccessorSet(centre)) {
      // A node reached from several centres joins the first: if 4 and then 9 lead to 6, it goes to
      // 4.
      if (assigned.insert(id).second) members.insert(id);
    }
    if (!members.empty() || !dropEmpty) clusters.emplace(centre, std::move(members));
  }
  return true;
}

}  // namespace mendrix
