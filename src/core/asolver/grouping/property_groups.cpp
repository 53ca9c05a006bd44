/*
 * Reduces a relation graph over property ids to the groups that are snapped. Inside each exact
 * group, representatives are chosen by a dominant pass and then a greedy one; CollapseExactGroups
 * merges their partners into them and records who takes whose value; FormPropertyGroups then
 * covers what is left of the graph. The functions must run in that order, since each works on the
 * output or on the graph that the one before left behind. From release 37 the choice goes by node
 * weights, before that by partner counts.
 */
#include "core/asolver/grouping/property_groups.h"

#include <algorithm>

#include "api/version.h"
#include "core/asolver/grouping/property_ids.h"
#include "core/asolver/properties/property_evaluator.h"
#include "core/util/graph/weighted_graph.h"
#include "core/util/sort/keys.h"

namespace mendrix {
namespace {

constexpr double kCoverFactor = 0.8;
// Size weights add at most 1 / this to a node.
constexpr double kSizeWeightShare = 4.0;

// One switch for two things that belong together: choosing representatives by node weight, and
// keeping the summed weight after a merge.
bool UsesNodeWeights(int version) { return IsVersionAtLeast(version, Release(37, 0, 0)); }

// Starts from 0.0, which stands when the graph writes no weight for the id.
double NodeWeight(const WeightedGraph& graph, int id) {
  double weight = 0.0;
  graph.GetNodeWeight(id, weight);
  return weight;
}

// The dominant pass and the greedy pass over one exact group, for keys of either form.
template <class Key>
struct ExactRepresentativeChoice {
  const std::set<int>& group;
  const PropertyEvaluator& evaluator;
  std::map<int, std::set<int>>& representatives;
  // Shared by all groups of one call, whereas covered, cache and candidates start empty for each
  // group.
  std::set<int>& taken;
  std::set<int> covered;
  std::map<int, std::set<int>> cache;
  // Ids wait under the key they had when last looked at, which may be out of date by the time
  // their turn comes.
  std::map<Key, std::set<int>> candidates;

  // The first call for an id compares it with the whole group; later calls only filter the cached
  // set.
  std::set<int> PartnersOf(int x) {
    std::set<int> partners;
    FindExactPartners(x, group, covered, evaluator, partners, cache);
    return partners;
  }

  void Represent(int x, const std::set<int>& partners) {
    // The entry is dropped because x has now had its turn and its partners are kept in
    // representatives.
    cache.erase(x);
    representatives[x] = partners;
    covered.insert(x);
    covered.insert(partners.begin(), partners.end());
    taken.insert(x);
  }

  // keyOf gives the key of an id with its partners, and whether it may wait under it.
  template <class KeyOf, class MayWait>
  void Greedy(KeyOf keyOf, MayWait mayWait) {
    // A lazy greedy search. Covering an id can lower the keys of others, but they are not updated
    // at once: an id's key is worked out again only when it reaches the top. If it is unchanged
    // the id is chosen, otherwise the id moves to its new key or is dropped.
    while (!candidates.empty()) {
      auto heaviest = std::prev(candidates.end());
      const Key key = heaviest->first;
      if (heaviest->second.empty()) {
        candidates.erase(heaviest);
        continue;
      }
      // The map is sorted, so once the highest key is zero nothing with a positive key is left.
      if (key == Key{0}) return;
      // A copy, because the loop erases from the set it walks. Ids under one key are taken in
      // ascending order, and each sees what those before it have covered.
      const std::set<int> waiting = heaviest->second;
      for (const int y : waiting) {
        const std::set<int> partners = PartnersOf(y);
        const Key now = keyOf(y, partners);
        candidates[key].erase(y);
        if (now != key) {
          if (mayWait(now)) candidates[now].insert(y);
        } else {
          Represent(y, partners);
        }
      }
      if (const auto entry = candidates.find(key);
          entry != candidates.end() && entry->second.empty()) {
        candidates.erase(entry);
      }
    }
  }
};

// An id can be listed as a partner first and become a representative later. Left in the list, it
// would be merged into another node while having a snap set of its own.
void DropTakenPartners(std::map<int, std::set<int>>& representatives, const std::set<int>& taken) {
  for (auto& [representative, partners] : representatives) {
    for (const int id : taken) partners.erase(id);
  }
}

}  // namespace

bool FindExactPartners(int x, const std::set<int>& group, const std::set<int>& covered,
                       const PropertyEvaluator& evaluator, std::set<int>& partners,
                       std::map<int, std::set<int>>& cache) {
  partners.clear();
  if (const auto cached = cache.find(x); cached != cache.end()) {
    for (const int id : cached->second) {
      if (!covered.contains(id)) partners.insert(id);
    }
  } else {
    for (const int y : group) {
      if (y != x && !covered.contains(y) && evaluator.Compare(x, y) == PropertyMatch::kExact) {
        partners.insert(y);
      }
    }
  }
  // Storing the narrowed set loses nothing, because covered only grows within a group. The cache
  // must not be shared between groups, as its sets are drawn from one group.
  cache[x] = partners;
  return true;
}

bool ChooseExactRepresentatives(const int& version, const std::set<int>& dominantIds,
                                const std::vector<std::set<int>>& exactGroups,
                                std::map<int, int>& exactPartnerCounts, const WeightedGraph& graph,
                                const PropertyEvaluator& evaluator,
                                std::map<int, std::set<int>>& exactRepresentatives) {
  if (!UsesNodeWeights(version)) {
    return ChooseExactRepresentativesLegacy(dominantIds, exactGroups, exactPartnerCounts, evaluator,
                                            exactRepresentatives);
  }
  exactRepresentatives.clear();
  std::set<int> taken;
  // Rounding lets ids with nearly equal sums share a key, so that the lower id decides and not the
  // last bits of a sum.
  const auto exactWeight = [&](int x, const std::set<int>& partners) {
    double sum = NodeWeight(graph, x);
    for (const int p : partners) sum += NodeWeight(graph, p);
    return QuantiseValue(sum, kChoiceBits);
  };
  for (const std::set<int>& group : exactGroups) {
    if (group.empty()) continue;
    ExactRepresentativeChoice<double> choice{group, evaluator, exactRepresentatives, taken};
    for (const int x : group) {
      const std::set<int> partners = choice.PartnersOf(x);
      if (partners.empty()) continue;
      if (dominantIds.contains(x)) {
        choice.Represent(x, partners);
      } else {
        // This key can be stale at once: with ids 3 and 5 equal and 5 dominant, 3 is queued with
        // 5's weight included before 5 covers it. Greedy works the key out again.
        choice.candidates[exactWeight(x, partners)].insert(x);
      }
    }
    choice.Greedy(exactWeight, [](double key) { return key > 0.0; });
  }
  DropTakenPartners(exactRepresentatives, taken);
  return true;
}

bool ChooseExactRepresentativesLegacy(const std::set<int>& dominantIds,
                                      const std::vector<std::set<int>>& exactGroups,
                                      std::map<int, int>& exactPartnerCounts,
                                      const PropertyEvaluator& evaluator,
                                      std::map<int, std::set<int>>& exactRepresentatives) {
  exactRepresentatives.clear();
  std::set<int> taken;
  for (const std::set<int>& group : exactGroups) {
    if (group.empty()) continue;
    ExactRepresentativeChoice<int> choice{group, evaluator, exactRepresentatives, taken};
    // Counts y itself only while it is uncovered. With 4, 7 and 9 all equal and each counted with
    // 2 partners, all start at key 3; 4 is chosen and covers the others, which then come to 0 and
    // are dropped.
    const auto partnerCount = [&](int y, const std::set<int>& partners) {
      return static_cast<int>(partners.size()) + (choice.covered.contains(y) ? 0 : 1);
    };
    for (const int x : group) {
      if (!dominantIds.contains(x)) {
        choice.candidates[exactPartnerCounts[x] + 1].insert(x);
        continue;
      }
      const std::set<int> partners = choice.PartnersOf(x);
      if (!partners.empty()) choice.Represent(x, partners);
    }
    choice.Greedy(partnerCount, [](int key) { return key >= 1; });
  }
  DropTakenPartners(exactRepresentatives, taken);
  return true;
}

bool CollapseExactGroups(const int& version,
                         const std::map<int, std::set<int>>& exactRepresentatives,
                         const std::map<int, int>& category, WeightedGraph& graph,
                         std::map<int, std::set<int>>& snapSets) {
  snapSets.clear();
  const bool sumsWeights = UsesNodeWeights(version);
  for (const auto& [representative, partners] : exactRepresentatives) {
    const int own = CategoryOf(category, representative);
    std::vector<int> merged{representative};
    for (const int p : partners) {
      if (graph.HasNode(p)) merged.push_back(p);
    }
    // Neither the representative nor a partner is still a node, so there is nothing to merge and
    // no snap set is made.
    if (merged.size() == 1 && !graph.HasNode(representative)) continue;

    std::set<int>& snapped = snapSets[representative];
    // A fixed representative passes its value to all partners, whatever their category. Otherwise
    // only free partners of a free or guarded representative and guarded partners of a guarded one
    // are snapped; the rest are still merged.
    if (own == kPropertyFixed) {
      snapped = partners;
    } else {
      for (const int m : partners) {
        const int theirs = CategoryOf(category, m);
        if (own == kPropertyFree && theirs == kPropertyFree) {
          snapped.insert(m);
        } else if (own == kPropertyGuarded && theirs == kPropertyFree) {
          // Done before the merge, so that the edges by which others could cover the free partner
          // do not pass to the guarded node.
          graph.RemoveInEdges(m);
          snapped.insert(m);
        } else if (own == kPropertyGuarded && theirs == kPropertyGuarded) {
          snapped.insert(m);
        }
      }
    }
    snapped.insert(representative);

    if (merged.size() < 2) continue;
    if (!graph.HasNode(representative)) graph.AddNode(representative);
    int first = 0;
    if (!graph.MergeNodesInto(merged, first, WeightMerge::kKeep, WeightMerge::kSum)) return false;
    // Before release 37 the weight is a head count that includes partners which are not nodes:
    // three partners give 4.0.
    if (!sumsWeights) {
      graph.SetNodeWeight(representative, static_cast<double>(partners.size()) + 1.0);
    }
    // After the merge, so that in-edges from the partners go too and nothing can cover the fixed
    // value.
    if (own == kPropertyFixed) graph.RemoveInEdges(representative);
  }
  return true;
}

bool FormPropertyGroups(const int& /*version*/, WeightedGraph& graph,
                        std::map<int, double>& idWeights, const std::map<int, int>& mergedInto,
                        const std::map<int, int>& category,
                        std::map<int, std::set<int>>& propertyGroups, bool addSizeWeights) {
  if (addSizeWeights && !idWeights.empty()) {
    double largest = 0.0;
    bool first = true;
    for (const int node : graph.Nodes()) {
      const double weight = idWeights[node];
      largest = first ? weight : std::max(largest, weight);
      first = false;
    }
    // Without a positive id weight there is no size to add, and dividing by it would spoil the
    // cover.
    const double whole = kSizeWeightShare * largest;
    if (whole > 0.0) {
      for (const int node : graph.Nodes()) graph.AddNodeWeight(node, idWeights[node] / whole);
    }
  }
  // The result is held back so that the merged seeds below get their entries even when the cover
  // fails.
  const bool result = graph.ClusterByCover(propertyGroups, true, true, kCoverFactor);
  for (const auto& [merged, keeper] : mergedInto) {
    if (CategoryOf(category, merged) == kPropertySeed && !propertyGroups.contains(merged)) {
      propertyGroups[merged] = {};
    }
  }
  return result;
}

}  // namespace mendrix
