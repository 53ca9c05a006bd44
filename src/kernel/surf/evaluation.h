// Positions, derivatives and local measures of a surface.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Surf {

// The least and the greatest speed along u and along v within the box.
int AskDerivativeScales(MX_SURF_t surf, const MX_UVBOX_t& box, MX_INTERVAL_t& uScale,
                        MX_INTERVAL_t& vScale);

}  // namespace mendrix::ToMXApi::Surf
