// The kernel removes the edges and vertices that no longer separate different geometry, and
// surfaces are reparameterised where asked.

#include <numbers>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/optimise/surfaces/surface_reparameteriser.h"
#include "core/optimise/topol_optimise.h"
#include "kernel/body/geometry.h"
#include "kernel/face/queries.h"
#include "kernel/kernel_result.h"
#include "kernel/topol/edits.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

// From 38.0.4 the mesh faces are cleaned over their own neighbourhood only.
bool NarrowsMeshClean(int version) { return IsVersionAtLeast(version, Release(38, 0, 4)); }

// Errors after which the sequence may go on.
bool IsMildCleanError(int code) {
  // Other errors make the clean report kFailedBadly, and a bad failure on the ordinary faces keeps
  // the mesh faces from being tried at all.
  return code == MX_ERROR_wrong_class || code == MX_ERROR_request_refused;
}

}  // namespace

// Sorts the faces into an ordinary and a mesh list, shares geometry over the whole body, then
// cleans each list on its own. With neither merge flag set both lists stay empty and the pass ends
// as done.
PassResult VHL_TopolOptimise::CleanTopologyPass(std::vector<int>& workFaces,
                                                std::set<int>& blendFaces, bool includeMesh) {
  if (workFaces.empty() && blendFaces.empty()) return PassResult::kDone;
  std::vector<int> ordinary;
  std::vector<int> meshes;
  if (mergeGeoms_ || mergeTopols_) {
    // Pruning has to come before the class queries below, which would otherwise be asked about
    // faces that earlier edits have removed.
    PruneVanishedFaces(workFaces, blendFaces);
    for (const int face : workFaces) {
      bool isMesh = false;
      if (Face::HasSurfClass100001(face, isMesh) != MX_ERROR_none) continue;
      (isMesh ? meshes : ordinary).push_back(face);
    }
    // Mesh faces among the blend faces are dropped here, so only work faces can reach the mesh
    // clean.
    for (const int face : blendFaces) {
      bool isMesh = false;
      if (Face::HasSurfClass100001(face, isMesh) == MX_ERROR_none && !isMesh)
        ordinary.push_back(face);
    }
  }
  if (ordinary.empty() && meshes.empty()) return PassResult::kDone;
  PassResult result = PassResult::kDone;
  // A failure to share geometry is kept as kSomeFailed and does not stop the redundant topology
  // from being cleaned.
  if (mergeGeoms_ && Body::ShareGeom(body_) != MX_ERROR_none) result = PassResult::kSomeFailed;
  if (!mergeTopols_) return result;
  const auto clean = [&](const std::vector<int>& faces, MX_REDUNDANT_SCOPE_t scope) {
    MX_TOPOL_delete_redundant_2_o_t options = MX_TOPOL_delete_redundant_2_o_defaults;
    options.scope = scope;
    options.join = MX_REDUNDANT_JOIN_tangent;
    options.have_mesh_angle = MX_LOGICAL_true;
    options.mesh_angle = std::numbers::pi / 4;
    ScopedTracking tracking;
    const int code = Topol::DeleteRedundantWithOptions(faces, options, &tracking);
    // The records are stored before the code is looked at, so changes reported along with an error
    // still reach the track list.
    if (tracking.n_track_records > 0) GetTrackList().AppendKernelTracking(tracking);
    if (code == MX_ERROR_none) return PassResult::kDone;
    return IsMildCleanError(code) ? PassResult::kSomeFailed : PassResult::kFailedBadly;
  };
  if (!ordinary.empty()) result = Combine(result, clean(ordinary, MX_REDUNDANT_SCOPE_wide));
  if (result != PassResult::kFailedBadly && includeMesh && !meshes.empty()) {
    const MX_REDUNDANT_SCOPE_t scope =
        NarrowsMeshClean(version_) ? MX_REDUNDANT_SCOPE_narrow : MX_REDUNDANT_SCOPE_wide;
    result = Combine(result, clean(meshes, scope));
  }
  return result;
}

PassResult VHL_TopolOptimise::ReparamSurfacesPass(const std::vector<int>& workFaces,
                                                  const std::set<int>& blendFaces) {
  if (!reparamSurfaces_) return PassResult::kDone;
  std::vector<int> faces = workFaces;
  // Blend faces join only in merge mode. The faces that fail are collected but do not alter the
  // result, which is kDone on each path.
  if (blendMode_ == BlendMode::kMerge)
    faces.insert(faces.end(), blendFaces.begin(), blendFaces.end());
  SurfaceReparameteriser reparameteriser(true, true, true, true);
  std::vector<int> reparameterised;
  std::vector<int> failed;
  if (reparameteriser.Run(faces, reparameterised, failed) && !reparameterised.empty())
    RecordChangedFaces({reparameterised.begin(), reparameterised.end()});
  return PassResult::kDone;
}

}  // namespace mendrix
