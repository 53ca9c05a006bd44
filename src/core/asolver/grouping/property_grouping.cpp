/*
 * Runs one shared pipeline for three properties: directions, axis lines and radii. Each entry
 * point supplies its own evaluator, directory, tolerance and table of step functions. FormGroups
 * turns faces into surfaces, surfaces into property ids and ids into a weighted graph, then
 * reduces that graph to groups whose values the snap step gives to the member surfaces. The
 * intermediate results sit in one GroupingRun that lives for a single call, and later steps read
 * what earlier ones left there, so the order of the steps is fixed.
 */
#include "core/asolver/grouping/property_grouping.h"

#include <map>

#include "api/version.h"
#include "core/asolver/grouping/dominant_ids.h"
#include "core/asolver/grouping/group_snapping.h"
#include "core/asolver/grouping/property_graph.h"
#include "core/asolver/grouping/property_groups.h"
#include "core/asolver/grouping/property_ids.h"
#include "core/asolver/properties/property_directory.h"
#include "core/asolver/properties/property_evaluator.h"
#include "core/asolver/properties/seed_directions.h"
#include "core/util/graph/weighted_graph.h"
#include "core/util/relations/comparators.h"

namespace mendrix {
namespace {

// Seed directions and perpendicular scores for directions, and size weights in the cover.
bool UsesSeedsAndSizes(int version) { return IsVersionAtLeast(version, Release(37, 0, 0)); }
// Dominant ids, which nothing may cover.
bool ChoosesDominantIds(int version) { return IsVersionAtLeast(version, Release(16, 0, 0)); }

// What a run holds from the ids to the groups.
struct GroupingRun {
  explicit GroupingRun(int version) : graph(version, {.edges = false, .nodes = true}) {}

  std::vector<int> surfaces;
  // A surface that carries both a fixed and a guarded face is in both sets; ExtractPropertyIds
  // tests the fixed set first, so fixed wins.
  std::set<int> fixedSurfaces, guardedSurfaces;
  std::map<int, std::set<int>> surfaceFaces;
  std::map<int, int> surfaceOrigin;
  std::vector<int> propertyIds;
  std::map<int, int> category;
  std::set<int> eligibleIds;
  std::map<int, double> idWeights;
  WeightedGraph graph;
  // mergedInto leads from a merged id to its keeper. perpendicularScores stays empty unless
  // directions are grouped at release 37 or later.
  std::map<int, int> mergedInto, exactPartnerCounts, perpendicularScores;
  std::vector<std::set<int>> exactGroups;
  std::set<int> dominantIds;
  // Three stages of one result, each keyed by a representative id: its exact partners, the ids
  // that take its value directly, and the members that the cover gives it.
  std::map<int, std::set<int>> exactRepresentatives, snapSets, propertyGroups;
};

// The steps that tell the three groupings apart.
struct GroupingSteps {
  // An angle for directions and axis lines, a length for radii.
  double tolerance;
  // Seed directions; the directions' run also scores perpendicular partners.
  bool (*addSeeds)(int version, GroupingRun& run, PropertyEvaluator&, PropertyDirectory&);
  bool (*scorePerpendiculars)(int version, GroupingRun& run, PropertyEvaluator&, PropertyDirectory&,
                              double tolerance);
  bool (*chooseDominant)(int version, GroupingRun& run, const PropertyEvaluator&);
  bool (*snap)(int version, GroupingRun& run, PropertyEvaluator&, std::set<int>& changedFaces);
};

// These stand in for the steps that only directions need, so that FormGroups can call every
// pointer in the table without a null test.
bool NoSeeds(int, GroupingRun&, PropertyEvaluator&, PropertyDirectory&) { return true; }
bool NoScores(int, GroupingRun&, PropertyEvaluator&, PropertyDirectory&, double) { return true; }

bool AddSeeds(int version, GroupingRun& run, PropertyEvaluator& evaluator,
              PropertyDirectory& directory) {
  if (!UsesSeedsAndSizes(version)) return true;
  // The downcasts hold because only GroupByNormal puts this function in its table, and it passes a
  // NormalEvaluator and a NormalPropertyDirectory. Using the step with another evaluator or
  // directory would be undefined behaviour; the same goes for the other two direction steps.
  return AddSeedDirections(
      version, run.propertyIds, run.eligibleIds, static_cast<NormalEvaluator&>(evaluator),
      static_cast<NormalPropertyDirectory&>(directory), run.category, run.surfaceFaces);
}

bool ScorePerpendiculars(int version, GroupingRun& run, PropertyEvaluator& evaluator,
                         PropertyDirectory& directory, double tolerance) {
  if (!UsesSeedsAndSizes(version)) return true;
  return ScorePerpendicularIds(version, run.propertyIds, static_cast<NormalEvaluator&>(evaluator),
                               static_cast<NormalPropertyDirectory&>(directory), tolerance,
                               run.mergedInto, run.perpendicularScores);
}

bool ChooseDirections(int version, GroupingRun& run, const PropertyEvaluator& evaluator) {
  return ChooseDominantDirections(
      version, run.graph, run.exactGroups, run.eligibleIds, run.idWeights, run.perpendicularScores,
      static_cast<const NormalEvaluator&>(evaluator), run.dominantIds, run.category);
}

bool ChooseIds(int version, GroupingRun& run, const PropertyEvaluator&) {
  return ChooseDominantIds(version, run.graph, run.exactGroups, run.idWeights, run.eligibleIds,
                           run.dominantIds);
}

// Serves directions and axis lines alike. The groups are formed over graph nodes, while snapSets
// also names ids that were merged out of the graph, so both are needed to reach every member.
bool SnapMembers(int version, GroupingRun& run, PropertyEvaluator& evaluator,
                 std::set<int>& changedFaces) {
  return SnapGroupMembers(version, run.propertyGroups, run.surfaceFaces, run.snapSets,
                          run.mergedInto, run.category, evaluator, changedFaces);
}

bool SnapRadii(int version, GroupingRun& run, PropertyEvaluator& evaluator,
               std::set<int>& changedFaces) {
  // Radii are snapped in two stages: the sources are gathered for all groups first, so a failure
  // there returns before any surface has been touched.
  std::map<int, std::vector<int>> sources;
  if (!CollectRadiusSources(version, run.propertyGroups, run.snapSets, run.mergedInto, evaluator,
                            sources)) {
    return false;
  }
  return SnapSurfaceRadii(version, sources, run.surfaceFaces, evaluator, changedFaces);
}

// The steps up to the cover; false at the first that fails.
bool FormGroups(int version, const std::vector<int>& faces, const std::set<int>& guardedFaces,
                const std::set<int>& fixedFaces, const GroupingSteps& steps,
                PropertyEvaluator& evaluator, PropertyDirectory& directory, GroupingRun& run) {
  run.surfaces.reserve(faces.size());
  // The outputs must start empty, which holds because RunGrouping makes a new run for each call.
  // The result is ignored since the function has no failing path.
  CollectFaceSurfaces(faces, fixedFaces, guardedFaces, run.surfaces, run.fixedSurfaces,
                      run.guardedSurfaces, run.surfaceFaces, run.surfaceOrigin);
  // The chain stops at the first failure, and its order matters. The directory is filled from the
  // evaluator only after extraction, the seeds come before the weights so that ids they add to
  // propertyIds are weighed too, and the graph needs those weights. Scoring comes last because it
  // reads the mergedInto map that the graph build fills.
  if (!ExtractPropertyIds(run.surfaces, run.fixedSurfaces, run.guardedSurfaces, evaluator,
                          run.propertyIds, run.category, run.surfaceOrigin, run.eligibleIds) ||
      !directory.Insert(evaluator) || !steps.addSeeds(version, run, evaluator, directory) ||
      !ComputeIdWeights(run.propertyIds, evaluator, run.surfaceFaces, run.idWeights) ||
      !BuildPropertyGraph(version, run.propertyIds, run.category, evaluator, directory,
                          steps.tolerance, run.idWeights, run.graph, run.mergedInto,
                          run.exactPartnerCounts, run.exactGroups, true) ||
      !steps.scorePerpendiculars(version, run, evaluator, directory, steps.tolerance)) {
    return false;
  }
  // Before release 16 dominantIds stays empty, so the representatives come from the greedy pass
  // alone and no in-edges are removed for dominance below.
  const bool chooses = ChoosesDominantIds(version);
  if (chooses && !steps.chooseDominant(version, run, evaluator)) return false;
  // The choice must precede the collapse: from release 37 it reads node weights, and merging nodes
  // changes them.
  if (!ChooseExactRepresentatives(version, run.dominantIds, run.exactGroups, run.exactPartnerCounts,
                                  run.graph, evaluator, run.exactRepresentatives) ||
      !CollapseExactGroups(version, run.exactRepresentatives, run.category, run.graph,
                           run.snapSets)) {
    return false;
  }
  // No other id may cover a dominant one.
  if (chooses) {
    // This waits until the collapse is done, so that in-edges a merge brings over from the
    // partners are removed as well.
    for (const int id : run.dominantIds) run.graph.RemoveInEdges(id);
  }
  return FormPropertyGroups(version, run.graph, run.idWeights, run.mergedInto, run.category,
                            run.propertyGroups, UsesSeedsAndSizes(version));
}

bool RunGrouping(int version, const std::vector<int>& faces, const std::set<int>& guardedFaces,
                 const std::set<int>& fixedFaces, const GroupingSteps& steps,
                 PropertyEvaluator& evaluator, PropertyDirectory& directory,
                 std::set<int>& changedFaces) {
  // No faces counts as success, and changedFaces is left as it came.
  if (faces.empty()) return true;
  GroupingRun run(version);
  const bool formed =
      FormGroups(version, faces, guardedFaces, fixedFaces, steps, evaluator, directory, run);
  // Snapping reads only the maps and sets of the run, so the graph can be emptied first, whether
  // or not the groups were formed.
  run.graph.Clear();
  // The short circuit keeps a failed run from snapping half-made groups.
  return formed && steps.snap(version, run, evaluator, changedFaces);
}

}  // namespace

bool GroupByNormal(const int& version, const std::vector<int>& faces,
                   const std::set<int>& guardedFaces, const std::set<int>& fixedFaces,
                   SweepFitMap* sweepFits, std::set<int>& changedFaces) {
  NormalEvaluator evaluator(version);
  // The fits must be set before RunGrouping, which extracts the surfaces' values through this
  // evaluator.
  evaluator.SetSweepFits(sweepFits);
  NormalPropertyDirectory directory(version);
  // The tolerance is asked for on each call and copied into the table, so it stays the same
  // throughout the run.
  const GroupingSteps steps{ThreadRelationTolerances().angular, AddSeeds, ScorePerpendiculars,
                            ChooseDirections, SnapMembers};
  return RunGrouping(version, faces, guardedFaces, fixedFaces, steps, evaluator, directory,
                     changedFaces);
}

bool GroupByLocation(const int& version, const std::vector<int>& faces,
                     const std::set<int>& guardedFaces, const std::set<int>& fixedFaces,
                     SweepFitMap* sweepFits, std::set<int>& changedFaces) {
  LocationEvaluator evaluator(version);
  evaluator.SetSweepFits(sweepFits);
  AxesPropertyDirectory directory(version);
  // Shares the angular tolerance and the member snapping with directions, but has no seeds or
  // scores and takes the general choice of dominant ids.
  const GroupingSteps steps{ThreadRelationTolerances().angular, NoSeeds, NoScores, ChooseIds,
                            SnapMembers};
  return RunGrouping(version, faces, guardedFaces, fixedFaces, steps, evaluator, directory,
                     changedFaces);
}

// Takes no sweep fits. It compares by the linear tolerance and is the one grouping that snaps
// through radius sources.
bool GroupByScale(const int& version, const std::vector<int>& faces,
                  const std::set<int>& guardedFaces, const std::set<int>& fixedFaces,
                  std::set<int>& changedFaces) {
  ScaleEvaluator evaluator(version);
  PropertyDirectory directory(version);
  const GroupingSteps steps{ThreadRelationTolerances().linear, NoSeeds, NoScores, ChooseIds,
                            SnapRadii};
  return RunGrouping(version, faces, guardedFaces, fixedFaces, steps, evaluator, directory,
                     changedFaces);
}

}  // namespace mendrix
