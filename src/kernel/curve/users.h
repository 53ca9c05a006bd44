// The topology that uses a curve. Vectors are emptied first.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Curve {

// Despite its name, only the fins of an SP-curve or a polyline.
int AskUsers(MX_CURVE_t curve, std::vector<int>& fins);
int AskEdgesVector(MX_CURVE_t curve, std::vector<int>& edges);

}  // namespace mendrix::ToMXApi::Curve
