/*
 * Sorts the faces' analytic surfaces by class, relates the coinciding ones, picks representatives
 * and records the other members' faces as carrying them. Relating fills three results shared by
 * all classes: the graph, the map of merged surfaces and the set of pairs with opposite sense.
 * FormSurfaceGroups turns the first two into weighted nodes and groups, and RecordSurfaceGroups
 * uses the third to settle the sense on each face. Weights need every class related first, and the
 * records come last, so that a failure in collecting, relating or clustering leaves them
 * untouched.
 */
#include "core/asolver/grouping/graph_face_grouping.h"

#include <algorithm>

#include <vormel/errors.h>

#include "core/asolver/grouping/class_relating.h"
#include "core/asolver/grouping/face_repointing.h"
#include "core/asolver/grouping/surface_classes.h"
#include "core/asolver/surface_attribs.h"
#include "core/util/boxtree/box_tree.h"
#include "core/util/graph/weighted_graph.h"
#include "core/util/relations/comparators.h"
#include "kernel/body/geometry.h"
#include "kernel/face/queries.h"
#include "kernel/geom/copy.h"
#include "kernel/geom/ownership.h"

namespace mendrix {
namespace {

// The direction trees are searched a little wider than the angular tolerance.
constexpr double kDirectionTreeWidening = 1.2;

// Borrows one of the lists of the running call's AnalyticClassLists, so it must not outlive them.
struct ClassStep {
  int surfaceClass;
  const std::vector<int>* surfaces;
};

}  // namespace

bool GroupFacesByGraph(const int& version, const std::vector<int>& faces,
                       const std::set<int>& fixedFaces, std::set<int>& changedFaces,
                       const MX_BOX_t* bodyBox, bool exactOnly, bool copySurfaces) {
  AnalyticClassLists lists;
  std::map<int, std::set<int>> surfaceFaces;
  std::set<int> fixedSurfaces;
  std::map<int, int> surfaceOrigin;
  std::map<int, double> sizeWeights;
  if (!CollectSurfacesByClass(version, faces, fixedFaces, lists.planes, lists.cylinders,
                              lists.cones, lists.spheres, lists.tori, surfaceFaces, fixedSurfaces,
                              &surfaceOrigin, &sizeWeights)) {
    return false;
  }

  WeightedGraph graph(version, {.edges = false, .nodes = true});
  std::map<int, int> mergedInto;
  std::set<std::uint64_t> oppositePairs;
  const ClassStep steps[] = {{MX_CLASS_plane, &lists.planes},
                             {MX_CLASS_cyl, &lists.cylinders},
                             {MX_CLASS_cone, &lists.cones},
                             {MX_CLASS_sphere, &lists.spheres},
                             {MX_CLASS_torus, &lists.tori}};
  for (const auto& [surfaceClass, surfaces] : steps) {
    // Spheres are related without the body's box, and tori with it only pair by pair.
    const bool byTrees = surfaces->size() > kMostSurfacesRelatedPairwise;
    const bool withBox =
        surfaceClass != MX_CLASS_sphere && !(surfaceClass == MX_CLASS_torus && byTrees);
    const MX_BOX_t* box = withBox ? bodyBox : nullptr;
    if (!byTrees) {
      RelateSurfacePairs(version, *surfaces, fixedSurfaces, exactOnly, graph, oppositePairs,
                         mergedInto, surfaceClass, box);
      continue;
    }
    ClassValueTrees trees(version);
    // The || keeps the order: the relation reads the count, order and tolerances that the fill has
    // just put into trees, and is not started if the fill failed.
    if (!FillClassValueTrees(surfaceClass, *surfaces,
                             ThreadRelationTolerances().angular * kDirectionTreeWidening, trees) ||
        !RelateSurfacesByBoxTrees(version, *surfaces, fixedSurfaces, exactOnly, graph,
                                  oppositePairs, mergedInto, surfaceClass, trees.count,
                                  trees.order.data(), trees.tolerances.data(), box)) {
      return false;
    }
  }

  std::map<int, std::set<int>> groups, mergedSets;
  if (!FormSurfaceGroups(graph, mergedInto, groups, sizeWeights, mergedSets)) return false;
  return RecordSurfaceGroups(version, groups, surfaceFaces, surfaceOrigin, oppositePairs,
                             mergedSets, changedFaces, copySurfaces);
}

bool FormSurfaceGroups(WeightedGraph& graph, const std::map<int, int>& mergedInto,
                       std::map<int, std::set<int>>& groups,
                       const std::map<int, double>& sizeWeights,
                       std::map<int, std::set<int>>& mergedSets) {
  mergedSets.clear();
  // Turns the map round: {5: 2, 7: 2} becomes {2: {5, 7}}, and surface 2 then weighs 3, for itself
  // and the two merged into it.
  for (const auto& [merged, keeper] : mergedInto) mergedSets[keeper].insert(merged);
  for (const auto& [keeper, merged] : mergedSets) {
    // A keeper related to nothing else may have no node yet. Only surfaces in a group are visited
    // when recording, so without a node its merged surfaces could be missed.
    graph.AddNode(keeper);
    graph.SetNodeWeight(keeper, static_cast<double>(merged.size()) + 1.0);
  }
  if (!sizeWeights.empty()) {
    const auto sizeOf = [&](int node) {
      const auto found = sizeWeights.find(node);
      return found == sizeWeights.end() ? 0.0 : found->second;
    };
    double largest = 0.0;
    for (const int node : graph.Nodes()) largest = std::max(largest, sizeOf(node));
    // With no positive size there is nothing to add; dividing by it would wipe the merge weights.
    if (largest > 0.0) {
      // The largest surface gains 0.5 and the others less in proportion: sizes 8 and 2 give 0.5
      // and 0.125. This decides between keepers with equal merge counts but cannot outweigh one
      // more merged surface.
      for (const int node : graph.Nodes()) graph.AddNodeWeight(node, sizeOf(node) / (2 * largest));
    }
  }
  const bool merged = !mergedSets.empty();
  return graph.ClusterByCover(groups, !merged, merged, 1.0);
}

bool RecordSurfaceGroups(const int& /*version*/, const std::map<int, std::set<int>>& groups,
                         const std::map<int, std::set<int>>& surfaceFaces,
                         const std::map<int, int>& surfaceOrigin,
                         std::set<std::uint64_t>& oppositePairs,
                         const std::map<int, std::set<int>>& mergedSets,
                         std::set<int>& changedFaces, bool copySurfaces) {
  if (surfaceFaces.empty()) return true;
  MX_BODY_t body = MX_ENTITY_null;
  // An unknown body does not stop the recording, as only the attaching of copies uses it.
  if (ToMXApi::Face::AskBody(*surfaceFaces.begin()->second.begin(), body) != MX_ERROR_none) {
    body = MX_ENTITY_null;
  }
  const auto isOpposite = [&](int a, int b) {
    // Pairs are added as (representative, merged) but asked below as (member, representative), so
    // the key has to be the same for both orders.
    return oppositePairs.contains(OppositePairKey(a, b));
  };
  // mergedOf hands out references to this set, so it has to live as long as the loop below.
  const std::set<int> none;
  const auto mergedOf = [&](int surface) -> const std::set<int>& {
    const auto found = mergedSets.find(surface);
    return found == mergedSets.end() ? none : found->second;
  };

  for (const auto& [representative, covered] : groups) {
    std::set<int> members = covered;
    members.insert(mergedOf(representative).begin(), mergedOf(representative).end());
    for (const int member : covered) {
      for (const int merged : mergedOf(member)) {
        members.insert(merged);
        // A merged surface opposes the representative when just one of the two steps flips the
        // sense. If 1 and 4 are opposite and 4 and 9 are too, the flips cancel and no pair is
        // added for 1 and 9. The re-pointing below reads these pairs, so they must all be in
        // before it starts.
        if (isOpposite(representative, member) != isOpposite(member, merged)) {
          oppositePairs.insert(OppositePairKey(representative, merged));
        }
      }
    }
    const auto origin = surfaceOrigin.find(representative);
    const int representativeOrigin =
        origin == surfaceOrigin.end() ? static_cast<int>(kWorkingSurfOwn) : origin->second;
    // Kept across members: each copy is made from the last one that succeeded, and a member whose
    // copy fails shares the target before it, at first the representative itself.
    MX_SURF_t target = representative;
    for (const int member : members) {
      if (copySurfaces) {
        MX_SURF_t copy = MX_ENTITY_null;
        if (ToMXApi::Geom::CopyInPartition(target, copy) == MX_ERROR_none &&
            copy != MX_ENTITY_null) {
          if (ToMXApi::Body::AddGeomToPart(body, copy) == MX_ERROR_none) {
            target = copy;
          } else {
            // A copy that could not be attached to the body is given up, and target stays as it
            // was.
            ToMXApi::Geom::DeleteIfUnused(copy);
          }
        }
      }
      const auto carriers = surfaceFaces.find(member);
      // The faces take the representative's origin in place of their own, along with its surface.
      // A member without faces passes the empty set, which changes no record.
      RepointFacesToSurface(carriers == surfaceFaces.end() ? none : carriers->second, target,
                            {.invertSense = isOpposite(member, representative),
                             .newOrigin = [&](int) { return representativeOrigin; }},
                            changedFaces);
    }
  }
  return true;
}

}  // namespace mendrix
