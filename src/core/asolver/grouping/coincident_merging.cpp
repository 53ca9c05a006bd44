/*
 * Sorts the surfaces of the given faces by class, finds the coinciding pairs within each class,
 * and re-points the faces of the absorbed surfaces to a survivor. Pairs come from a double loop or
 * from box-tree queries, and both routes end in ApplyPairRule, which gathers them in two
 * containers shared by all classes: partners, with signed tags, and fixedWithPartners. Survivors
 * are picked only after the last class has been searched, so a failure on the way leaves
 * changedFaces untouched.
 */
#include "core/asolver/grouping/coincident_merging.h"

#include <array>
#include <cstdlib>

#include <vormel/errors.h>
#include <vormel/types.h>

#include "api/version.h"
#include "core/asolver/grouping/class_relating.h"
#include "core/asolver/grouping/face_repointing.h"
#include "core/asolver/grouping/surface_classes.h"
#include "core/asolver/relations/neighbours/neighbour_passes.h"
#include "core/asolver/surface_attribs.h"
#include "core/util/boxtree/box_tree.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/relations/comparators.h"
#include "kernel/common/analytic_values.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// Below 15.1 a list of any length is related pair by pair.
bool UsesValueTrees(int version) { return IsVersionAtLeast(version, Release(15, 1, 0)); }

// Planes are compared here by their defining values; the other classes by their relation pass.
bool RelatePair(int version, int a, int b, int surfaceClass, bool& opposite, bool& exact) {
  opposite = exact = false;
  if (surfaceClass != MX_CLASS_plane) {
    return RelateByClass(version, a, b, opposite, exact, static_cast<MX_CLASS_t>(surfaceClass));
  }
  MX_VECTOR_t locationA{}, normalA{}, locationB{}, normalB{};
  if (ToMXApi::Common::AskPlaneValues(a, locationA, normalA) != MX_ERROR_none ||
      ToMXApi::Common::AskPlaneValues(b, locationB, normalB) != MX_ERROR_none) {
    return false;
  }
  // The planes are compared by the gap between A's location and its foot on plane B, so locations
  // far apart in one plane still give zero. With B through the origin facing z and A located at
  // (5, 0, 0.001), the foot is (5, 0, 0) and the distance 0.001.
  const MX_VECTOR_t foot = ProjectPointOnPlane(locationA, locationB, normalB);
  const RelationResult distance = CheckDistanceRelation(locationA, foot, 0.0);
  const RelationResult angle = CheckAngleRelation(normalA, normalB, 0.0);
  if (distance == RelationResult::kUnrelated || angle == RelationResult::kUnrelated) return false;
  exact = distance == RelationResult::kExact && angle == RelationResult::kExact;
  opposite = Dot(normalA, normalB) < 0.0;
  return true;
}

void ApplyPairRule(int version, int a, int b, const std::set<int>& fixedSurfaces, bool exactOnly,
                   std::map<int, std::set<int>>& partners, std::set<int>& fixedWithPartners,
                   int surfaceClass) {
  bool opposite = false, exact = false;
  if (!RelatePair(version, a, b, surfaceClass, opposite, exact) || (exactOnly && !exact)) return;
  const bool fa = fixedSurfaces.contains(a), fb = fixedSurfaces.contains(b);
  if (fa) {
    // Two fixed surfaces pair only when exact, while a fixed and a free one may pair within
    // tolerance. Returning before any insertion keeps a rejected pair out of both containers.
    if (fb && !exact) return;
    fixedWithPartners.insert(a);
  }
  if (fb) fixedWithPartners.insert(b);
  // Stored from both ends with the same sign, so either surface can become the survivor: 12 and 15
  // facing opposite ways give partners[12] = {-15} and partners[15] = {-12}.
  partners[a].insert(opposite ? -b : b);
  partners[b].insert(opposite ? -a : a);
}

// Survivors by how many partners they have, fixed ones first; each takes the faces of its direct
// partners that no survivor has taken yet.
void RecordSurvivors(const std::map<int, std::set<int>>& partners,
                     const std::set<int>& fixedWithPartners,
                     const std::map<int, std::set<int>>& surfaceFaces, std::size_t faceCount,
                     std::set<int>& changedFaces) {
  std::map<std::size_t, std::set<int>> byKey;
  for (const auto& [surface, its] : partners) {
    // Lifts fixed surfaces above free ones as long as no partner set outgrows faceCount. With 10
    // faces, a fixed surface with 1 partner gets key 12 and a free one with 9 partners gets key 9.
    const std::size_t bonus = fixedWithPartners.contains(surface) ? faceCount + 1 : 0;
    byKey[its.size() + bonus].insert(surface);
  }
  const std::set<int> none;
  std::set<int> done;
  // Largest key first, then smallest tag. Once the free surfaces have their turn, the fixed ones
  // with partners are all done, so a free survivor cannot absorb one.
  for (auto key = byKey.rbegin(); key != byKey.rend(); ++key) {
    for (const int survivor : key->second) {
      if (!done.insert(survivor).second) continue;
      // Partners of partners are not followed. With pairs 1-2 and 2-3, all free, surface 2 has the
      // most partners and takes both; if 1 is fixed, it goes first and takes 2, and 3 keeps its
      // faces because its only partner is done.
      for (const int partner : partners.at(survivor)) {
        const int absorbed = std::abs(partner);
        if (!done.insert(absorbed).second) continue;
        const auto carriers = surfaceFaces.find(absorbed);
        // A negated partner faces the other way, so its faces must change sense on the survivor.
        RepointFacesToSurface(
            carriers == surfaceFaces.end() ? none : carriers->second, survivor,
            {.invertSense = partner < 0, .newOrigin = [](int) { return int{kWorkingSurfSolved}; }},
            changedFaces);
      }
    }
  }
}

}  // namespace

bool FindCoincidentPairs(const int& version, const std::vector<int>& surfaces,
                         const std::set<int>& fixedSurfaces, bool exactOnly,
                         std::map<int, std::set<int>>& partners, std::set<int>& fixedWithPartners,
                         int surfaceClass) {
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    for (std::size_t j = i + 1; j < surfaces.size(); ++j) {
      ApplyPairRule(version, surfaces[i], surfaces[j], fixedSurfaces, exactOnly, partners,
                    fixedWithPartners, surfaceClass);
    }
  }
  return true;
}

bool FindCoincidentPairsByBoxTrees(const int& version, const std::vector<int>& surfaces,
                                   const std::set<int>& fixedSurfaces, bool exactOnly,
                                   std::map<int, std::set<int>>& partners,
                                   std::set<int>& fixedWithPartners, int surfaceClass,
                                   int treeCount, BoxTree* const* trees, const double* tolerances) {
  // The trees keep their surfaces, so a query can return the surface itself and pairs already
  // handled. Of 12 and 15, the query for 12 applies the pair; the one for 15 finds 12 in this set
  // and skips it.
  std::set<int> queried;
  for (const int surface : surfaces) {
    std::set<int> candidates;
    if (!FindCandidatesInBoxTrees(surface, treeCount, trees, tolerances, candidates)) {
      return false;
    }
    for (const int candidate : candidates) {
      if (candidate == surface || queried.contains(candidate)) continue;
      ApplyPairRule(version, surface, candidate, fixedSurfaces, exactOnly, partners,
                    fixedWithPartners, surfaceClass);
    }
    queried.insert(surface);
  }
  return true;
}

bool MergeCoincidentSurfaces(const int& version, const std::vector<int>& faces,
                             const std::set<int>& fixedFaces, std::set<int>& changedFaces,
                             bool exactOnly) {
  AnalyticClassLists lists;
  std::map<int, std::set<int>> surfaceFaces;
  std::set<int> fixedSurfaces;
  if (!CollectSurfacesByClass(version, faces, fixedFaces, lists.planes, lists.cylinders,
                              lists.cones, lists.spheres, lists.tori, surfaceFaces, fixedSurfaces,
                              nullptr, nullptr)) {
    return false;
  }
  std::map<int, std::set<int>> partners;
  std::set<int> fixedWithPartners;
  const std::pair<int, const std::vector<int>*> steps[] = {{MX_CLASS_plane, &lists.planes},
                                                           {MX_CLASS_cyl, &lists.cylinders},
                                                           {MX_CLASS_cone, &lists.cones},
                                                           {MX_CLASS_sphere, &lists.spheres},
                                                           {MX_CLASS_torus, &lists.tori}};
  for (const auto& [surfaceClass, surfaces] : steps) {
    // A list of 50 still goes pair by pair, at most 1225 comparisons; 51 go to the trees. Empty
    // lists stay on this side too, and so never reach a fill that would report them as a failure.
    if (!UsesValueTrees(version) || surfaces->size() <= kMostSurfacesRelatedPairwise) {
      FindCoincidentPairs(version, *surfaces, fixedSurfaces, exactOnly, partners, fixedWithPartners,
                          surfaceClass);
      continue;
    }
    // Its query order points into its own trees, so the object must be used where it was filled
    // and not copied.
    ClassValueTrees trees(version);
    if (!FillClassValueTrees(surfaceClass, *surfaces, ThreadRelationTolerances().angular, trees) ||
        !FindCoincidentPairsByBoxTrees(version, *surfaces, fixedSurfaces, exactOnly, partners,
                                       fixedWithPartners, surfaceClass, trees.count,
                                       trees.order.data(), trees.tolerances.data())) {
      return false;
    }
  }
  RecordSurvivors(partners, fixedWithPartners, surfaceFaces, faces.size(), changedFaces);
  return true;
}

}  // namespace mendrix
