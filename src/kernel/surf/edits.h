// Extending a surface, and variants of one. A new tag is 0 after a failure.
#pragma once

#include <vormel/surface.h>

namespace mendrix::ToMXApi::Surf {

// In place, by fractions of the ranges, except in a direction whose ends are joined. A failure
// leaves the model as it was.
int Extend(MX_SURF_t surf, MX_EXTENSION_SHAPE_t shape, double uLow, double uHigh, double vLow,
           double vHigh, MX_SURF_EXTENDED_t& status);

// A B-surface, or an offset, swept or spun surface, remade on a spline that covers just the box.
// Any other class gives 0 with MX_ERROR_none.
int MakeSplineBasedCopy(MX_SURF_t surf, const MX_UVBOX_t& box, MX_SURF_t& copy);

// A copy with the seam `shift` further on, of an analytic surface of revolution in u, or of a
// periodic B-surface. The latter gives 0 with MX_ERROR_none before release 38.0. Another direction
// gives MX_ERROR_parameter_out_of_range, another class MX_ERROR_unsuitable_entity.
int MoveSeam(MX_SURF_t surf, MX_CLASS_t surfClass, bool inU, double shift, MX_SURF_t& moved);

}  // namespace mendrix::ToMXApi::Surf
