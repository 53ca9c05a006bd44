// Recognising simpler surfaces in spline and procedural geometry.
#pragma once

#include <vormel/types.h>

namespace mendrix {

class VHL_GeomSimplifier {
 public:
  explicit VHL_GeomSimplifier(int behaviourVersion);

  // Whether a simpler surface was made for the box. `sameSense` is read, and always written.
  bool SimplifySurf(MX_SURF_t surf, const MX_UVBOX_t& box, MX_SURF_t& simpler, bool& sameSense,
                    bool analyticFromProfile = false, bool noProceduralResult = false,
                    bool forced = false, const MX_UV_t* interior = nullptr);
};

}  // namespace mendrix
