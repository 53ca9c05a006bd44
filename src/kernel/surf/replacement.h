// New surfaces to take the place of one that is unusable. The given surface is never changed. A
// failure gives kGoalNotReached or MX_ERROR_unsuitable_entity, a null result and no new geometry.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Surf {

// An analytic surface if `trySimplifier` and there is one, else a B-surface over the box; without
// faults either way. `simplified` is set only for the former, and only then does `sameSense` mean
// anything. `isBSurf` says that the given surface is a B-surface.
int SimplifyOrRebuildSurf(MX_SURF_t surf, bool trySimplifier, double tolerance, int version,
                          const MX_UVBOX_t& box, MX_SURF_t& result, bool& simplified,
                          bool* sameSense, bool isBSurf);

// The same, and failing that a loft, in which case `lofted` is set. `sameSense` tells whether the
// normals of the result agree with the old ones. The last three arguments go to the SurfaceLofter.
int MakeLoftedSurfChecked(MX_SURF_t surf, const MX_UVBOX_t& box, MX_SURF_t& result, bool* sameSense,
                          bool& lofted, bool trySimplifier, double tolerance, int version,
                          bool isBSurf, bool twoSectionRetry, bool useProbe, const MX_UV_t& probe);

// A loft alone. Here a deviation check that fails but accepts the loft still lets it through.
int MakeLoftedSurf(MX_SURF_t surf, MX_SURF_t& result, double tolerance, int version);

}  // namespace mendrix::ToMXApi::Surf
