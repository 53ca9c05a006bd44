// The length of a curve that the kernel cannot measure.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// The length through `count` evenly spaced parameters, skipping those that fail. False when at most
// half succeed, for fewer than two and for a reversed interval.
bool CurvePolylineLength(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double& length,
                         int count);

}  // namespace mendrix
