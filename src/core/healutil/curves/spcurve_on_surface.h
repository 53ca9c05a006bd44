// A curve of parameter space for a curve that lies on a surface.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Makes one smooth SP-curve of the curve on the surface within the tolerance. With
// `allowFallbacks`, where that fails, the kernel's projection into pieces, smooth and then not,
// whose pieces are joined into one. The new SP-curve is the caller's and attached to nothing; every
// failed attempt is rolled back, and the result is 0 after a failure.
bool MakeSPCurveOnSurface(MX_CURVE_t curve, MX_SURF_t surf, double tolerance, MX_CURVE_t& spcurve,
                          bool allowFallbacks);

}  // namespace mendrix
