// Carrying the property groups into the model: every member surface is re-created with its
// representative's direction, axis or radii, and the faces of the member are recorded to carry the
// new surface, with an origin value that says which properties have been snapped.
#pragma once

#include <map>
#include <set>
#include <vector>

namespace mendrix {

class PropertyEvaluator;

// Adds to ids the sets that map gives for the ids it holds; what this adds is not expanded again.
void ExpandIdSet(std::set<int>& ids, const std::map<int, std::set<int>>& map);

// The origin value of a face's working surface after a snap of the evaluator's kind.
int OriginAfterSnap(int origin, int kind);

// Snaps each group's members, with the ids that take their value directly and those merged into
// them; from release 37.1 a seed that absorbed ids but has no group gets one of them. A snap that
// fails leaves its member as it was. False only when the faces' body cannot be found; true, asking
// nothing, when surfaceFaces is empty.
bool SnapGroupMembers(const int& version, std::map<int, std::set<int>>& propertyGroups,
                      const std::map<int, std::set<int>>& surfaceFaces,
                      const std::map<int, std::set<int>>& snapSets,
                      const std::map<int, int>& mergedInto, const std::map<int, int>& category,
                      PropertyEvaluator& evaluator, std::set<int>& changedFaces);
// Before release 37: a member with a snap set stands for that set, and merged ids are not snapped.
bool SnapGroupMembersLegacy(const int& version, const std::map<int, std::set<int>>& propertyGroups,
                            const std::map<int, std::set<int>>& surfaceFaces,
                            const std::map<int, std::set<int>>& snapSets,
                            PropertyEvaluator& evaluator, std::set<int>& changedFaces);

// For each surface the representatives of the groups that reach it; a torus, reached through the
// ids of its radii, has three slots, slot k for the radius of sub-index k (0 for none). True.
bool CollectRadiusSources(const int& version, const std::map<int, std::set<int>>& propertyGroups,
                          const std::map<int, std::set<int>>& snapSets,
                          const std::map<int, int>& mergedInto, const PropertyEvaluator& evaluator,
                          std::map<int, std::vector<int>>& radiusSources);
bool CollectRadiusSourcesLegacy(const std::map<int, std::set<int>>& propertyGroups,
                                const std::map<int, std::set<int>>& snapSets,
                                const PropertyEvaluator& evaluator,
                                std::map<int, std::vector<int>>& radiusSources);

// One snap of radii per surface, from its sources. False only when the body cannot be found.
bool SnapSurfaceRadii(const int& version, const std::map<int, std::vector<int>>& radiusSources,
                      const std::map<int, std::set<int>>& surfaceFaces,
                      PropertyEvaluator& evaluator, std::set<int>& changedFaces);

}  // namespace mendrix
