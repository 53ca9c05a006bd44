// The path that the projection of a curve takes through a surface's parameter space.
#pragma once

#include <optional>
#include <vector>

#include "geometry/closest_point.h"

namespace standin {

struct TrackPoint {
  double t = 0;
  SurfacePoint foot;
};

// Ascending points without a jump between them, so close that the projection of any parameter
// between two can be found from theirs. Periodic parameters run on across the seam.
using TrackRun = std::vector<TrackPoint>;

// The runs cover the interval, end to end. Within `snap` of a pole a run ends on it, in the
// direction from which it comes; and it stays on its side of a seam while that is as good to
// `snap`. There is no run if the projection is a point or cannot be evaluated.
std::vector<TrackRun> TrackProjection(const Curve& curve, Interval interval, const Surface& surface,
                                      std::optional<Uv> hint, double snap);

// The curve moved aside where, between the ends of the interval, it passes within `reach` of a pole
// of the surface: there it bends away smoothly to pass a little beyond that reach, so that its
// projection turns about the pole, in one run, and does not jump across it. The curve is moved by
// `moved` at most; it is null where the curve passes no pole so near. It keeps a reference to
// `curve`.
struct PoleDetours {
  CurvePtr curve;
  double moved = 0;
};
PoleDetours DetourPastPoles(const Curve& curve, Interval interval, const Surface& surface,
                            double reach);

// The projection at a parameter of the run.
SurfacePoint ProjectOnRun(const Curve& curve, const Surface& surface, const TrackRun& run,
                          double t);

}  // namespace standin
