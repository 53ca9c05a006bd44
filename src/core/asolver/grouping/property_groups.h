// The groups whose surfaces a property grouping snaps: representatives inside every exact group,
// each collapsed with its partners into one node of the relation graph, and a cover of the graph
// in which every member takes its representative's value.
#pragma once

#include <map>
#include <set>
#include <vector>

namespace mendrix {

class PropertyEvaluator;
class WeightedGraph;

// The ids of the group, other than x and not covered, whose values equal x's exactly; cached per
// id, later calls only leave out what has been covered since. True.
bool FindExactPartners(int x, const std::set<int>& group, const std::set<int>& covered,
                       const PropertyEvaluator& evaluator, std::set<int>& partners,
                       std::map<int, std::set<int>>& cache);

// Dominant ids first, then greedily the heaviest id with its partners. No representative stays a
// partner of another. Before release 37 the legacy form, which ranks by partner counts (an id
// without a count gets one of 0) and reads no graph. True.
bool ChooseExactRepresentatives(const int& version, const std::set<int>& dominantIds,
                                const std::vector<std::set<int>>& exactGroups,
                                std::map<int, int>& exactPartnerCounts, const WeightedGraph& graph,
                                const PropertyEvaluator& evaluator,
                                std::map<int, std::set<int>>& exactRepresentatives);
bool ChooseExactRepresentativesLegacy(const std::set<int>& dominantIds,
                                      const std::vector<std::set<int>>& exactGroups,
                                      std::map<int, int>& exactPartnerCounts,
                                      const PropertyEvaluator& evaluator,
                                      std::map<int, std::set<int>>& exactRepresentatives);

// Merges each representative's partners that are nodes into its node; snapSets gets the ids that
// take its value directly, itself included, as the categories allow. False when a node merge
// fails; later representatives then get no snap set.
bool CollapseExactGroups(const int& version,
                         const std::map<int, std::set<int>>& exactRepresentatives,
                         const std::map<int, int>& category, WeightedGraph& graph,
                         std::map<int, std::set<int>>& snapSets);

// Covers the graph; with addSizeWeights the id weights add at most a quarter to the node weights
// first (nodes without one get a weight of 0 in the map). A merged seed that no group mentions gets
// an empty group. False when the graph has no node weights.
bool FormPropertyGroups(const int& version, WeightedGraph& graph, std::map<int, double>& idWeights,
                        const std::map<int, int>& mergedInto, const std::map<int, int>& category,
                        std::map<int, std::set<int>>& propertyGroups, bool addSizeWeights);

}  // namespace mendrix
