// The extent of a surface in its parameters and in space.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Surf {

int AskUVBox(MX_SURF_t surf, MX_UVBOX_t& box);
// Zero after a failure.
int AskUVRanges(MX_SURF_t surf, MX_INTERVAL_t& uRange, MX_INTERVAL_t& vRange);

// An oriented box around this part of the surface: three right-handed axes and the three full
// extents along them, the largest first. Each output is optional, and zero after a failure.
int FindNonAlignedBox(MX_SURF_t surf, const MX_UVBOX_t& box, MX_VECTOR_t* centre, MX_VECTOR_t* axes,
                      double* extents);

}  // namespace mendrix::ToMXApi::Surf
