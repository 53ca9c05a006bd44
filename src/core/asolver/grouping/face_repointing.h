// Recording that faces are to carry another surface: their working-surface records are rewritten,
// the new surface gains their owner counts, and a surface that loses its last owner is deleted if
// nothing else uses it.
#pragma once

#include <functional>
#include <set>

#include <vormel/types.h>

namespace mendrix {

// How a face's working surface is rewritten. The origin is that of the face's working surface.
struct FaceRepointing {
  bool invertSense = false;
  std::function<int(int origin)> newOrigin;
};

// Adds the faces' count to `surface`'s owners first, whatever then happens to each face. A face
// whose working surface cannot be asked is skipped. Every rewritten face joins changedFaces.
void RepointFacesToSurface(const std::set<int>& faces, MX_SURF_t surface, const FaceRepointing& how,
                           std::set<int>& changedFaces);

}  // namespace mendrix
