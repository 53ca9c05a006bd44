// Small questions about curves and surfaces.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// The kernel's faults in the geometry, up to kGeomCheckFaultLimit; -1 when the check fails.
// Comparing the counts before and after an edit tells whether it made things worse.
int CountGeomFaults(MX_GEOM_t geom);

// Writes the surface only on success.
bool AskOffsetUnderlyingSurf(MX_SURF_t offset, MX_SURF_t& underlying);

}  // namespace mendrix
