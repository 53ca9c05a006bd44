// Whether the curves of the edges at a vertex come together, judged by boxes alone.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// True for a vertex with fewer than four edges (or than `minEdges`), and when the padded boxes of
// enough of its edge curves (all but a third, less those without a curve) share one region within
// the tolerance. Lines, which have no box, are clipped to the region of the others and cut into
// short pieces. Changes nothing.
bool CurveBoxTreePairs(MX_VERTEX_t vertex, int behaviour, double tolerance, int minEdges);

}  // namespace mendrix
