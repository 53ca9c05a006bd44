// The search along a curve for the stretches on which it comes within a tolerance of something.
// That something is known only by the gap to it, so one search serves curves, surfaces and boxes.
#pragma once

#include <functional>
#include <vector>

#include "geometry/curve.h"
#include "geometry/intersect/meeting.h"

namespace standin {

// A vector whose length is the distance at a parameter, and which is smooth where it vanishes.
using GapFunction = std::function<Vec3(double)>;

// Directions that differ by less than this count as touching where they meet.
inline constexpr double kTangentSine = 1e-5;

// An overlap is longer than this many tolerances.
inline constexpr double kShortestOverlap = 10;

struct Contact {
  Interval zone;
  double nearest = 0;  // where in the zone the distance is least, as far as is known
  double distance = kInfinity;

  void Absorb(const Contact& other);
};

// Appends the contacts on a nearly straight span of the given length, which must lie beyond those
// in the list. One that continues the last is joined to it.
void FindContacts(const GapFunction& gap, Interval span, double length, double tolerance,
                  std::vector<Contact>& contacts);

// Finds the contact's nearest place accurately, preferring an end of `limits`.
void Polish(const GapFunction& gap, Interval limits, Contact& contact);

// Whether the gap stays small nearly to the ends of the zone, as it does in an overlap. At a
// crossing or a point of tangency it grows steadily towards the tolerance.
bool StaysClosed(const GapFunction& gap, Interval zone, double tolerance);

// A point on the seam of a closed curve is found at both ends of its limits; this leaves one.
template <class Meeting>
void DropRepeatOnSeam(std::vector<Meeting>& meetings, Interval Meeting::*zone, const Curve& curve,
                      Interval limits, double tolerance) {
  if (meetings.size() < 2 || (meetings.front().*zone).low != limits.low ||
      (meetings.back().*zone).high != limits.high ||
      Distance(curve.Point(limits.low), curve.Point(limits.high)) > tolerance) {
    return;
  }
  if (meetings.back().kind != MeetingKind::kOverlap) {
    meetings.pop_back();
  } else if (meetings.front().kind != MeetingKind::kOverlap) {
    meetings.erase(meetings.begin());
  }
}

}  // namespace standin
