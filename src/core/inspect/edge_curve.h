// The curve along which an edge or a fin is measured.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// The nominal curve, else the oriented one; 0 when there is none.
MX_CURVE_t AskEdgeCurve(MX_EDGE_t edge);

// The fin's own curve, else its edge's oriented one, which may be 0. False when a query fails.
bool AskFinOrEdgeCurve(MX_FIN_t fin, MX_CURVE_t& curve);

// The edge's interval, else that between the parameters of its vertices on the curve.
int AskEdgeInterval(MX_EDGE_t edge, MX_CURVE_t curve, MX_INTERVAL_t& interval);

}  // namespace mendrix
