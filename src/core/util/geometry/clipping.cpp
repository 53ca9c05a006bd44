/*
 * Cuts lines and segments against spheres, cylinders, boxes and parameter rectangles. Lines are
 * handled as lengths along a unit direction, so a result is an interval that is narrowed or
 * widened and then turned back into points. SegmentDistanceWithin combines the sphere and cylinder
 * intersections to find the stretch of one segment that runs close to another. Segments are passed
 * as boxes whose min corner is the start and max corner the end, so a min value may exceed its
 * max.
 */
#include "core/util/geometry/clipping.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/util/geometry/lines_and_planes.h"
#include "core/util/geometry/segments.h"
#include "core/util/sort/sort.h"
#include "kernel/values/box.h"

namespace mendrix {
namespace {

// An unbounded line runs this far each way from its origin.
constexpr double kLineReach = 10000.0;

void Extend(MX_INTERVAL_t& interval, double value) {
  interval = {std::min(interval.low, value), std::max(interval.high, value)};
}

// Where a line is within radius of a segment, in lengths from its origin; reversed when nowhere.
MX_INTERVAL_t LineInsideCapsule(const MX_VECTOR_t& origin, const MX_VECTOR_t& direction,
                                const MX_BOX_t& spine, double radius) {
  // Starts reversed, so the first value extends it to just that value, and an interval never
  // extended stays reversed for the caller to recognise.
  MX_INTERVAL_t inside{kModelSize, -kModelSize};
  MX_VECTOR_t entry{};
  MX_VECTOR_t exit{};
  // The shape is two spheres joined by a cylinder. For a spine from x = 0 to 4 and radius 1, a
  // line along the spine gets -1 to 1 and 3 to 5 from the spheres, which together extend to -1 to
  // 5.
  for (const MX_VECTOR_t& cap : {MinCorner(spine), MaxCorner(spine)}) {
    if (!LineSphereIntersection(origin, direction, cap, radius, entry, exit)) continue;
    for (const MX_VECTOR_t& point : {entry, exit}) Extend(inside, Dot(point - origin, direction));
  }

  const MX_VECTOR_t base = MinCorner(spine);
  const MX_VECTOR_t axis = UnitVector(MaxCorner(spine) - base);
  // A line parallel to the axis also ends here. The spheres have already given its ends, and since
  // the shape is convex, everything between them is inside.
  if (!LineCylinderIntersection(origin, direction, base, axis, radius, entry, exit)) return inside;
  for (const MX_VECTOR_t& point : {entry, exit}) {
    const double height = Dot(point - base, axis);
    // The cylinder has no ends of its own, so hits beyond the spine are dropped; there the spheres
    // bound the shape.
    if (-height < kNullLength && height - SegmentLength(spine) < kNullLength) {
      Extend(inside, Dot(point - origin, direction));
    }
  }
  return inside;
}

void SnapToBounds(double& value, double low, double high, bool& changed) {
  for (const double bound : {low, high}) {
    const double gap = std::abs(value - bound);
    // A value already on the bound is left alone, so that it is not reported as a change.
    if (gap > kNullLength && gap < kParamResolution) {
      value = bound;
      changed = true;
    }
  }
}

// Takes the largest overshoot over the four sides, which is negative well inside. For a box from 0
// to 1 both ways, (1.2, 0.5) overshoots by 0.2.
bool IsInside(const MX_VECTOR_t& uv, const MX_UVBOX_t& box) {
  return std::max({box.umin - uv.x, uv.x - box.umax, box.vmin - uv.y, uv.y - box.vmax}) <
         kParamResolution;
}

// The fractions, ascending, at which the segment's interior meets the sides at vmin and vmax.
int CrossingsOfVBounds(const MX_BOX_t& segment, const MX_UVBOX_t& box,
                       std::array<double, 2>& fractions) {
  // A segment of nearly constant v runs along these sides and has no definite crossing.
  if (!(std::abs(segment.ymin - segment.ymax) > kParamResolution)) return 0;
  std::size_t count = 0;
  for (const MX_BOX_t& side : {MX_BOX_t{box.umin, box.vmin, 0.0, box.umax, box.vmin, 0.0},
                               MX_BOX_t{box.umax, box.vmax, 0.0, box.umin, box.vmax, 0.0}}) {
    double fraction = 0.0;
    const bool meets = SegmentSegmentDistance(segment, side, &fraction) < kLinearResolution;
    // Crossings at the very ends are left out, since cutting there would shorten nothing.
    if (meets && fraction > 0.0 && fraction < 1.0) fractions[count++] = fraction;
  }
  // The sides are tried with vmin first, but a segment running towards lower v meets vmax first.
  SortSmallArray(static_cast<int>(count), fractions.data());
  return static_cast<int>(count);
}

}  // namespace

bool LineSphereIntersection(const MX_VECTOR_t& origin, const MX_VECTOR_t& direction,
                            const MX_VECTOR_t& centre, double radius, MX_VECTOR_t& entry,
                            MX_VECTOR_t& exit) {
  const MX_VECTOR_t foot = ProjectPointOnLine(centre, origin, direction);
  const double halfChordSquared = radius * radius - DistanceSquared(foot, centre);
  if (halfChordSquared < -kLinearResolutionSquared) {
    entry = exit = {};
    return false;
  }
  const MX_VECTOR_t halfChord =
      direction * (halfChordSquared < kNullLengthSquared ? 0.0 : std::sqrt(halfChordSquared));
  entry = foot - halfChord;
  exit = foot + halfChord;
  return true;
}

bool LineCylinderIntersection(const MX_VECTOR_t& origin, const MX_VECTOR_t& direction,
                              const MX_VECTOR_t& axisOrigin, const MX_VECTOR_t& axis, double radius,
                              MX_VECTOR_t& entry, MX_VECTOR_t& exit) {
  MX_VECTOR_t nearest{};
  MX_VECTOR_t onAxis{};
  bool parallel = false;
  const double distance =
      LineLineClosestPoints(origin, direction, axisOrigin, axis, nearest, onAxis, parallel);
  const double depth = radius - distance;
  if (parallel || depth < -kLinearResolution) return false;

  // The root is half the chord seen along the axis; a slanting line is longer by one over the sine
  // of its angle to it. With radius 5, distance 3 and 30 degrees, that is 4 / 0.5 = 8. Parallel
  // lines, whose sine is zero, have returned already.
  const double halfChord = depth < kNullLength ? 0.0
                                               : std::sqrt(radius * radius - distance * distance) /
                                                     Length(Cross(direction, axis));
  entry = nearest - direction * halfChord;
  exit = nearest + direction * halfChord;
  return true;
}

bool SegmentSphereCrossing(const MX_VECTOR_t& start, const MX_VECTOR_t& end,
                           const MX_VECTOR_t& centre, double radius, MX_VECTOR_t& crossing) {
  const double radiusSquared = radius * radius;
  const bool startsInside = radiusSquared > DistanceSquared(start, centre);
  // Only a segment with one end inside has a single crossing. One that passes right through, with
  // both ends outside, returns false too.
  if (startsInside == (radiusSquared > DistanceSquared(end, centre))) {
    crossing = {};
    return false;
  }
  const MX_VECTOR_t& inner = startsInside ? start : end;
  const MX_VECTOR_t outwards = UnitVector((startsInside ? end : start) - inner);
  // Solves for the length from the inner end to the sphere. With radius 5, the inner end at x = 3
  // and the outer at x = 9, along is 3 and root is 5, so the crossing is 2 farther on, at x = 5.
  const double along = Dot(inner - centre, outwards);
  // Positive, since the inner end is inside.
  const double discriminant = along * along - (DistanceSquared(inner, centre) - radiusSquared);
  const double root = discriminant < kNullLengthSquared ? 0.0 : std::sqrt(discriminant);
  crossing = inner + outwards * (root - along);
  return true;
}

bool SegmentDistanceWithin(const MX_BOX_t& a, double tolerance, const MX_BOX_t& b,
                           MX_INTERVAL_t& fractions) {
  fractions = {};
  if (SegmentSegmentDistance(a, b) > tolerance) return false;
  const double length = SegmentLength(b);
  // Treats b as an unbounded line, so the interval may run past either end of the segment.
  const MX_INTERVAL_t inside =
      LineInsideCapsule(MinCorner(b), UnitVector(MaxCorner(b) - MinCorner(b)), a, tolerance);
  if (inside.low > length + kNullLength || inside.high < -kNullLength) return false;
  // Turns lengths into fractions of b and trims them to the segment. For a length of 4, an
  // interval of -1 to 3 becomes 0 to 0.75.
  fractions = {std::max(0.0, inside.low / length), std::min(1.0, inside.high / length)};
  return true;
}

bool ClipLineToBox(const MX_VECTOR_t& origin, const MX_VECTOR_t& direction, const MX_BOX_t& box,
                   MX_VECTOR_t& start, MX_VECTOR_t& end) {
  double low = -kLineReach;
  double high = kLineReach;
  for (int axis = 0; axis < 3; ++axis) {
    const double speed = Coordinate(direction, axis);
    if (!(std::abs(speed) > kAngularResolution)) continue;
    const double atMin = Coordinate(MinCorner(box) - origin, axis) / speed;
    const double atMax = Coordinate(MaxCorner(box) - origin, axis) / speed;
    // A line running backwards enters at the max side. From x = 10 with speed -1, a box from 2 to
    // 6 is entered at 4 and left at 8.
    low = std::max(low, speed < 0.0 ? atMax : atMin);
    high = std::min(high, speed < 0.0 ? atMin : atMax);
  }
  const bool meets = high + kLinearResolution > low;
  // A line that grazes an edge can leave slightly before it enters. Both ends then take the
  // middle, so that start and end coincide.
  if (meets && high <= low) low = high = (low + high) / 2;
  start = origin + direction * low;
  end = origin + direction * high;
  return meets;
}

void ProjectBoxOnLine(const MX_VECTOR_t& origin, const MX_VECTOR_t& direction, const MX_BOX_t& box,
                      MX_VECTOR_t& start, MX_VECTOR_t& end) {
  // The distance along the line is linear in each coordinate, so its extremes over the box are
  // found at corners.
  MX_INTERVAL_t shadow{kLineReach, -kLineReach};
  for (const double x : {box.xmin, box.xmax}) {
    for (const double y : {box.ymin, box.ymax}) {
      for (const double z : {box.zmin, box.zmax}) {
        Extend(shadow, Dot(MX_VECTOR_t{x, y, z} - origin, direction));
      }
    }
  }
  start = origin + direction * shadow.low;
  end = origin + direction * shadow.high;
}

bool ClipUVSegmentToBox(MX_BOX_t& segment, const MX_UVBOX_t& box, bool& changed) {
  changed = false;
  MX_VECTOR_t start{segment.xmin, segment.ymin, 0.0};
  MX_VECTOR_t end{segment.xmax, segment.ymax, 0.0};
  // Snapping comes before the search for crossings, so that an end a hair off a bound is not cut
  // there as well.
  for (MX_VECTOR_t* point : {&start, &end}) {
    SnapToBounds(point->x, box.umin, box.umax, changed);
    SnapToBounds(point->y, box.vmin, box.vmax, changed);
  }

  std::array<double, 2> cuts{};
  const int cutCount = CrossingsOfVBounds(BoxFromCorners(start, end), box, cuts);
  const bool startsInside = IsInside(start, box);
  if (cutCount == 0 && !startsInside) return false;

  // Captures copies of the ends. With two cuts, start is overwritten before end is computed, and
  // both must come from the original segment.
  const auto at = [start, end](double fraction) {
    return start * (1.0 - fraction) + end * fraction;
  };
  // Keeps the inside part, by moving whichever end is outside.
  if (cutCount == 1) (startsInside ? end : start) = at(cuts[0]);
  // For v from 0 to 1, a segment from v = -1 to v = 3 is cut at 0.25 and 0.5, which leaves exactly
  // the stretch between the bounds.
  if (cutCount == 2) {
    start = at(cuts[0]);
    end = at(cuts[1]);
  }
  changed = changed || cutCount > 0;
  if (changed) segment = BoxFromCorners(start, end);
  return true;
}

}  // namespace mendrix
