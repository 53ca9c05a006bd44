// Points along a curve.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// `count` points at even steps; with `perSegment`, that many inside each segment of the kernel's
// own polyline, and at least `minCount` in all.
bool SampleCurvePoints(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                       std::vector<MX_VECTOR_t>& points, int count, bool perSegment,
                       int minCount = 0);

}  // namespace mendrix
