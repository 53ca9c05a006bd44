/*
 * Moves faces onto a new surface one record at a time, keeping the owner counts of the old and new
 * surfaces in step.
 */
#include "core/asolver/grouping/face_repointing.h"

#include <vormel/errors.h>

#include "core/asolver/surface_attribs.h"
#include "kernel/geom/ownership.h"

namespace mendrix {

void RepointFacesToSurface(const std::set<int>& faces, MX_SURF_t surface, const FaceRepointing& how,
                           std::set<int>& changedFaces) {
  int count = 0;
  // Added before any release: a face already recorded on this very surface could otherwise bring
  // its count to 0 and start its deletion.
  SurfGroupAttrib(surface, SurfGroupAttrib::kOwnersKind)
      .AddOwners(count, static_cast<int>(faces.size()));
  for (const int face : faces) {
    MX_SURF_t previous = MX_ENTITY_null;
    bool sense = true, recorded = false;
    int origin = kWorkingSurfOwn;
    if (!AskFaceWorkingSurf(face, previous, sense, recorded, &origin)) continue;
    if (how.invertSense) sense = !sense;
    FaceSimpSurfAttrib(face).Set(surface, sense, how.newOrigin(origin));
    changedFaces.insert(face);
    // An unrecorded face held no owner count on its previous surface.
    if (!recorded) continue;
    SurfGroupAttrib(previous, SurfGroupAttrib::kOwnersKind).ReleaseOwners(count, 1);
    if (count == 0) ToMXApi::Geom::DeleteIfUnused(previous);
  }
}

}  // namespace mendrix
