/*
 * Reduces a face list to its distinct working surfaces and sorts the analytic ones by class. A
 * first pass builds the map from surface to faces, which merges faces that share a surface; the
 * optional size ordering then rearranges the tags; a last pass asks each class and appends to its
 * list, so the order inside a list is that of the middle step.
 */
#include "core/asolver/grouping/surface_classes.h"

#include <vormel/errors.h>

#include "api/version.h"
#include "core/asolver/surface_attribs.h"
#include "core/healutil/regions/face_grouping.h"
#include "kernel/common/entity.h"

namespace mendrix {
namespace {

// Larger surfaces come first, and so survive merges.
bool OrdersBySize(int version) { return IsVersionAtLeast(version, Release(37, 0, 0)); }

}  // namespace

bool CollectSurfacesByClass(const int& version, const std::vector<int>& faces,
                            const std::set<int>& fixedFaces, std::vector<int>& planes,
                            std::vector<int>& cylinders, std::vector<int>& cones,
                            std::vector<int>& spheres, std::vector<int>& tori,
                            std::map<int, std::set<int>>& surfaceFaces,
                            std::set<int>& fixedSurfaces, std::map<int, int>* surfaceOrigin,
                            std::map<int, double>* sizeWeights) {
  surfaceFaces.clear();
  if (surfaceOrigin) surfaceOrigin->clear();
  for (const int face : faces) {
    MX_SURF_t surface = MX_ENTITY_null;
    bool sense = true;
    int origin = kWorkingSurfOwn;
    if (!AskFaceWorkingSurfNoFlag(face, surface, sense, &origin)) continue;
    surfaceFaces[surface].insert(face);
    // Faces that share a surface write the same entry, so the origin read from the last of them
    // stays.
    if (surfaceOrigin) (*surfaceOrigin)[surface] = origin;
    // Unlike the two maps, this set is not cleared at the start, so what the caller already had in
    // it remains.
    if (fixedFaces.contains(face)) fixedSurfaces.insert(surface);
  }

  std::vector<int> surfaces;
  for (const auto& [surface, carriers] : surfaceFaces) surfaces.push_back(surface);
  if (OrdersBySize(version)) {
    GroupSurfacesByBoxGrid(surfaces, &surfaceFaces, sizeWeights);
  }

  bool result = true;
  for (const int surface : surfaces) {
    MX_CLASS_t surfaceClass = MX_CLASS_none;
    // A failed question makes the result false but does not end the loop: the surfaces after it
    // are still sorted.
    if (ToMXApi::Common::AskEntityClass(surface, surfaceClass) != MX_ERROR_none) {
      result = false;
      continue;
    }
    switch (surfaceClass) {
      case MX_CLASS_plane: planes.push_back(surface); break;
      case MX_CLASS_cyl: cylinders.push_back(surface); break;
      case MX_CLASS_cone: cones.push_back(surface); break;
      case MX_CLASS_sphere: spheres.push_back(surface); break;
      case MX_CLASS_torus: tori.push_back(surface); break;
      // A surface of another class is no failure; it goes into no list but keeps its entry in
      // surfaceFaces.
      default: break;
    }
  }
  return result;
}

}  // namespace mendrix
