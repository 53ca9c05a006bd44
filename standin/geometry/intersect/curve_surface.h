// Where a curve meets a surface.
#pragma once

#include <vector>

#include "geometry/curve.h"
#include "geometry/intersect/meeting.h"
#include "geometry/surface.h"

namespace standin {

struct SurfaceMeeting {
  MeetingKind kind = MeetingKind::kCrossing;
  double t = 0;  // the place of least distance; an end of the interval if that is about as near
  Uv uv;
  Vec3 point;     // on the curve
  Interval zone;  // the stretch of the curve that is within the tolerance
};

// One meeting for each stretch over which the curve comes within the tolerance of the surface,
// ascending. The limits may be those of a whole line. A meeting on the curve's seam comes once.
std::vector<SurfaceMeeting> IntersectCurveWithSurface(const Curve& curve, Interval limits,
                                                      const Surface& surface,
                                                      double tolerance = kLengthResolution);

}  // namespace standin
