// New B-curves and SP-curves, fitted to samples. The caller owns the result; after a failure it is
// 0 and nothing new is left in the model.
#pragma once

#include <span>

#include <vormel/types.h>

#include "core/util/spline/bezier.h"

namespace mendrix {

// Within the tolerance of even samples and of the extra points. From release 31.1 it runs the same
// way as the curve. Before release 28.1 it covers a tenth more than the interval.
bool ApproximateCurveByBCurve(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double tolerance,
                              MX_CURVE_t& bcurve, int behaviour,
                              std::span<const MX_VECTOR_t> extraPoints = {});
// The same over the curve's own interval.
bool ApproximateCurveByBCurveOverInterval(MX_CURVE_t curve, double tolerance, MX_CURVE_t& bcurve,
                                          int behaviour,
                                          std::span<const MX_VECTOR_t> extraPoints = {});

// Through the feet, on the surface, of `count` samples of the Bezier.
bool FitSPCurveToSamples(MX_SURF_t surf, const CubicBezier& bezier, double tolerance, int behaviour,
                         MX_CURVE_t& spcurve, int count);

// The same through the lead-in, the points and the lead-out. It needs one of the two Beziers.
bool FitSPCurveToBridgedPoints(MX_SURF_t surf, std::span<const MX_VECTOR_t> points,
                               const CubicBezier* leadIn, const CubicBezier* leadOut,
                               double tolerance, int behaviour, MX_CURVE_t& spcurve, int count);

// Follows the curve, over the interval or its own, and goes on smoothly to each target that lies
// ahead of its end. False unless some target can be reached so.
bool SampleSPCurveForFit(MX_CURVE_t curve, MX_SURF_t surf, double tolerance, int behaviour,
                         const MX_INTERVAL_t* interval, const MX_VECTOR_t* startTarget,
                         const MX_VECTOR_t* endTarget, MX_CURVE_t& spcurve);

}  // namespace mendrix
