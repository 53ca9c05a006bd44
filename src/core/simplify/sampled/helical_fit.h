// Fits of helical sweeps to B-surface faces, and the normal comparison they share with the mesh
// path of the surface simplifier.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Whether the new surface faces the way the old one does at their points nearest the position.
bool HelicalSurfSense(MX_SURF_t surf, const MX_VECTOR_t& position, MX_SURF_t newSurf, bool& sense);

}  // namespace mendrix
