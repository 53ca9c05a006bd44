// The relation graph of a property grouping: an edge a -> b says that b's value may be replaced by
// a's. Ids with exactly equal values are absorbed into one id or gathered into exact groups, and
// directions are scored by their exactly perpendicular partners.
#pragma once

#include <map>
#include <set>
#include <vector>

namespace mendrix {

class NormalEvaluator;
class NormalPropertyDirectory;
class PropertyDirectory;
class PropertyEvaluator;
class WeightedGraph;

// Compares each pair that the directory finds within twice the tolerance once, from the id visited
// first: from release 37 the heaviest first, and then an exactly equal id of the same category, or
// any met by a seed, is absorbed (mergedInto). Fixed and seed ids never get an incoming edge, and a
// guarded one only from a partner within 0.15 of the tolerance. exactPartnerCounts and exactGroups
// must be empty. With clearGroupsWithoutNodes an exact group none of whose ids is a node is
// emptied. True.
bool BuildPropertyGraph(const int& version, std::vector<int>& propertyIds,
                        const std::map<int, int>& category, const PropertyEvaluator& evaluator,
                        const PropertyDirectory& directory, double tolerance,
                        const std::map<int, double>& idWeights, WeightedGraph& graph,
                        std::map<int, int>& mergedInto, std::map<int, int>& exactPartnerCounts,
                        std::vector<std::set<int>>& exactGroups, bool clearGroupsWithoutNodes);

// Puts a and b into one exact group, joining their groups if both have one (the smaller moves, b's
// on equal sizes); an emptied slot is reused before the list grows. Each count grows by one. True.
bool JoinExactGroup(int a, int b, std::map<int, int>& exactPartnerCounts,
                    std::map<int, int>& groupSlot, std::set<int>& freeSlots,
                    std::vector<std::set<int>>& exactGroups);

// For each id that absorbed others, 1 + how many.
void CountMergedIds(const std::map<int, int>& mergedInto, std::map<int, int>& counts);

// For each direction, trunc(0.3 sqrt(n)), n the summed multiplicities of the exactly perpendicular
// pairs it is in. The evaluator and directory are put back as they were. True.
bool ScorePerpendicularIds(const int& version, const std::vector<int>& propertyIds,
                           NormalEvaluator& evaluator, NormalPropertyDirectory& directory,
                           double tolerance, const std::map<int, int>& mergedInto,
                           std::map<int, int>& scores);

}  // namespace mendrix
