// What class of surface a tag is.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Surf {

// Whether it is a plane, cylinder, cone, sphere or torus.
int IsElementary(MX_SURF_t surf, bool& elementary);

}  // namespace mendrix::ToMXApi::Surf
