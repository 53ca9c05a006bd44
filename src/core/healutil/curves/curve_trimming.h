// Replacing the curve of an edge or fin by an exact copy of it over a part of its interval.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// The edge's B-curve is replaced by a B-curve copy of it over the interval, in the edge's
// direction. False, changing nothing, when the edge's curve is no B-curve or the copy cannot be
// attached; nothing made here is left unattached.
bool TrimEdgeBCurve(MX_EDGE_t edge, const MX_INTERVAL_t& interval, double tolerance);

// The same for a fin's SP-curve, on the same surface.
bool TrimFinSPCurve(MX_FIN_t fin, const MX_INTERVAL_t& interval, double tolerance);

}  // namespace mendrix
