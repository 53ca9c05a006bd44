// Finding the surfaces of one analytic class that coincide within the thread's relation tolerances,
// either by testing every pair or through box trees over their defining values.
//
// A related pair (a earlier in the list, b later) becomes edges of the graph (x -> y: y may take
// x's surface), or, when the two coincide exactly and are both fixed or both free, a merge of b
// into a. A fixed surface never takes the geometry of another unless the two coincide exactly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <vormel/types.h>

#include "core/util/boxtree/box_tree.h"

namespace mendrix {

class WeightedGraph;

// A class of more surfaces than this is related through value trees rather than pair by pair.
inline constexpr std::size_t kMostSurfacesRelatedPairwise = 50;

// The value trees of one class, and the order and tolerances in which they are queried.
struct ClassValueTrees {
  explicit ClassValueTrees(int version)
      : trees{BoxTree(version), BoxTree(version), BoxTree(version), BoxTree(version)} {}

  void Query(int tree, double tolerance) {
    order[count] = &trees[tree];
    tolerances[count++] = tolerance;
  }

  std::array<BoxTree, 4> trees;
  std::array<BoxTree*, 4> order{};
  std::array<double, 4> tolerances{};
  int count = 0;
};

// Fills the class's trees for the list and queries them position first, which finds the same
// candidates in any order but lists fewer; `direction` is the angle of the position boxes and the
// tolerance of the direction trees, the others being the thread's. False when the plane or
// cylinder fill fails.
bool FillClassValueTrees(int surfaceClass, const std::vector<int>& surfaces, double direction,
                         ClassValueTrees& trees);

// min(a, b) + max(a, b)^2, in 64 bits: the key of a pair of surfaces that face opposite ways.
std::uint64_t OppositePairKey(int a, int b);

// Every pair i < j of the list, merged surfaces skipped. True.
bool RelateSurfacePairs(const int& version, const std::vector<int>& surfaces,
                        const std::set<int>& fixedSurfaces, bool exactOnly, WeightedGraph& graph,
                        std::set<std::uint64_t>& oppositePairs, std::map<int, int>& mergedInto,
                        int surfaceClass, const MX_BOX_t* bodyBox);

// The same result through the trees, which the class's fill operation has filled for this list;
// each surface leaves the trees once it has been queried. False when a candidate query fails.
bool RelateSurfacesByBoxTrees(const int& version, const std::vector<int>& surfaces,
                              const std::set<int>& fixedSurfaces, bool exactOnly,
                              WeightedGraph& graph, std::set<std::uint64_t>& oppositePairs,
                              std::map<int, int>& mergedInto, int surfaceClass, int treeCount,
                              BoxTree* const* trees, const double* tolerances,
                              const MX_BOX_t* bodyBox);

// The surfaces whose values lie within twice each tree's tolerance of the surface's, in every tree
// (a direction or its opposite), as positive tags. True.
bool FindCandidatesInBoxTrees(int surface, int treeCount, BoxTree* const* trees,
                              const double* tolerances, std::set<int>& candidates);

// Each empties its trees and enters the values of every surface that the kernel answers for; the
// position boxes grow with the distance from a common reference point by tan(angle). The plane and
// cylinder forms give false when the list is empty or no surface answered.
bool FillPlaneBoxTrees(const std::vector<int>& planes, BoxTree& normalTree, BoxTree& positionTree,
                       double angle);
bool FillCylinderBoxTrees(const std::vector<int>& cylinders, BoxTree& axisTree, BoxTree& radiusTree,
                          BoxTree& positionTree, double angle);
bool FillConeBoxTrees(const std::vector<int>& cones, BoxTree& axisTree, BoxTree& apexTree,
                      BoxTree& semiAngleTree);
bool FillSphereBoxTrees(const std::vector<int>& spheres, BoxTree& centreTree, BoxTree& radiusTree);
bool FillTorusBoxTrees(const std::vector<int>& tori, BoxTree& axisTree, BoxTree& centreTree,
                       BoxTree& majorRadiusTree, BoxTree& minorRadiusTree);

}  // namespace mendrix
