// The length of a curve that the kernel cannot measure.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// The length through `count` evenly spaced parameters, skipping those that fail. False when at most
// half succeed, for fewer than two and for a reversed interval.
bool CurvePolylineLength(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double& length,
                         int count);

// The same over the stretch of curve that the edge or fin covers; where that stretch is empty and
// the edge lacks two vertices, over the whole curve.
bool EdgePolylineLength(MX_EDGE_t edge, double& length, int count);
bool FinPolylineLength(MX_FIN_t fin, double& length, int count);

}  // namespace mendrix
