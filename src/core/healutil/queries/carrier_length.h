// The curve that carries an edge or a fin, with the stretch of it that is used and its length. The
// four share one form so that a caller can try them in turn; none writes the sense or the periodic
// flag of a tolerant edge's nominal curve.
#pragma once

#include <vormel/types.h>

namespace mendrix {

using CarrierQuery = bool (*)(MX_TOPOL_t edgeOrFin, MX_CURVE_t& curve, MX_INTERVAL_t& interval,
                              bool& sense, bool& periodic, double& length);

// The nominal curve of a tolerant edge, else the edge's own over its whole parameter range.
bool AskEdgeCurveLength(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval, bool& sense,
                        bool& periodic, double& length);

// Despite its name, the interval between the projections of the edge's vertices on its own curve,
// carried across the seam of a periodic curve; the nominal geometry of a tolerant edge. True with
// a null curve where there is none to ask. The length is not written, and the periodic flag only
// where the projections come in the wrong order.
bool EdgeVertexGapsToCurve(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval, bool& sense,
                           bool& periodic, double& length);

// The same, with the kernel's length of the interval; false without a curve.
bool EdgeVertexIntervalLength(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval,
                              bool& sense, bool& periodic, double& length);

// The fin's own curve and interval.
bool AskFinCurveLength(MX_FIN_t fin, MX_CURVE_t& curve, MX_INTERVAL_t& interval, bool& sense,
                       bool& periodic, double& length);

}  // namespace mendrix
