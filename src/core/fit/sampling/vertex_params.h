// The interval of a curve that runs from one position to another. On a periodic curve it may pass
// the seam, and equal positions give a whole period. A failure leaves the interval untouched.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// The positions are in the wrong order, or are equal but not at both ends of the curve.
inline constexpr int kNoIntervalBetween = 62;

int PointParamsOnCurve(MX_CURVE_t curve, const MX_VECTOR_t& first, const MX_VECTOR_t& second,
                       MX_INTERVAL_t& interval);

// Two null tags give the whole curve.
int VertexParamsOnCurve(MX_CURVE_t curve, MX_VERTEX_t first, MX_VERTEX_t second,
                        MX_INTERVAL_t& interval);

// Between a fin's vertices, for a curve that runs with the fin or against it.
int EdgeVertexParamsOnCurve(MX_FIN_t fin, MX_CURVE_t curve, bool withFin, MX_INTERVAL_t& interval);

}  // namespace mendrix
