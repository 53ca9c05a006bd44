// Where a surface folds over or passes through itself.
#pragma once

#include <vector>

#include "geometry/surface.h"

namespace standin {

struct SurfaceSelfIntersection {
  Vec3 point;                // on the surface
  std::vector<UvBox> boxes;  // one round a fold; one on each of two sheets that meet
};

// Crossings are looked for only if there is no fold. Analytic surfaces, blends and meshes are taken
// to have none. The weights of the surface must be sound.
std::vector<SurfaceSelfIntersection> FindSelfIntersections(const Surface& surface);

}  // namespace standin
