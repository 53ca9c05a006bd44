// Converting a surface to spline geometry that passes the kernel's check.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Tries a fifth of the tolerance first. False, with a null result, when the kernel cannot convert
// the surface or the conversion of an offset, swept or spun surface intersects itself.
bool SplineConvertSurfaceGeometry(MX_SURF_t surf, const MX_UVBOX_t& box, bool cubic,
                                  bool polynomial, double tolerance, MX_SURF_t& result);

}  // namespace mendrix
