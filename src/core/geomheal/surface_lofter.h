// Rebuilding a B-surface that is beyond repair, by approximation or by lofting its sections.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// A B-surface over the box, widened by a margin as far as the surface reaches.
int ApproxBSurfInBox(MX_SURF_t surf, const MX_UVBOX_t& box, double tolerance, MX_SURF_t& result);

// Lives for one replacement. The given surface is never changed; the result is the caller's.
class SurfaceLofter {
 public:
  // With `useProbe`, the direction of the sections is chosen at `probe`.
  SurfaceLofter(MX_SURF_t surf, double tolerance, int behaviourVersion, bool useProbe = false,
                const MX_UV_t& probe = {});

  // 0 when a surface has been made.
  int Loft(bool twoSectionRetry);
  MX_SURF_t GetResult() const;
  int CheckDeviation(MX_SURF_t old, MX_SURF_t lofted, bool& accepted);

  static bool LoftFromSamples(MX_SURF_t surf, double tolerance, int behaviourVersion,
                              MX_SURF_t& result);
};

}  // namespace mendrix
