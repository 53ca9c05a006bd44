// The relation pass: coincident analytic surfaces are merged, and directions, axes, locations and
// radii that nearly agree are made to agree exactly, all recorded on the faces.

#include <algorithm>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/asolver/grouping/coincident_merging.h"
#include "core/asolver/grouping/graph_face_grouping.h"
#include "core/asolver/grouping/property_grouping.h"
#include "core/asolver/solver/asolver.h"
#include "core/asolver/solver/direction_radius_groups.h"
#include "core/optimise/topol_optimise.h"
#include "core/util/relations/comparators.h"
#include "kernel/values/box.h"

namespace mendrix {

namespace {

bool From(int version, int release) { return IsVersionAtLeast(version, release); }

// The largest body size by which the angular tolerance is scaled.
constexpr double kLargestRelationSize = 1.0;

}  // namespace

// Coincident surfaces are merged first, then directions and sizes are grouped, and the solver runs
// last. Before 15.1 an older set of groupings does this. All groupings of a run share one set of
// changed faces, and a failed step lowers the result without stopping the next.
PassResult VHL_TopolOptimise::RelateAnalyticSurfaces(const std::vector<int>& workFaces,
                                                     const std::set<int>& blendFaces,
                                                     const std::set<int>& blendNeighbourFaces,
                                                     const std::set<int>& blendKeepFaces) {
  const int v = version_;
  const std::set<int>& keep = blendKeepFaces;
  // Blend faces are merged with this empty keep set, so blendKeepFaces restrains only the work
  // faces.
  const std::set<int> none;
  const std::vector<int> blends(blendFaces.begin(), blendFaces.end());
  std::set<int> changed;
  bool ok = true;
  if (!From(v, Release(15, 1, 0))) {
    if (improveEdgeAccuracy_ || mergeGeoms_) {
      SetASolverTolerances(surfaceFitTolerance_, 0.0);
      // Both calls finish before their results are joined, so a failure among the work faces does
      // not skip the blends. The last argument is always true for blends, but for work faces only
      // when edge accuracy is not being improved.
      const bool work = MergeCoincidentSurfaces(v, workFaces, keep, changed, !improveEdgeAccuracy_);
      const bool blended = MergeCoincidentSurfaces(v, blends, none, changed, true);
      ok = work && blended;
    }
    if (improveEdgeAccuracy_) {
      // The call stands left of the && so that it runs even when ok is already false; the other
      // order would skip it after a failure.
      ok = GroupDirections(v, workFaces, keep, changed) && ok;
      ok = GroupRadii(v, workFaces, keep, changed) && ok;
      ASolver solver(workFaces, keep, blendFaces, v);
      // This solver call reports success as 0, unlike SolveWeighted below, which gives true.
      ok = solver.SolveFaceGroups() == 0 && ok;
    }
    return ok ? PassResult::kDone : PassResult::kSomeFailed;
  }
  if (improveEdgeAccuracy_ || mergeGeoms_) {
    // The size is capped: a box length of 0.25 is used as it is, one of 3.0 counts as 1.0. The
    // older path passes 0.0 instead.
    const double size = std::min(SegmentLength(bodyBox_), kLargestRelationSize);
    SetASolverTolerances(surfaceFitTolerance_, size);
    // True only from 16.1 on with geometry merging off; the blend call below always passes false.
    const bool copySurfaces = From(v, Release(16, 1, 0)) && !mergeGeoms_;
    const bool work =
        GroupFacesByGraph(v, workFaces, keep, changed, &bodyBox_, false, copySurfaces);
    const bool blended = GroupFacesByGraph(v, blends, none, changed, &bodyBox_, true, false);
    ok = work && blended;
  }
  if (improveEdgeAccuracy_) {
    // No fit records are kept by the face pass, so the groupings get none.
    if (From(v, Release(16, 0, 0))) {
      ok = GroupByNormal(v, workFaces, blendNeighbourFaces, keep, nullptr, changed) && ok;
      ok = GroupByLocation(v, workFaces, blendNeighbourFaces, keep, nullptr, changed) && ok;
      ok = GroupByScale(v, workFaces, blendNeighbourFaces, keep, changed) && ok;
    } else {
      // From 15.1 until 16.0 the blends are grouped together with the work faces. They are joined
      // in a copy, because the solver below still takes the two apart.
      std::vector<int> all = workFaces;
      all.insert(all.end(), blends.begin(), blends.end());
      ok = GroupByNormal(v, all, blendNeighbourFaces, keep, nullptr, changed) && ok;
      ok = GroupByLocation(v, all, blendNeighbourFaces, keep, nullptr, changed) && ok;
      ok = GroupByScale(v, all, blendNeighbourFaces, keep, changed) && ok;
    }
    ASolver solver(workFaces, keep, blendFaces, v);
    ok = solver.SolveWeighted() && ok;
  }
  return ok ? PassResult::kDone : PassResult::kSomeFailed;
}

}  // namespace mendrix
