// Bringing tolerant edges back towards exact: lowering a precision to what the curves need, and
// giving a two-fin edge one nominal curve in place of its fin curves.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Lowers the precision of a tolerant edge to 1.1 times the largest gap between its curves (at least
// 5e-8, or 1e-7 before release 28). `version` is the caller's, 0 for the current. False after a
// kernel error and for an edge without curves.
bool SetEdgePrecisionByDeviation(MX_EDGE_t edge, int version, bool* changed = nullptr);

// Lowers the precision by deviation; a tolerant edge of two fins whose precision is above the gap
// limit, or whose fin curves end short of a vertex by more than it, gets a nominal curve fitted
// between its fin curves, which are deleted. A one-fin edge is reset by the kernel. False, with
// everything rolled back, after a failure or when a face of the edge then crosses itself.
// `changed` tells whether anything was kept.
bool ResetEdgePrecision(MX_EDGE_t edge, int version, double gapLimit, bool* changed = nullptr);
// As before release 35.1.5, when a failed rebuild kept the first lowering.
bool ResetEdgePrecisionLegacy(MX_EDGE_t edge, int version, double gapLimit);

// A curve between the two fin curves of a tolerant edge, in the edge's direction and reaching its
// vertices. The caller owns it; 0 after a failure.
bool BuildNominalEdgeCurve(MX_EDGE_t edge, MX_CURVE_t& curve, int version);

// A B-curve through the midpoints between samples of the two curves, closed with `closed`, within
// a little over half their gap (at least `step`), and running the way the first curve does. Its
// largest distance from those midpoints comes in `deviation`.
bool RefitCurveBetweenFinCurves(MX_CURVE_t first, const MX_INTERVAL_t& firstInterval,
                                MX_CURVE_t second, const MX_INTERVAL_t& secondInterval, bool closed,
                                double step, MX_CURVE_t& curve, double& deviation, int version);

// Lets the kernel reset an edge of precision above the threshold, and keeps that only when the
// edge's curve has moved by no more than the tolerance; otherwise the precision is optimised
// towards the tolerance instead.
bool TryLowerEdgePrecision(MX_EDGE_t edge, double threshold, double tolerance);

}  // namespace mendrix
