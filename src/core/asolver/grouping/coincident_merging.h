// The earlier way of letting faces share coinciding analytic surfaces: survivors are chosen by how
// many partners they have, and the faces of their direct partners are recorded to carry them. No
// geometry of the model changes.
#pragma once

#include <map>
#include <set>
#include <vector>

namespace mendrix {

class BoxTree;

// With exactOnly only exact coincidence counts. Every re-pointed face joins changedFaces. False,
// with no record written, when the collection or a class step fails.
bool MergeCoincidentSurfaces(const int& version, const std::vector<int>& faces,
                             const std::set<int>& fixedFaces, std::set<int>& changedFaces,
                             bool exactOnly);

// partners holds signed tags: a partner that faces the opposite way is negated. fixedWithPartners
// gains the fixed surfaces of accepted pairs. Every pair of the list. True.
bool FindCoincidentPairs(const int& version, const std::vector<int>& surfaces,
                         const std::set<int>& fixedSurfaces, bool exactOnly,
                         std::map<int, std::set<int>>& partners, std::set<int>& fixedWithPartners,
                         int surfaceClass);

// The same through trees filled for the list, which stay as they are. False when a candidate
// query fails.
bool FindCoincidentPairsByBoxTrees(const int& version, const std::vector<int>& surfaces,
                                   const std::set<int>& fixedSurfaces, bool exactOnly,
                                   std::map<int, std::set<int>>& partners,
                                   std::set<int>& fixedWithPartners, int surfaceClass,
                                   int treeCount, BoxTree* const* trees, const double* tolerances);

}  // namespace mendrix
