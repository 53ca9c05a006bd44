// Where two curves meet.
#pragma once

#include <functional>
#include <vector>

#include "geometry/curve.h"
#include "geometry/intersect/meeting.h"

namespace standin {

struct CurveMeeting {
  MeetingKind kind = MeetingKind::kCrossing;
  // The place of least distance; an end of the first interval if that is about as near.
  double first = 0, second = 0;
  Vec3 point;
  // Where the stretch that is within the tolerance starts and ends on the first curve, and the
  // parameters that go with those two on the second.
  Interval firstZone;
  double secondAtStart = 0, secondAtEnd = 0;
};

// One meeting for each stretch over which the curves come within the tolerance, ascending on the
// first curve. A meeting on the seam of a closed curve comes once.
std::vector<CurveMeeting> IntersectCurves(const Curve& first, Interval firstLimits,
                                          const Curve& second, Interval secondLimits,
                                          double tolerance = kLengthResolution);

// The same for curves that are already cut into pieces, which pays when one meets many.
std::vector<CurveMeeting> IntersectCurves(const Curve& first, const CurvePieces& firstPieces,
                                          const Curve& second, const CurvePieces& secondPieces,
                                          double tolerance = kLengthResolution);

// Tells by its zone on the first curve whether a meeting that is no overlap is of no concern.
using ZoneTest = std::function<bool(Interval firstZone)>;

// The same, without the meetings short of overlaps that `passOver` leaves out, which are not worked
// out further. They still count where a meeting on the seam of a closed curve is left once.
std::vector<CurveMeeting> IntersectCurves(const Curve& first, const CurvePieces& firstPieces,
                                          const Curve& second, const CurvePieces& secondPieces,
                                          const ZoneTest& passOver,
                                          double tolerance = kLengthResolution);

// Where a stretch of a curve crosses, touches or retraces itself, the smaller parameter first. The
// ends of a closed stretch are no self-intersection.
std::vector<CurveMeeting> FindSelfIntersections(const Curve& curve, Interval limits);

}  // namespace standin
