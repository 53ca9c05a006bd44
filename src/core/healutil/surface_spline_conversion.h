// Converting a surface to spline geometry that passes the kernel's check.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// False when no acceptable conversion was made.
bool SplineConvertSurfaceGeometry(MX_SURF_t surf, const MX_UVBOX_t& box, bool optionA, bool optionB,
                                  double tolerance, MX_SURF_t& result);

}  // namespace mendrix
