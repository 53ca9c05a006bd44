// Small questions about curves and surfaces.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// The kernel's faults in the geometry, up to kGeomCheckFaultLimit; -1 when the check fails.
// Comparing the counts before and after an edit tells whether it made things worse.
int CountGeomFaults(MX_GEOM_t geom);

// Whether the second curve runs the way the first does over the interval, going by the tangents at
// `count` samples, of which more than two thirds must agree. False, with `sameWay` untouched, when
// the samples do not decide.
bool CurvesRunSameWay(MX_CURVE_t first, const MX_INTERVAL_t& interval, MX_CURVE_t second,
                      bool& sameWay, int count);

// Writes the surface only on success.
bool AskOffsetUnderlyingSurf(MX_SURF_t offset, MX_SURF_t& underlying);

}  // namespace mendrix
