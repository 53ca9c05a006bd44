// The recorded surfaces are put on the faces, and the edges of the changed faces are made
// accurate.

#include <vormel/errors.h>

#include "api/version.h"
#include "core/asolver/edges/apply_surface_groups.h"
#include "core/asolver/edges/bad_edge_repair.h"
#include "core/optimise/topol_optimise.h"
#include "kernel/body/geometry.h"
#include "kernel/edge/category.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/queries.h"
#include "kernel/kernel_result.h"
#include "kernel/topol/queries.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

bool From(int version, int release) { return IsVersionAtLeast(version, release); }

// Splits the faces into those on ordinary surfaces and those on meshes; a face whose surface
// cannot be asked goes to neither.
void SortByMesh(const std::vector<int>& faces, std::vector<int>& ordinary,
                std::vector<int>& meshes) {
  for (const int face : faces) {
    bool isMesh = false;
    if (Face::HasSurfClass100001(face, isMesh) != MX_ERROR_none) continue;
    (isMesh ? meshes : ordinary).push_back(face);
  }
}

// Edges that lie on meshes, or between a mesh and other geometry, are left to the mesh faces.
bool IsOnMesh(MX_EDGE_t edge) {
  // Both categories start as none, and the query's code is not looked at, so an edge that cannot
  // be categorised falls through to the test on its faces. The edge's own geometry alone does not
  // settle the matter: an ordinary curve between two mesh faces still gives true through the
  // second test.
  MX_CATEGORY_t own = MX_CATEGORY_none;
  MX_CATEGORY_t overall = MX_CATEGORY_none;
  Topol::CategoriseGeom(edge, own, overall);
  if (overall == MX_CATEGORY_mesh || overall == MX_CATEGORY_mixed) return true;
  const GeomCategory faces = Edge::CategoriseFaceGeoms(edge);
  return faces == GeomCategory::kMesh || faces == GeomCategory::kMixed;
}

}  // namespace

// Works in two calls of ApplySurfaceGroups, ordinary faces first and mesh faces after, because
// each kind has a fit tolerance of its own while the edge tolerance is shared. The mesh call is
// skipped when the first one fails.
PassResult VHL_TopolOptimise::ApplySimplifiedSurfaces(std::vector<int>& workFaces,
                                                      std::set<int>& blendFaces,
                                                      std::set<int>& improvedEdges) {
  std::vector<int> ordinary;
  std::vector<int> meshes;
  // Below 33.1 nothing is sorted: work and blend faces all go into the ordinary list, meshes stays
  // empty, and the second call gets an empty list.
  if (!From(version_, Release(33, 1, 0))) {
    ordinary = workFaces;
    ordinary.insert(ordinary.end(), blendFaces.begin(), blendFaces.end());
  } else {
    SortByMesh(workFaces, ordinary, meshes);
    // The braces build a temporary vector from the range of the set, as the iterators do not
    // convert to int.
    SortByMesh({blendFaces.begin(), blendFaces.end()}, ordinary, meshes);
  }
  std::set<int> changedOrdinary;
  std::set<int> changedMeshes;
  std::set<int> meshEdges;
  bool applied = ApplySurfaceGroups(version_, ordinary,
                                    {.tolerance = surfaceFitTolerance_,
                                     .secondTolerance = edgeTolerance_,
                                     .avoidFaFa = avoidFaFa_},
                                    changedOrdinary, improvedEdges);
  if (applied) {
    applied = ApplySurfaceGroups(version_, meshes,
                                 {.tolerance = meshFitTolerance_,
                                  .secondTolerance = edgeTolerance_,
                                  .avoidFaFa = avoidFaFa_},
                                 changedMeshes, meshEdges);
  }
  // Pruning comes before the test of the result, so the caller's two lists lose the vanished faces
  // on failure too. That matters because kSomeFailed lets the later passes go on with these lists.
  PruneVanishedFaces(workFaces, blendFaces);
  if (!applied) return PassResult::kSomeFailed;
  // The mesh call gathers its edges in a set of its own so that they can be filtered here. An edge
  // between a mesh face and a plane, for example, counts as mixed and stays out of improvedEdges.
  for (const int edge : meshEdges)
    if (!IsOnMesh(edge)) improvedEdges.insert(edge);
  RecordChangedFaces(changedOrdinary);
  RecordChangedFaces(changedMeshes);
  return PassResult::kDone;
}

PassResult VHL_TopolOptimise::ImproveEdgeAccuracy(const std::vector<int>& workFaces,
                                                  const std::set<int>& blendFaces,
                                                  std::set<int>& improvedEdges) {
  if (!improveEdgeAccuracy_) return PassResult::kDone;
  // The two switches are independent: behaviour 25.0 merges edges and filters nothing, 30.0 does
  // neither, and 33.1 or later only filters.
  const bool legacy = !From(version_, Release(26, 0, 0));
  const bool filtered = From(version_, Release(33, 1, 0));
  const Face::FaceEdgeFilter filter{.skipMesh = filtered, .skipMixed = filtered};
  std::vector<int> ordinaryEdges;
  std::vector<int> blendEdges;
  if (blendFaces.empty()) {
    if (Face::AskEdgesOfFacesVector(workFaces, ordinaryEdges, filter) != MX_ERROR_none)
      return PassResult::kSomeFailed;
  } else {
    // The loop runs over the edges of the work faces, so an edge that bounds blend faces alone is
    // in neither list. One shared by a work face and a blend face goes to blendEdges.
    std::vector<int> edges;
    std::set<int> ofBlends;
    if (Face::AskEdgesOfFacesVector(workFaces, edges, filter) == MX_ERROR_none &&
        Face::AskEdgesOfFacesSetFiltered(blendFaces, ofBlends, filter) == MX_ERROR_none) {
      for (const int edge : edges)
        (ofBlends.contains(edge) ? blendEdges : ordinaryEdges).push_back(edge);
    }
  }
  if (From(version_, Release(36, 1, 5)) && mergeGeoms_) Body::ShareGeom(body_);
  // Each call has its own tracking, which is appended whatever the code was, provided it holds
  // records. Both calls add to the caller's improvedEdges through the pointer.
  const auto repair = [&](const std::vector<int>& edges, bool anyBadEdge) {
    ScopedTracking tracking;
    const int code = RepairBadEdges(version_, edges,
                                    {.mergeEdges = legacy,
                                     .tolerance = edgeTolerance_,
                                     .anyBadEdge = anyBadEdge,
                                     .reshapeAnalytic = true,
                                     .elementaryEdges = &improvedEdges},
                                    tracking);
    if (tracking.n_track_records > 0) GetTrackList().AppendKernelTracking(tracking);
    return code;
  };
  // Both codes are fetched before they are compared, so a failure on the ordinary edges does not
  // keep the blend edges from being repaired.
  const int first = repair(ordinaryEdges, true);
  const int second = repair(blendEdges, false);
  return first == 0 && second == 0 ? PassResult::kDone : PassResult::kSomeFailed;
}

}  // namespace mendrix
