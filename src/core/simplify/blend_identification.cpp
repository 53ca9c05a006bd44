// Faces that the kernel identifies as rolling-ball blends are remade as blend faces, chain by
// chain, and face by face where a whole chain is refused.

#include <algorithm>
#include <vector>

#include <vormel/blends.h>
#include <vormel/errors.h>

#include "api/version.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/healutil/queries/face_queries.h"
#include "core/simplify/geom_simplifier.h"
#include "kernel/body/topology.h"
#include "kernel/face/blends.h"
#include "kernel/face/change.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/queries.h"

namespace mendrix {
namespace {

bool LeavesOutMeshFaces(int version) { return IsVersionAtLeast(version, Release(33, 1, 4)); }

}  // namespace

// A face whose surface cannot be asked goes too. Always true.
bool DropMeshFaces(std::vector<int>& faces) {
  std::erase_if(faces, [](int face) {
    bool isMesh = true;
    return ToMXApi::Face::HasSurfClass100001(face, isMesh) != MX_ERROR_none || isMesh;
  });
  return true;
}

bool VHL_GeomSimplifier::IdentifyBlends(std::vector<int> faces, bool keepSmoothEdges,
                                        double smoothness) {
  if (LeavesOutMeshFaces(version)) DropMeshFaces(faces);
  if (faces.empty()) return true;
  std::vector<std::vector<int>> chains;
  if (ToMXApi::Face::IdentifyBlendsChains(faces, MX_BLEND_REQUEST_chains_through, optionTolerance,
                                          chains, nullptr, nullptr,
                                          MX_BLEND_SURFS_ordinary) != MX_ERROR_none) {
    return false;
  }
  if (chains.empty()) return true;
  bool changed = false;
  for (const std::vector<int>& chain : chains) {
    std::vector<int> surfs;
    if (ToMXApi::Face::AskSurfsVector(chain, surfs) != MX_ERROR_none ||
        !ListHasEntityOfClass(surfs, MX_CLASS_bsurf)) {
      continue;
    }
    std::vector<int> smoothEdges;
    if (keepSmoothEdges) CollectSmoothFaceEdgesSet(chain, smoothness, smoothEdges);
    if (ToMXApi::Face::ChangeFaces(chain, optionTolerance, &smoothEdges, smoothness, false) ==
        MX_ERROR_none) {
      changed = true;
      continue;
    }
    if (chain.size() < 2) continue;
    for (const MX_FACE_t face : chain) {
      smoothEdges.clear();
      if (keepSmoothEdges) CollectSmoothFaceEdges(face, smoothness, smoothEdges);
      if (ToMXApi::Face::Change(face, optionTolerance, &smoothEdges, smoothness, true) ==
          MX_ERROR_none) {
        changed = true;
      }
    }
  }
  return changed;
}

bool VHL_GeomSimplifier::IdentifyBlendsOfBody(MX_BODY_t body, bool keepSmoothEdges,
                                              double smoothness) {
  std::vector<int> faces;
  if (ToMXApi::Body::AskFacesVector(body, faces) != MX_ERROR_none) return false;
  return IdentifyBlends(std::move(faces), keepSmoothEdges, smoothness);
}

}  // namespace mendrix
