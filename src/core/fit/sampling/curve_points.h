// Points along a curve.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// The steps + 1 points at even parameter steps. A deviation bounds how far the curve strays from
// the chord of one step. A failed evaluation leaves the points before it, and `params` untouched.
bool SampleCurveEvenly(MX_CURVE_t curve, const MX_INTERVAL_t& interval, int steps,
                       std::vector<MX_VECTOR_t>& points, double* largestDeviation = nullptr,
                       std::vector<double>* deviations = nullptr,
                       std::vector<double>* params = nullptr);

// `count` points at even steps, or the kernel's own polyline for a count below 2. With
// `perSegment`, that polyline with `count` more inside each segment, and at least `minCount` in
// all. Points that cannot be evaluated are skipped; false, with no points, when under a third
// remain.
bool SampleCurvePoints(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                       std::vector<MX_VECTOR_t>& points, int count, bool perSegment,
                       int minCount = 0);

}  // namespace mendrix
