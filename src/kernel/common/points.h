// Kernel points.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Common {

int CreatePointRaw(const MX_VECTOR_t& position, MX_POINT_t& point);

}  // namespace mendrix::ToMXApi::Common
