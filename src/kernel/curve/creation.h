// Making curves from curves.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Curve {

int MakeReversed(MX_CURVE_t curve, MX_CURVE_t& reversed);

}  // namespace mendrix::ToMXApi::Curve
