/*
 * Builds the graph in which ids may take over each other's values, and scores directions by their
 * perpendicular partners. For each id the directory proposes neighbours and the evaluator decides:
 * exact matches are absorbed or gathered into exact groups, near ones become edges. Node weights
 * are set only when all pairs are done, as absorbing still removes nodes and raises counts until
 * then. ScorePerpendicularIds later needs the resulting mergedInto, so that an id counts for all
 * those it absorbed.
 */
#include "core/asolver/grouping/property_graph.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "api/version.h"
#include "core/asolver/grouping/property_ids.h"
#include "core/asolver/properties/property_directory.h"
#include "core/asolver/properties/property_evaluator.h"
#include "core/util/graph/weighted_graph.h"

namespace mendrix {
namespace {

// Guarded ids take a value this close, relative to the tolerance, from either side.
constexpr double kGuardedFactor = 0.15;
constexpr double kSeedBonusWeight = 100.0;
constexpr double kPerpendicularScoreFactor = 0.3;

bool AbsorbsExactPartners(int version) { return IsVersionAtLeast(version, Release(37, 0, 0)); }
bool WeighsSeeds(int version) { return IsVersionAtLeast(version, Release(38, 0, 1)); }
bool IsHeld(int category) { return category == kPropertyFixed || category == kPropertySeed; }

// 2 on the first, one more on each later one.
void CountOneMore(std::map<int, int>& counts, int id) {
  // Starting at 2 counts the keeper along with its first partner; try_emplace leaves an existing
  // count alone, which is then raised.
  const auto [at, added] = counts.try_emplace(id, 2);
  if (!added) ++at->second;
}

// Puts the evaluator and directory back to parallel directions, however the scoring ends.
class PerpendicularSearch {
 public:
  PerpendicularSearch(NormalEvaluator& evaluator, NormalPropertyDirectory& directory)
      : evaluator_(evaluator), directory_(directory) {
    // The directory proposes the candidates and the evaluator judges them, so both have to be
    // switched for perpendicular pairs to be found.
    evaluator_.SetTargetAngle(std::numbers::pi / 2);
    directory_.SetParallelMode(false);
  }
  ~PerpendicularSearch() {
    // Sets fixed values and not remembered ones, so both objects must be in the parallel state
    // when the search begins.
    evaluator_.SetTargetAngle(0.0);
    directory_.SetParallelMode(true);
  }
  // A copy would end the perpendicular state for both when destroyed.
  PerpendicularSearch(const PerpendicularSearch&) = delete;
  PerpendicularSearch& operator=(const PerpendicularSearch&) = delete;

 private:
  NormalEvaluator& evaluator_;
  NormalPropertyDirectory& directory_;
};

}  // namespace

bool BuildPropertyGraph(const int& version, std::vector<int>& propertyIds,
                        const std::map<int, int>& category, const PropertyEvaluator& evaluator,
                        const PropertyDirectory& directory, double tolerance,
                        const std::map<int, double>& idWeights, WeightedGraph& graph,
                        std::map<int, int>& mergedInto, std::map<int, int>& exactPartnerCounts,
                        std::vector<std::set<int>>& exactGroups, bool clearGroupsWithoutNodes) {
  const bool absorbs = AbsorbsExactPartners(version);
  // Reorders the caller's list. The order matters because the id visited first becomes the keeper
  // of its exact partners.
  if (absorbs) SortIdsByWeight(propertyIds, idWeights);
  mergedInto.clear();
  std::set<int> visited;
  std::map<int, int> mergeCounts, groupSlot;
  std::set<int> freeSlots;

  for (const int a : propertyIds) {
    if (mergedInto.contains(a)) continue;
    const int categoryA = CategoryOf(category, a);
    std::vector<int> found;
    directory.FindNear(a, 2 * tolerance, found);
    for (const int b : found) {
      // Skipping visited ids lets each pair be handled once: if 3 comes before 8, the pair is
      // settled on the turn of 3 and passed over on that of 8.
      if (b == a || mergedInto.contains(b) || visited.contains(b)) continue;
      const int categoryB = CategoryOf(category, b);
      const PropertyMatch match = evaluator.Compare(a, b);
      if (match == PropertyMatch::kExact) {
        if (absorbs && (categoryA == kPropertySeed || categoryA == categoryB)) {
          CountOneMore(mergeCounts, a);
          mergedInto[b] = a;
          // Ids visited earlier may already have given b edges, which must go now that a stands
          // for it.
          graph.RemoveNode(b);
        } else {
          JoinExactGroup(a, b, exactPartnerCounts, groupSlot, freeSlots, exactGroups);
        }
      } else if (match == PropertyMatch::kNear && !(IsHeld(categoryA) && IsHeld(categoryB))) {
        // A guarded id outside the narrow range gets no incoming edge but may still give its value
        // away. With tolerance 0.01, a guarded b that differs by 0.005 from a free a yields only b
        // -> a; at 0.001, within 0.0015, both edges are added.
        bool toB = categoryB != kPropertyGuarded, toA = categoryA != kPropertyGuarded;
        if ((categoryA == kPropertyGuarded || categoryB == kPropertyGuarded) &&
            evaluator.CompareScaled(a, b, kGuardedFactor) == PropertyMatch::kNear) {
          toA = toB = true;
        }
        if (!IsHeld(categoryB) && toB) graph.AddEdgeAndNodes(a, b);
        if (!IsHeld(categoryA) && toA) graph.AddEdgeAndNodes(b, a);
      }
    }
    visited.insert(a);
  }

  for (const auto& [id, count] : mergeCounts) {
    // Must precede the seed bonus, which it would overwrite: a seed that absorbed two ids gets 3
    // and then 103. Ids without a node, having no near partner, are passed over.
    if (graph.HasNode(id)) graph.SetNodeWeight(id, count);
  }
  if (WeighsSeeds(version)) {
    for (const auto& [id, idCategory] : category) {
      if (idCategory == kPropertySeed && graph.HasNode(id)) {
        graph.AddNodeWeight(id, kSeedBonusWeight);
      }
    }
  }
  for (const auto& [merged, keeper] : mergedInto) {
    // An id can join an exact group before it is absorbed. With visits in the order free 1, fixed
    // 3, fixed 2, all equal, 1 gathers both into its group and 3 then absorbs 2, which has to
    // leave it.
    if (const auto slot = groupSlot.find(merged); slot != groupSlot.end()) {
      exactGroups[slot->second].erase(merged);
    }
  }
  if (clearGroupsWithoutNodes) {
    for (std::set<int>& group : exactGroups) {
      if (std::none_of(group.begin(), group.end(), [&](int id) { return graph.HasNode(id); })) {
        // Emptied and not erased, so that the other groups keep their positions.
        group.clear();
      }
    }
  }
  return true;
}

bool JoinExactGroup(int a, int b, std::map<int, int>& exactPartnerCounts,
                    std::map<int, int>& groupSlot, std::set<int>& freeSlots,
                    std::vector<std::set<int>>& exactGroups) {
  // Read before the counts are raised, since operator[] creates the entry. Having a count is what
  // marks an id as having a slot, so both maps must start out empty together.
  const bool hadA = exactPartnerCounts.contains(a), hadB = exactPartnerCounts.contains(b);
  ++exactPartnerCounts[a];
  ++exactPartnerCounts[b];
  const auto join = [&](int id, int slot) {
    exactGroups[slot].insert(id);
    groupSlot[id] = slot;
  };
  if (hadA && hadB) {
    int into = groupSlot[a], moving = groupSlot[b];
    if (into == moving) return true;
    if (exactGroups[moving].size() > exactGroups[into].size()) std::swap(into, moving);
    // Every moved id also gets its new slot in groupSlot, so the work grows with the smaller
    // group: of sizes 2 and 5, the 2 move.
    for (const int id : exactGroups[moving]) join(id, into);
    exactGroups[moving].clear();
    freeSlots.insert(moving);
  } else if (hadA) {
    join(b, groupSlot[a]);
  } else if (hadB) {
    join(a, groupSlot[b]);
  } else {
    int slot = 0;
    if (freeSlots.empty()) {
      slot = static_cast<int>(exactGroups.size());
      exactGroups.emplace_back();
    } else {
      slot = *freeSlots.begin();
      freeSlots.erase(freeSlots.begin());
    }
    join(a, slot);
    join(b, slot);
  }
  return true;
}

void CountMergedIds(const std::map<int, int>& mergedInto, std::map<int, int>& counts) {
  counts.clear();
  for (const auto& [merged, keeper] : mergedInto) CountOneMore(counts, keeper);
}

bool ScorePerpendicularIds(const int& /*version*/, const std::vector<int>& propertyIds,
                           NormalEvaluator& evaluator, NormalPropertyDirectory& directory,
                           double tolerance, const std::map<int, int>& mergedInto,
                           std::map<int, int>& scores) {
  scores.clear();
  std::map<int, int> counts;
  CountMergedIds(mergedInto, counts);
  const auto multiplicity = [&](int id) {
    const auto found = counts.find(id);
    return found == counts.end() ? 1 : found->second;
  };
  {
    // The enclosing block ends the search before the scores are scaled, putting both objects back.
    const PerpendicularSearch search(evaluator, directory);
    std::set<int> visited;
    for (const int a : propertyIds) {
      if (mergedInto.contains(a)) continue;
      std::vector<int> found;
      directory.FindNear(a, 2 * tolerance, found);
      for (const int b : found) {
        // Unlike in BuildPropertyGraph, a itself needs no test, as a direction is not
        // perpendicular to itself.
        if (visited.contains(b) || evaluator.Compare(a, b) != PropertyMatch::kExact) continue;
        // Counts the pairs that the absorbed ids would have formed: if a stands for 3 ids and b
        // for 2, both scores grow by 6.
        const int weight = multiplicity(a) * multiplicity(b);
        scores[a] += weight;
        scores[b] += weight;
      }
      visited.insert(a);
    }
  }
  for (auto& [id, score] : scores) {
    // The cast cuts off the fraction, so sums below 12 score 0: 11 gives 0.99 and becomes 0, 12
    // gives 1.04 and becomes 1, and 100 gives 3.
    score = static_cast<int>(kPerpendicularScoreFactor * std::sqrt(static_cast<double>(score)));
  }
  return true;
}

}  // namespace mendrix
