// The defining values of analytic curves and surfaces. A failure leaves the outputs untouched.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Common {

int AskLine(MX_CURVE_t line, MX_VECTOR_t& location, MX_VECTOR_t& direction);
int AskPlaneValues(MX_SURF_t plane, MX_VECTOR_t& location, MX_VECTOR_t& normal);
int AskConeValues(MX_SURF_t cone, MX_VECTOR_t& location, MX_VECTOR_t& axis, double& radius,
                  double& halfAngle);

}  // namespace mendrix::ToMXApi::Common
