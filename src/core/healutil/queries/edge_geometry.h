// The curves and the span of an edge.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Appends the edge's own curve, or else those of its fins, and then if asked its nominal curve.
int CollectEdgeCurves(MX_EDGE_t edge, bool withNominal, std::vector<MX_CURVE_t>& curves,
                      std::vector<MX_INTERVAL_t>& intervals);

// Returns 0; 1, with distance 0, when a vertex has no point; or -1, with the distance untouched,
// when the edge lacks two distinct vertices.
int EdgeEndVertexDistance(MX_EDGE_t edge, double& distance);

// The interval that the edge occupies on any curve, from the positions of its vertices. On a
// periodic curve it is the arc that holds the middle of the edge, and may run past the seam.
int AskEdgeVertexParams(MX_EDGE_t edge, MX_CURVE_t curve, MX_INTERVAL_t& interval);

}  // namespace mendrix
