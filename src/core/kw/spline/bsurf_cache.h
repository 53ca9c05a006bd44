// A B-surface's data, copied out of the kernel to be edited and made into a new B-surface.
#pragma once

#include <vormel/types.h>

#include "core/kw/spline/control_point.h"
#include "core/kw/spline/knot_vector.h"

namespace mendrix {

struct BSurfCache {
  BSurfCache() = default;
  // The surface's data; empty, with degrees 0 and flags false, when it cannot be asked.
  explicit BSurfCache(MX_BSURF_t bsurf);

  // A new B-surface, the caller's; 0 when the kernel refuses it or the net is not rectangular.
  // Weights go to the kernel only when the cache is rational.
  MX_BSURF_t CreateBSurf() const;

  ControlNet net;
  KnotVector uKnots;
  KnotVector vKnots;
  bool uClosed = false;
  bool uPeriodic = false;
  bool vClosed = false;
  bool vPeriodic = false;
  bool rational = false;
};

}  // namespace mendrix
