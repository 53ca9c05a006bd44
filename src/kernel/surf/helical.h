// Helical surfaces whose v parameter counts turns.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Surf {

// Sweeps the profile through `turns`; each turn advances by the pitch and moves away from the axis
// by the growth. The v range is that of the turns as measured on the result, which `measuredTurns`
// receives, or their image under the map from `turns` (not empty then) to `vMap`. The surface is 0
// after a failure.
int MakeHelicalSurf(MX_CURVE_t profile, const MX_INTERVAL_t& interval,
                    const MX_VECTOR_t& axisLocation, const MX_VECTOR_t& axisDirection,
                    const MX_INTERVAL_t& turns, double pitch, double radialGrowth, bool rightHanded,
                    MX_SURF_t& surf, const MX_INTERVAL_t* uRange = nullptr,
                    const MX_INTERVAL_t* vMap = nullptr, MX_INTERVAL_t* measuredTurns = nullptr);

}  // namespace mendrix::ToMXApi::Surf
