// Whether two curves run alongside each other.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Compares tangents along the interval of `curve` with those at the closest points of `other`.
// They are aligned when nearly all agree or nearly all oppose. False if too few can be compared.
bool CurveSamplesDeviation(MX_CURVE_t curve, MX_CURVE_t other, const MX_INTERVAL_t& interval,
                           bool& aligned, bool& sameSense);

}  // namespace mendrix
