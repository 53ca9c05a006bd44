// Comparing the normals of two surfaces.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Compares the normal of `old` at `uv` with that of `surf` at the closest point. False, with
// `sameSense` undefined, when that is not possible.
bool CompareSurfSense(MX_SURF_t surf, MX_SURF_t old, const MX_UV_t& uv, bool& sameSense);

}  // namespace mendrix
