// Faces on mesh surfaces: the blends among them are kept out of the optimisation, and, when asked,
// the others are given analytic surfaces that fit the mesh.

#include <vormel/errors.h>

#include "api/version.h"
#include "core/asolver/surface_attribs.h"
#include "core/optimise/topol_optimise.h"
#include "core/simplify/surf_simplifier.h"
#include "kernel/body/geometry.h"
#include "kernel/face/blends.h"
#include "kernel/face/mesh_content.h"
#include "kernel/face/queries.h"
#include "kernel/surf/classes.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

// Sorts out the mesh faces among an optimiser's target faces. IdentifyBlendFaces builds the list
// of candidate faces and leaves out recognised blends together with the faces they lie between.
// SimplifyMeshFaces takes a list of work faces, drops the blends to be kept and splits the rest by
// whether they adjoin a blend. Each part goes through SimplifyMeshFaceList, which fits surfaces to
// the meshes in one call and records each result as an attribute on its face, leaving the face's
// own surface in place here.
constexpr double kNeighbourToleranceFactor = 0.15;
bool SimplifiesMesh(int version) { return IsVersionAtLeast(version, Release(33, 1, 0)); }

// Mixed content counts as mesh too. The list of mixed edges is filled because the call needs it,
// and is then dropped.
bool IsMeshFace(MX_FACE_t face) {
  std::vector<int> mixedEdges;
  const MeshContent content = Face::ClassifyMeshContent(face, mixedEdges);
  return content == MeshContent::kMeshSurf || content == MeshContent::kBoth;
}

}  // namespace

// On a false return the list is still usable: nothing has been excluded by then, so it holds all
// the target faces.
bool VHL_TopolOptimise::IdentifyBlendFaces(std::vector<int>& candidateFaces) {
  candidateFaces.clear();
  std::vector<int> meshFaces;
  for (const int face : targetFaces_)
    if (IsMeshFace(face)) meshFaces.push_back(face);
  if (meshFaces.empty()) {
    candidateFaces = targetFaces_;
    return true;
  }
  std::set<int> blends;
  const bool identified =
      Face::IdentifyBlendsSet(meshFaces, MX_BLEND_REQUEST_which, meshFitTolerance_, blends,
                              MX_BLEND_SURFS_any) == MX_ERROR_none;
  std::set<int> excluded;
  if (identified) {
    for (const int blend : blends) {
      std::set<int> unders;
      // A blend whose under-faces cannot be found stays a candidate, as nothing shows what it
      // would have to be kept together with.
      if (Face::FindBlendUndersSet(blend, meshFitTolerance_, unders) != MX_ERROR_none ||
          unders.empty())
        continue;
      excluded.insert(blend);
      excluded.insert(unders.begin(), unders.end());
    }
  }
  // Testing all target faces, and not just the mesh ones, also removes under-faces that are no
  // mesh. The order of the target faces is kept.
  for (const int face : targetFaces_)
    if (!excluded.contains(face)) candidateFaces.push_back(face);
  return identified;
}

PassResult VHL_TopolOptimise::SimplifyMeshFaces(const std::vector<int>& workFaces,
                                                const std::set<int>& blendNeighbourFaces,
                                                const std::set<int>& blendKeepFaces) {
  if (!SimplifiesMesh(version_) || !simplifyMesh_) return PassResult::kDone;
  std::vector<int> plain;
  std::vector<int> nextToBlends;
  for (const int face : workFaces) {
    // Being kept wins over being a neighbour: a face in both sets is not simplified at all.
    if (blendKeepFaces.contains(face)) continue;
    (blendNeighbourFaces.contains(face) ? nextToBlends : plain).push_back(face);
  }
  std::set<int> recorded;
  const double tolerance = options_->mesh_fit_tolerance;
  const bool first = SimplifyMeshFaceList(plain, recorded, tolerance);
  // Faces beside blends get a tighter fit: a tolerance of 0.01 becomes 0.0015. This list is worked
  // through even when the first one failed.
  const bool second =
      SimplifyMeshFaceList(nextToBlends, recorded, kNeighbourToleranceFactor * tolerance);
  return first && second ? PassResult::kDone : PassResult::kSomeFailed;
}

bool VHL_TopolOptimise::SimplifyMeshFaceList(const std::vector<int>& faces, std::set<int>& recorded,
                                             double tolerance) {
  const VHL_SurfSimplifier simplifier(tolerance, version_);
  static const std::vector<int> kSampleCounts{50, 800, 4000};
  std::vector<int> meshFaces;
  std::vector<int> meshes;
  for (const int face : faces) {
    MX_SURF_t surf = MX_ENTITY_null;
    bool isMesh = false;
    if (Face::AskSurf(face, surf) != MX_ERROR_none || Surf::IsMesh(surf, isMesh) != MX_ERROR_none ||
        !isMesh)
      continue;
    // Both lists grow together, so that result i of the simplifier belongs to face i.
    meshFaces.push_back(face);
    meshes.push_back(surf);
  }
  if (meshes.empty()) return true;
  std::vector<int> surfaces;
  std::vector<bool> senses;
  std::vector<double> deviations;
  if (!simplifier.SimplifyMesh(meshes, &kSampleCounts, surfaces, senses, deviations)) return false;
  for (std::size_t i = 0; i < meshFaces.size() && i < surfaces.size(); ++i) {
    const MX_SURF_t simpler = surfaces[i];
    // A null entry means no simpler surface for this mesh; the face is passed over without failing
    // the list.
    if (simpler == MX_ENTITY_null) continue;
    bool orientation = true;
    if (Face::AskOrientation(meshFaces[i], orientation) != MX_ERROR_none) continue;
    Body::AddGeomToPart(body_, simpler);
    recorded.insert(meshFaces[i]);
    // The bit tells whether the new surface runs with the mesh, and the record whether the face
    // is to run with the new surface: the two agree for a face that runs with its mesh.
    FaceSimpSurfAttrib(meshFaces[i]).Set(simpler, orientation == senses[i], kWorkingSurfSimplified);
    int count = 0;
    AddSurfOwners(count, simpler, 1);
  }
  return true;
}

}  // namespace mendrix
