// Dominant ids: in each connected part of the relation graph, an eligible id that, with the ids it
// may cover, carries more than half of the part's weight. They take their exact partners first,
// and no other id may cover them.
#pragma once

#include <map>
#include <set>
#include <vector>

namespace mendrix {

class NormalEvaluator;
class WeightedGraph;

// Directions count their perpendicular scores, and seeds win ties of score. Before release 37 the
// legacy form.
bool ChooseDominantDirections(const int& version, const WeightedGraph& graph,
                              const std::vector<std::set<int>>& exactGroups,
                              const std::set<int>& eligibleIds,
                              const std::map<int, double>& idWeights,
                              const std::map<int, int>& perpendicularScores,
                              const NormalEvaluator& evaluator, std::set<int>& dominantIds,
                              const std::map<int, int>& category);
bool ChooseDominantIds(const int& version, const WeightedGraph& graph,
                       const std::vector<std::set<int>>& exactGroups,
                       const std::map<int, double>& idWeights, const std::set<int>& eligibleIds,
                       std::set<int>& dominantIds);

// By out-degree and the size of the id's exact group. From release 16.1 ties between directions
// are kept and broken by perpendicularity.
bool ChooseDominantDirectionsLegacy(const int& version, const WeightedGraph& graph,
                                    const std::vector<std::set<int>>& exactGroups,
                                    const std::set<int>& eligibleIds,
                                    const NormalEvaluator& evaluator, std::set<int>& dominantIds);
bool ChooseDominantIdsLegacy(const int& version, const WeightedGraph& graph,
                             const std::vector<std::set<int>>& exactGroups,
                             const std::set<int>& eligibleIds, std::set<int>& dominantIds);

// Of each tied list the first id exactly perpendicular to the most chosen ids. True.
bool BreakTiesByPerpendicularity(const int& version, const NormalEvaluator& evaluator,
                                 const std::vector<std::vector<int>>& tiedLists,
                                 const std::set<int>& chosenIds, std::set<int>& picks);

}  // namespace mendrix
