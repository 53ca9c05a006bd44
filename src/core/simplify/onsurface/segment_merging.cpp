/*
 * Joins neighbouring segments of a chain into longer lines and arcs, then shifts the centres of
 * arcs on a plane so that they touch both neighbours. MergeCurveSegments takes the fitted segments
 * longest first and lets each one grow in both directions through GrowSegment, which tries
 * MergeLines or MergeArcs on one neighbour at a time. A merge refits the points of both segments
 * together; the seed takes the result, and the other segment is emptied and entered in the
 * absorbed map. PlaneSegmentsSpecialCase reads that map to find the surviving segments, so it
 * belongs after the merging.
 */
#include "core/simplify/onsurface/segment_merging.h"

#include <algorithm>
#include <cmath>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/util/geometry/circles.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/sort/sort.h"
#include "core/util/vector/angles.h"
#include "kernel/common/analytic_values.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr double kLeastLineAgreement = 0.5;  // the cosine of 60 degrees

// Chains with an earlier version skip the direction tests in both merges and take a fit as it
// comes.
bool ChecksMergedSense(int version) { return IsVersionAtLeast(version, Release(27, 1, 0)); }

// Reads both lengths without looking at the flags: a length left at its default 0 never beats a
// real one. A line of 4 and an arc of 4.2 give 4.2.
double KeyOf(const CurveSegment& segment) {
  return std::max(segment.line.length, segment.arc.length);
}

// The points of both, in the order of the chain.
std::vector<MX_VECTOR_t> Joined(const CurveSegment& seed, const CurveSegment& candidate,
                                bool candidateBefore) {
  const CurveSegment& first = candidateBefore ? candidate : seed;
  const CurveSegment& second = candidateBefore ? seed : candidate;
  // Copied rather than moved, because the fit may still be rejected and both segments must then be
  // as they were.
  std::vector<MX_VECTOR_t> joined = first.points;
  joined.insert(joined.end(), second.points.begin(), second.points.end());
  return joined;
}

// Whether a new fit runs against the old one, judged at the old one's first point.
bool ArcRunsAgainst(const CurveSuSimplificator& simplificator, const CurveSegment& old,
                    const SegmentArc& fitted) {
  // Without points there is no place to judge at, so the sense counts as unchanged.
  if (old.points.empty()) return false;
  const MX_VECTOR_t p = simplificator.ToModelSpace(old.points.front());
  const auto tangent = [&p](const SegmentArc& arc) {
    const MX_VECTOR_t radial =
        UnitVector(ProjectPointOnPlane(p, arc.centre, arc.axis) - arc.centre);
    // The direction of anticlockwise travel at p. With the centre at the origin and p at (1,0,0),
    // an axis of +z gives (0,1,0) and -z gives (0,-1,0); their product of -1 shows opposite runs.
    return Cross(arc.axis, radial);
  };
  return Dot(tangent(old.arc), tangent(fitted)) < 0.0;
}

// The seed and the candidate are both marked used by then, so neither can be absorbed later. Each
// map entry therefore leads straight to a surviving segment, with no links to follow.
void Absorb(CurveSegmentState& state, int seed, int candidate, std::vector<MX_VECTOR_t> joined) {
  state.segments[seed].points = std::move(joined);
  state.segments[candidate].points.clear();
  state.absorbed[candidate] = seed;
}

// The nearer of the meeting points to the position, the second on a tie.
bool NearerMeeting(const MeetingPoints& meeting, const MX_VECTOR_t& position, MX_VECTOR_t& point) {
  if (meeting.count == 0) return false;
  point = meeting.points[0];
  if (meeting.count > 1 &&
      DistanceSquared(meeting.points[1], position) <= DistanceSquared(point, position)) {
    point = meeting.points[1];
  }
  return true;
}

// The line moved by the radius towards the centre.
bool OffsetTowards(const SegmentLine& line, const MX_VECTOR_t& centre, double radius,
                   double nearest, MX_VECTOR_t& origin) {
  const MX_VECTOR_t foot = ProjectPointOnLine(centre, line.point, line.direction);
  // `nearest` is a squared distance. A centre practically on the line has no side to move towards,
  // and the unit vector below would have no direction.
  if (DistanceSquared(centre, foot) < nearest) return false;
  origin = foot + UnitVector(centre - foot) * radius;
  return true;
}

}  // namespace

// Expects empty lists, since it appends. `used` gets an entry for every segment and is indexed by
// segment, while `order` and the keys skip the unfitted ones together and so keep equal lengths.
bool OrderSegmentsForMerge(const EdgeChainOnSurface&, CurveSegmentState& state,
                           std::vector<bool>& used, std::vector<int>& order) {
  std::vector<double> keys;
  for (int i = 0; i < static_cast<int>(state.segments.size()); ++i) {
    const CurveSegment& segment = state.segments[i];
    const bool unfitted = !segment.hasLine && !segment.hasArc;
    // Marked used from the start, an unfitted segment is neither a seed nor a candidate and stops
    // growth that reaches it from either side.
    used.push_back(unfitted);
    if (unfitted) continue;
    order.push_back(i);
    keys.push_back(KeyOf(segment));
  }
  return HeapSortByKey(keys, order, false);
}

// The order is settled once, before merging; lengths that change later do not alter it. Segments
// absorbed by an earlier seed are skipped through `used`. False leaves the merges made so far in
// place.
bool MergeCurveSegments(const EdgeChainOnSurface& chain, CurveSegmentState& state) {
  std::vector<bool> used;
  std::vector<int> order;
  if (!OrderSegmentsForMerge(chain, state, used, order)) return false;
  for (const int seed : order) {
    if (!used[seed] && !GrowSegment(chain, seed, used, state)) return false;
  }
  return true;
}

// Takes in neighbours until both sides are closed. `previous` and `next` are the segments just
// outside the grown run, and a side closes at a used segment, a refused merge or the end of an
// open chain.
bool GrowSegment(const EdgeChainOnSurface& chain, int seed, std::vector<bool>& used,
                 CurveSegmentState& state) {
  const int last = static_cast<int>(state.segments.size()) - 1;
  int previous = seed == 0 ? last : seed - 1;
  int next = seed == last ? 0 : seed + 1;
  bool previousOpen = chain.endsMeet || seed != 0;
  bool nextOpen = chain.endsMeet || seed != last;
  // Set before the loop so that, where the ends meet, a run that has gone all the way round stops
  // at its own seed. A lone segment is its own neighbour and stops at once.
  used[seed] = true;
  while (true) {
    previousOpen = previousOpen && !used[previous];
    nextOpen = nextOpen && !used[next];
    if (!previousOpen && !nextOpen) return true;
    // With both sides open the longer neighbour goes first, the previous one on a tie.
    const bool takeNext = !previousOpen || (nextOpen && KeyOf(state.segments[next]) >
                                                            KeyOf(state.segments[previous]));
    const int candidate = takeNext ? next : previous;
    const CurveSegment& s = state.segments[seed];
    const CurveSegment& c = state.segments[candidate];
    const bool lineBoth = s.hasLine && c.hasLine;
    const bool arcBoth = s.hasArc && c.hasArc;
    bool merged = false;
    // The seed's deviations alone decide which kind is tried first, the arc on a tie. The other
    // kind is a fallback, which works because a refused merge changes nothing.
    if (lineBoth && (!arcBoth || s.arc.deviation > s.line.deviation)) {
      if (!MergeLines(chain, seed, candidate, !takeNext, state, merged)) return false;
      if (!merged && arcBoth && !MergeArcs(chain, seed, candidate, !takeNext, state, merged)) {
        return false;
      }
    } else if (arcBoth) {
      if (!MergeArcs(chain, seed, candidate, !takeNext, state, merged)) return false;
      if (!merged && lineBoth && !MergeLines(chain, seed, candidate, !takeNext, state, merged)) {
        return false;
      }
    }
    // A refusal closes this side for good for this seed, even if the run later grows on the other
    // side.
    if (!merged) {
      (takeNext ? nextOpen : previousOpen) = false;
      continue;
    }
    used[candidate] = true;
    if (takeNext) {
      // The index wraps even on an open chain, but the side is then closed, so the wrapped index
      // is not used.
      const bool wraps = next == last;
      next = wraps ? 0 : next + 1;
      nextOpen = !wraps || chain.endsMeet;
    } else {
      const bool wraps = previous == 0;
      previous = wraps ? last : previous - 1;
      previousOpen = !wraps || chain.endsMeet;
    }
  }
}

// True with `merged` false is an ordinary refusal; false is reserved for a failed fit and ends the
// whole merging.
bool MergeLines(const EdgeChainOnSurface& chain, int seed, int candidate, bool candidateBefore,
                CurveSegmentState& state, bool& merged) {
  merged = false;
  CurveSegment& s = state.segments[seed];
  CurveSegment& c = state.segments[candidate];
  const bool newer = ChecksMergedSense(chain.version);
  if (newer && Dot(s.line.direction, c.line.direction) < kLeastLineAgreement) return true;
  std::vector<MX_VECTOR_t> joined = Joined(s, c, candidateBefore);
  SegmentLine line;
  bool ok = false;
  if (!state.simplificator->FitLine(joined, line, ok)) return false;
  if (!ok) return true;
  const bool seedReversed = newer && Dot(s.line.direction, line.direction) < 0.0;
  const bool candidateReversed = newer && Dot(c.line.direction, line.direction) < 0.0;
  // If the fit runs with one segment and against the other, no direction suits both. If it runs
  // against both, flipping it is enough.
  if (seedReversed != candidateReversed) return true;
  if (seedReversed) line.direction = -line.direction;
  s.line = line;
  for (CurveSegment* segment : {&s, &c}) {
    segment->lineKeepsCurve = false;
    segment->hasLine = true;
    // The joined points have been fitted as a line only, so the arc no longer describes them; from
    // here the run can grow only by lines.
    segment->hasArc = false;
  }
  Absorb(state, seed, candidate, std::move(joined));
  merged = true;
  return true;
}

bool MergeArcs(const EdgeChainOnSurface& chain, int seed, int candidate, bool candidateBefore,
               CurveSegmentState& state, bool& merged) {
  merged = false;
  CurveSegment& s = state.segments[seed];
  CurveSegment& c = state.segments[candidate];
  // The axes may point opposite ways. Turning the candidate's to the seed's side keeps the
  // weighted sum from cancelling out.
  const double sign = Dot(s.arc.axis, c.arc.axis) > 0.0 ? 1.0 : -1.0;
  const double total = s.arc.length + c.arc.length;
  // The longer arc weighs more in the start values: lengths 3 and 1 give 0.75 and 0.25, so radii
  // 10 and 14 start the fit at 11. Two zero lengths share equally.
  const double w1 = total > 0.0 ? s.arc.length / total : 0.5;
  const double w2 = 1.0 - w1;
  const MX_VECTOR_t centre = c.arc.centre * w2 + s.arc.centre * w1;
  const MX_VECTOR_t normal = UnitVector(s.arc.axis * w1 + c.arc.axis * (w2 * sign));
  const double radius = c.arc.radius * w2 + s.arc.radius * w1;
  std::vector<MX_VECTOR_t> joined = Joined(s, c, candidateBefore);
  SegmentArc arc;
  bool ok = false;
  if (!state.simplificator->FitArc(joined, centre, normal, radius, arc, ok)) return false;
  if (!ok) return true;
  if (ChecksMergedSense(chain.version)) {
    // Must come before Absorb, which replaces the seed's points and clears the candidate's.
    const bool seedReversed = ArcRunsAgainst(*state.simplificator, s, arc);
    const bool candidateReversed = ArcRunsAgainst(*state.simplificator, c, arc);
    if (seedReversed != candidateReversed) return true;
    if (seedReversed) arc.axis = -arc.axis;
  }
  s.arc = arc;
  for (CurveSegment* segment : {&s, &c}) {
    segment->hasArc = true;
    segment->arcKeepsCurve = false;
    segment->hasLine = false;
  }
  Absorb(state, seed, candidate, std::move(joined));
  merged = true;
  return true;
}

// A circle touching both lines has its centre at the radius from each, so it lies where the two
// offset lines meet. For the x and y axes, radius 2 and centre (2.0000005, 2), they meet at (2,
// 2), which is 5e-7 away and accepted at a tolerance of 1e-6.
bool ArcTangentToTwoLines(const MX_VECTOR_t& centre, double radius, const SegmentLine& first,
                          const SegmentLine& second, double tolerance, MX_VECTOR_t& newCentre) {
  if (IsAngleBetweenVectors(first.direction, second.direction, 0.0, kAngularResolution)) {
    return false;
  }
  MX_VECTOR_t o1{}, o2{};
  if (!OffsetTowards(first, centre, radius, kLinearResolutionSquared, o1) ||
      !OffsetTowards(second, centre, radius, kLinearResolutionSquared, o2)) {
    return false;
  }
  MX_VECTOR_t meeting{};
  bool parallel = false;
  if (!LineLineIntersection(o1, first.direction, o2, second.direction, meeting, parallel) ||
      parallel || Distance(meeting, centre) > tolerance) {
    return false;
  }
  newCentre = meeting;
  return true;
}

bool ArcTangentToLineAndArc(MX_SURF_t plane, const MX_VECTOR_t& centre, double radius,
                            const SegmentLine& line, const SegmentArc& arc, double tolerance,
                            MX_VECTOR_t& newCentre) {
  MX_VECTOR_t location{}, normal{};
  MX_VECTOR_t origin{};
  if (ToMXApi::Common::AskPlaneValues(plane, location, normal) != MX_ERROR_none ||
      !OffsetTowards(line, centre, radius, kLinearResolution * kLinearResolution, origin)) {
    return false;
  }
  // Circles touch from outside when their centres are the sum of the radii apart, and from inside
  // at the difference. Radii 2 and 5 give 7, then 3; the first that lands within tolerance wins.
  for (const double reach : {radius + arc.radius, std::abs(radius - arc.radius)}) {
    MeetingPoints meeting;
    MX_VECTOR_t point{};
    if (CoplanarLineCircleIntersection(origin, line.direction, {arc.centre, normal, reach},
                                       meeting) &&
        NearerMeeting(meeting, centre, point) && Distance(point, centre) < tolerance) {
      newCentre = point;
      return true;
    }
  }
  return false;
}

bool ArcTangentToTwoArcs(MX_SURF_t plane, const MX_VECTOR_t& centre, double radius,
                         const SegmentArc& first, const SegmentArc& second, double tolerance,
                         MX_VECTOR_t& newCentre) {
  MX_VECTOR_t location{}, normal{};
  if (ToMXApi::Common::AskPlaneValues(plane, location, normal) != MX_ERROR_none) return false;
  // Each neighbour may be touched from outside or inside, giving up to four pairs. The first pair
  // within tolerance is taken, not the closest of all.
  for (const double reach1 : {radius + first.radius, std::abs(radius - first.radius)}) {
    for (const double reach2 : {radius + second.radius, std::abs(radius - second.radius)}) {
      MeetingPoints meeting;
      MX_VECTOR_t point{};
      if (CoplanarCircleIntersection({first.centre, normal, reach1},
                                     {second.centre, normal, reach2}, meeting) &&
          NearerMeeting(meeting, centre, point) && Distance(point, centre) < tolerance) {
        newCentre = point;
        return true;
      }
    }
  }
  return false;
}

bool PlaneSegmentsSpecialCase(const EdgeChainOnSurface& chain, CurveSegmentState& state) {
  std::vector<int> live;
  for (int i = 0; i < static_cast<int>(state.segments.size()); ++i) {
    // Leaving out absorbed segments makes adjacent positions in `live` true neighbours along the
    // chain.
    if (!state.absorbed.contains(i)) live.push_back(i);
  }
  std::vector<double> lengths;
  std::vector<int> arcs;  // positions in `live`
  for (int k = 0; k < static_cast<int>(live.size()); ++k) {
    const CurveSegment& segment = state.segments[live[k]];
    if (segment.hasArc && !segment.arcKeepsCurve) {
      arcs.push_back(k);
      lengths.push_back(segment.arc.length);
    }
  }
  if (!arcs.empty()) SortWithCompanion(lengths, arcs);
  for (const int k : arcs) {
    // The first and last survivors are left alone, even where the ends of the chain meet.
    if (k == 0 || k + 1 >= static_cast<int>(live.size())) continue;
    CurveSegment& segment = state.segments[live[k]];
    const CurveSegment& before = state.segments[live[k - 1]];
    const CurveSegment& after = state.segments[live[k + 1]];
    const MX_VECTOR_t& centre = segment.arc.centre;
    const double radius = segment.arc.radius;
    const double tolerance = chain.tolerance;
    MX_VECTOR_t moved{};
    bool found = false;
    // A neighbour may still hold both fits. Two lines are preferred, then two arcs, then a mixed
    // pair.
    if (before.hasLine && after.hasLine) {
      found = ArcTangentToTwoLines(centre, radius, before.line, after.line, tolerance, moved);
    } else if (before.hasArc && after.hasArc) {
      found = ArcTangentToTwoArcs(chain.surface, centre, radius, before.arc, after.arc, tolerance,
                                  moved);
    } else if (before.hasLine && after.hasArc) {
      found = ArcTangentToLineAndArc(chain.surface, centre, radius, before.line, after.arc,
                                     tolerance, moved);
    } else if (before.hasArc && after.hasLine) {
      found = ArcTangentToLineAndArc(chain.surface, centre, radius, after.line, before.arc,
                                     tolerance, moved);
    }
    // Written to the shared state at once, so an arc handled later sees its neighbour's moved
    // centre. The radius and axis stay; an arc with no solution keeps its centre.
    if (found) segment.arc.centre = moved;
  }
  return true;
}

}  // namespace mendrix
