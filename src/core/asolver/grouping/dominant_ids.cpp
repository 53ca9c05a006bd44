/*
 * Picks at most one dominating id for each connected component of the graph. From release 37
 * ChooseByScore ranks the ids by weight and holds the best score against the component's total;
 * earlier releases use ChooseByDegree, which ranks by out-degree plus exact group size and holds
 * that against the number of ids. Legacy directions take a second step: tied components wait until
 * the clear winners are known and are then settled by perpendicularity to them. Both rankings
 * empty dominantIds before they fill it.
 */
#include "core/asolver/grouping/dominant_ids.h"

#include <cmath>
#include <optional>

#include "api/version.h"
#include "core/asolver/grouping/property_ids.h"
#include "core/asolver/properties/property_evaluator.h"
#include "core/util/graph/weighted_graph.h"
#include "core/util/sort/keys.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// A strict bound in both forms, on weights in the current one and on counts in the legacy one:
// exactly half is not enough.
constexpr double kDominantShare = 0.5;
// With this factor a direction whose own value exceeds a third of the total passes the share test
// even without successors: 1.5 * 0.34 = 0.51.
constexpr double kDirectionValueFactor = 1.5;
constexpr double kLegacyLimitShare = 0.75;
// For unit directions the dot product is the cosine, so the angle may miss 90 degrees by about
// 1e-11 radians.
constexpr double kPerpendicularDot = 1e-11;

// The legacy forms: from 16.1 an id's exact group counts one more and tied directions wait for
// perpendicularity; from 28.1 an id of a large exact group is taken at once.
bool KeepsTies(int version) { return IsVersionAtLeast(version, Release(16, 1, 0)); }
bool TakesLargeGroupsAtOnce(int version) { return IsVersionAtLeast(version, Release(28, 1, 0)); }
bool UsesScores(int version) { return IsVersionAtLeast(version, Release(37, 0, 0)); }

// Beats compares scores and values for plain inequality, so they are quantised first; sums that
// differ only by rounding can then tie and fall to the next criterion.
double Q10(double value) { return QuantiseValue(value, kChoiceBits); }

// A null map and an id without a score both count as zero, so plain ids and directions can share
// the formula for the total.
double ValueOf(const std::map<int, int>* scores, int id) {
  if (!scores) return 0.0;
  const auto found = scores->find(id);
  return found == scores->end() ? 0.0 : found->second;
}

struct Candidate {
  double score = 0.0, value = 0.0, weight = 0.0;
  bool seed = false;
  int id = 0;
};

// Whether the candidate replaces the best so far; the earlier one wins full ties.
bool Beats(const Candidate& m, const Candidate& best) {
  if (m.score != best.score) return m.score > best.score;
  if (m.seed != best.seed) return m.seed;
  if (m.value != best.value) return m.value > best.value;
  return m.weight > best.weight;
}

// The current forms; scores and category are given for directions only.
void ChooseByScore(const WeightedGraph& graph, const std::set<int>& eligibleIds,
                   const std::map<int, double>& idWeights, const std::map<int, int>* scores,
                   const std::map<int, int>* category, std::set<int>& dominantIds) {
  dominantIds.clear();
  WeightedGraph::NodeLists components;
  graph.ConnectedComponents(components, false);
  for (const std::vector<int>& component : components) {
    double total = 0.0;
    // Ids that are not eligible count here as well: they cannot be chosen, but they raise the bar
    // for the others.
    for (const int m : component) total += graph.NodeWeightOrDefault(m) + ValueOf(scores, m);
    // Starts with score 0 and id 0. If no member beats it, its share is 0 and the test after the
    // loop keeps the placeholder id out.
    Candidate best;
    for (const int m : component) {
      double successors = 0.0;
      if (!eligibleIds.contains(m) || !graph.GetSuccessorWeightSum(m, successors)) continue;
      const double own = graph.NodeWeightOrDefault(m);
      // Every eligible id that gets here needs an entry in idWeights, or at() throws.
      Candidate candidate{.weight = idWeights.at(m), .id = m};
      if (category) {
        const double v = own + ValueOf(scores, m);
        // Own weight 3, perpendicular score 1 and successors of 2 give v = 4 and a score of 1.5 *
        // 4 + 2 = 8 before quantising; the plain form would give 3 + 2 = 5.
        candidate.score = Q10(kDirectionValueFactor * v + successors);
        candidate.value = Q10(v);
        candidate.seed = CategoryOf(*category, m) == kPropertySeed;
      } else {
        candidate.score = Q10(own + successors);
        candidate.value = Q10(own);
      }
      if (Beats(candidate, best)) best = candidate;
    }
    // The first test avoids a division by zero in a component without weight.
    if (total > 0.0 && best.score / total > kDominantShare) dominantIds.insert(best.id);
  }
}

// The legacy forms; tiedLists is given for directions only.
void ChooseByDegree(int version, const WeightedGraph& graph,
                    const std::vector<std::set<int>>& exactGroups, const std::set<int>& eligibleIds,
                    std::set<int>& dominantIds, std::vector<std::vector<int>>* tiedLists) {
  const bool plus = KeepsTies(version), early = TakesLargeGroupsAtOnce(version);
  dominantIds.clear();
  WeightedGraph::NodeLists components;
  graph.ConnectedComponents(components, false);
  if (components.empty()) return;

  // The index of the first exact group holding the id, or a number of its own past the last group.
  // With groups {3, 4} and {7, 8}, the eligible ids 3, 5, 8 and 9 get 0, 2, 1 and 3.
  std::map<int, std::size_t> groupNumber;
  std::size_t fresh = exactGroups.size();
  for (const int id : eligibleIds) {
    std::size_t number = fresh;
    for (std::size_t g = 0; g < exactGroups.size(); ++g) {
      if (exactGroups[g].contains(id)) {
        number = g;
        break;
      }
    }
    if (number == fresh) ++fresh;
    groupNumber[id] = number;
  }

  for (const std::vector<int>& component : components) {
    const auto n = static_cast<int>(component.size());
    // Rounded down: 5 ids give 3, 8 ids give 6.
    const int limit = static_cast<int>(kLegacyLimitShare * n);
    std::vector<int> bestList;
    std::set<std::size_t> bestGroups;
    int bestT = 0, bestC = 0;
    for (const int m : component) {
      int degree = 0;
      if (!eligibleIds.contains(m) || !graph.OutDegree(m, degree)) continue;
      const std::size_t g = groupNumber.at(m);
      // One id stands for its exact group among the best, so exact partners do not show up as ties
      // of each other.
      if (bestGroups.contains(g)) continue;
      // The exact partners without the id itself, which counts too from 16.1. That can decide: an
      // id in no exact group with 2 successors in a component of 4 reaches 2/4 before, which is
      // not enough, and 3/4 after.
      const int c = (g < exactGroups.size() ? static_cast<int>(exactGroups[g].size()) - 1 : 0) +
                    (plus ? 1 : 0);
      const int t = degree + c;
      // The first id over the limit ends the search, even if a later one would rank higher, so
      // component order matters. Its c exceeds three quarters of n, so it also passes the share
      // test below.
      if (early && c > limit) {
        bestList = {m};
        bestGroups = {g};
        bestT = t;
        bestC = c;
        break;
      }
      // The larger sum wins, then the larger exact group; ids equal in both are gathered as ties.
      if (t < bestT || (t == bestT && c < bestC)) continue;
      if (t == bestT && c == bestC) {
        bestList.push_back(m);
        bestGroups.insert(g);
        continue;
      }
      bestList = {m};
      bestGroups = {g};
      bestT = t;
      bestC = c;
    }
    if (bestList.empty() || static_cast<double>(bestT) / n <= kDominantShare) continue;
    // Without a list to put ties in, or before 16.1, the first tied id in component order wins.
    if (tiedLists && bestList.size() > 1 && plus) {
      tiedLists->push_back(bestList);
    } else {
      dominantIds.insert(bestList.front());
    }
  }
}

}  // namespace

bool ChooseDominantDirections(const int& version, const WeightedGraph& graph,
                              const std::vector<std::set<int>>& exactGroups,
                              const std::set<int>& eligibleIds,
                              const std::map<int, double>& idWeights,
                              const std::map<int, int>& perpendicularScores,
                              const NormalEvaluator& evaluator, std::set<int>& dominantIds,
                              const std::map<int, int>& category) {
  if (!UsesScores(version)) {
    return ChooseDominantDirectionsLegacy(version, graph, exactGroups, eligibleIds, evaluator,
                                          dominantIds);
  }
  ChooseByScore(graph, eligibleIds, idWeights, &perpendicularScores, &category, dominantIds);
  return true;
}

bool ChooseDominantIds(const int& version, const WeightedGraph& graph,
                       const std::vector<std::set<int>>& exactGroups,
                       const std::map<int, double>& idWeights, const std::set<int>& eligibleIds,
                       std::set<int>& dominantIds) {
  if (!UsesScores(version)) {
    return ChooseDominantIdsLegacy(version, graph, exactGroups, eligibleIds, dominantIds);
  }
  ChooseByScore(graph, eligibleIds, idWeights, nullptr, nullptr, dominantIds);
  return true;
}

bool ChooseDominantDirectionsLegacy(const int& version, const WeightedGraph& graph,
                                    const std::vector<std::set<int>>& exactGroups,
                                    const std::set<int>& eligibleIds,
                                    const NormalEvaluator& evaluator, std::set<int>& dominantIds) {
  std::vector<std::vector<int>> tiedLists;
  ChooseByDegree(version, graph, exactGroups, eligibleIds, dominantIds, &tiedLists);
  if (tiedLists.empty()) return true;
  // Kept apart from dominantIds, which serves as the chosen set meanwhile; adding picks to it
  // directly would let one tied list sway the next.
  std::set<int> picks;
  const bool result =
      BreakTiesByPerpendicularity(version, evaluator, tiedLists, dominantIds, picks);
  dominantIds.insert(picks.begin(), picks.end());
  return result;
}

bool ChooseDominantIdsLegacy(const int& version, const WeightedGraph& graph,
                             const std::vector<std::set<int>>& exactGroups,
                             const std::set<int>& eligibleIds, std::set<int>& dominantIds) {
  ChooseByDegree(version, graph, exactGroups, eligibleIds, dominantIds, nullptr);
  return true;
}

bool BreakTiesByPerpendicularity(const int& /*version*/, const NormalEvaluator& evaluator,
                                 const std::vector<std::vector<int>>& tiedLists,
                                 const std::set<int>& chosenIds, std::set<int>& picks) {
  for (const std::vector<int>& tied : tiedLists) {
    std::optional<int> pick;
    // Below any count, so the first id is picked even when nothing has been chosen yet. Later ids
    // must do strictly better: counts of 1, 2 and 2 pick the second.
    int most = -1;
    for (const int x : tied) {
      int count = 0;
      for (const int chosen : chosenIds) {
        if (std::abs(Dot(evaluator.GetDirection(x), evaluator.GetDirection(chosen))) <
            kPerpendicularDot) {
          ++count;
        }
      }
      if (count > most) {
        most = count;
        pick = x;
      }
    }
    if (pick) picks.insert(*pick);
  }
  return true;
}

}  // namespace mendrix
