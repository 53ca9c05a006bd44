// The curve along which an edge is measured.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// The nominal curve, else the oriented one; 0 when there is none.
MX_CURVE_t AskEdgeCurve(MX_EDGE_t edge);

// The edge's interval, else that between the parameters of its vertices on the curve.
int AskEdgeInterval(MX_EDGE_t edge, MX_CURVE_t curve, MX_INTERVAL_t& interval);

}  // namespace mendrix
