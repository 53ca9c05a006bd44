// A fin's curve and the stretch of it that the fin covers.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Fin {

// The fin's own curve, else its edge's; 96 for a polyline when a vertex has no point.
int AskGeometry(MX_FIN_t fin, bool wantInterval, MX_CURVE_t& curve, MX_INTERVAL_t& interval,
                bool& sense);
// For a polyline with a vertex that has no point, the whole curve.
int FindInterval(MX_FIN_t fin, MX_INTERVAL_t& interval);

}  // namespace mendrix::ToMXApi::Fin
