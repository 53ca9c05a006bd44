// The parameters of positions on or near a surface.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Surf {

int RangeParamWithHint(MX_SURF_t surf, const MX_VECTOR_t& position, const MX_UV_t* hint, double& u,
                       double& v);

}  // namespace mendrix::ToMXApi::Surf
