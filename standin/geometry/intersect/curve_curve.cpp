#include "geometry/intersect/curve_curve.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "geometry/closest_point.h"
#include "geometry/intersect/contact_search.h"
#include "geometry/pieces.h"

namespace standin {
namespace {

// The chords of a loop turn by half a turn, less what its first and last piece turn themselves.
constexpr double kLeastLoopTurning = 2;
// In tolerances, how little curve may lie between two stretches of a curve that meets itself for
// them to count as one.
constexpr double kReachOfOneCurve = 4;
// The most pairs of pieces that the search of a curve for itself examines. A curve needs this many
// only where all of it lies within a few resolutions of itself, and then more pairs add nothing.
constexpr int kMostSelfPairs = 100000;

// A contact on the first curve, with what goes with it on the second.
struct Hit {
  Contact contact;
  double secondAtStart = 0, secondAtEnd = 0;
  Interval secondZone;
};

double DistanceBetweenChords(const CurvePiece& a, const CurvePiece& b) {
  double least = std::min(
      {DistanceToSegment(a.start, b.start, b.end), DistanceToSegment(a.end, b.start, b.end),
       DistanceToSegment(b.start, a.start, a.end), DistanceToSegment(b.end, a.start, a.end)});
  const Vec3 common = Cross(a.end - a.start, b.end - b.start);
  if (SquaredLength(common) > 0) {
    const double along =
        Dot(Cross(b.start - a.start, b.end - b.start), common) / SquaredLength(common);
    const Vec3 point = Lerp(a.start, a.end, std::clamp(along, 0.0, 1.0));
    least = std::min(least, DistanceToSegment(point, b.start, b.end));
  }
  return least;
}

// Whether the curve stays within `radius` of its start all over the interval.
bool StaysPut(const Curve& curve, Interval interval, double radius) {
  const Vec3 start = curve.Point(interval.low);
  return std::ranges::all_of(std::array{1.0, 0.5, 0.21, 0.83}, [&](double fraction) {
    return Distance(curve.Point(interval.At(fraction)), start) <= radius;
  });
}

// Whether two intervals of a curve overlap, or have no more curve between them than stays within
// `radius` of where it leaves the first.
bool Adjoin(const Curve& curve, Interval a, Interval b, double radius) {
  const Interval common = Common(a, b);
  return !common.IsEmpty() || StaysPut(curve, {common.high, common.low}, radius);
}

Interval LimitsOf(const CurvePieces& cut) {
  if (cut.pieces.empty()) return {};
  return {cut.pieces.front().interval.low, cut.pieces.back().interval.high};
}

// Gathers the hits between pairs of pieces, and makes meetings of them.
class MeetingFinder {
 public:
  MeetingFinder(const Curve& first, Interval firstLimits, const Curve& second,
                Interval secondLimits, double tolerance)
      : first_(first),
        second_(second),
        firstLimits_(firstLimits),
        secondLimits_(secondLimits),
        tolerance_(tolerance) {}

  void Examine(const CurvePiece& mine, const CurvePiece& theirs) {
    if (DistanceBetweenChords(mine, theirs) > mine.sag + theirs.sag + tolerance_) return;
    const auto foot = [&](Vec3 point) {
      const double fraction = ClosestFractionOnSegment(point, theirs.start, theirs.end);
      return ClosestPointFrom(second_, point, theirs.interval.At(fraction), theirs.interval);
    };
    const GapFunction gap = [&](double t) {
      const Vec3 point = first_.Point(t);
      return point - foot(point).point;
    };
    std::vector<Contact> contacts;
    const double length = Distance(mine.start, mine.end) + 4 * mine.sag;
    FindContacts(gap, mine.interval, length, tolerance_, contacts);
    for (const Contact& contact : contacts) {
      const double atStart = foot(first_.Point(contact.zone.low)).t;
      const double atEnd = foot(first_.Point(contact.zone.high)).t;
      hits_.push_back({contact, atStart, atEnd, Interval::Between(atStart, atEnd)});
    }
  }

  // Hits that adjoin on both curves become one meeting: where the second curve passes one place
  // of the first twice, it meets it twice. Of those that `passOver` leaves out, each comes with
  // only its zones, and `isLeftOut` is set for it.
  std::vector<CurveMeeting> Meetings(bool ofOneCurve, const ZoneTest* passOver = nullptr,
                                     std::vector<bool>* isLeftOut = nullptr) {
    std::ranges::stable_sort(hits_, {}, [](const Hit& hit) { return hit.contact.zone.low; });
    std::vector<Hit> joined;
    for (const Hit& hit : hits_) {
      // Hits of two curves join only over a stretch within the tolerance, so that a crossing a
      // few tolerances from a place where the curves also meet (the end of one, say) stays a
      // meeting of its own. Those of a curve with itself join over a few tolerances, which keeps
      // a pass round a sharp point or over the seam whole.
      const double reach = ofOneCurve ? kReachOfOneCurve * tolerance_ : tolerance_;
      const auto continued = std::find_if(joined.rbegin(), joined.rend(), [&](const Hit& earlier) {
        return Adjoin(first_, earlier.contact.zone, hit.contact.zone, reach) &&
               (ofOneCurve ? Adjoin(second_, earlier.secondZone, hit.secondZone, reach)
                           : AdjoinOnSecond(earlier.secondZone, hit.secondZone, reach));
      });
      if (continued == joined.rend()) {
        joined.push_back(hit);
        continue;
      }
      if (hit.contact.zone.high > continued->contact.zone.high) {
        continued->secondAtEnd = hit.secondAtEnd;
      }
      continued->contact.Absorb(hit.contact);
      continued->secondZone.Add(hit.secondZone);
    }
    std::vector<CurveMeeting> meetings;
    for (const Hit& hit : joined) {
      const bool overlap = IsOverlap(hit, SecondGap(hit));
      const bool leftOut = !overlap && passOver && (*passOver)(hit.contact.zone);
      if (isLeftOut) isLeftOut->push_back(leftOut);
      meetings.push_back(leftOut ? ZonesOf(hit) : Describe(hit, overlap));
    }
    return meetings;
  }

 private:
  // Whether two zones of the second curve adjoin, also across the place where its ends meet.
  bool AdjoinOnSecond(Interval a, Interval b, double reach) const {
    const Interval low{secondLimits_.low, secondLimits_.low};
    const Interval high{secondLimits_.high, secondLimits_.high};
    return Adjoin(second_, a, b, reach) ||
           (Adjoin(second_, a, low, reach) && Adjoin(second_, b, high, reach)) ||
           (Adjoin(second_, a, high, reach) && Adjoin(second_, b, low, reach));
  }

  bool IsEndOfSecond(double t) const { return t == secondLimits_.low || t == secondLimits_.high; }

  bool IsOverlap(const Hit& hit, const GapFunction& gap) const {
    const Interval zone = hit.contact.zone;
    if (StaysPut(first_, zone, kShortestOverlap * tolerance_)) return false;
    const bool runsFromEnd = zone.low == firstLimits_.low || IsEndOfSecond(hit.secondAtStart);
    const bool runsToEnd = zone.high == firstLimits_.high || IsEndOfSecond(hit.secondAtEnd);
    return (runsFromEnd && runsToEnd) || StaysClosed(gap, zone, tolerance_);
  }

  // The zone runs on past an end of the second curve by the tolerance; an overlap does not.
  double OverlapEnd(double onFirst, double onSecond, Interval zone) const {
    if (!IsEndOfSecond(onSecond)) return onFirst;
    return ClosestPointFrom(first_, second_.Point(onSecond), onFirst, zone).t;
  }

  // The way from the first curve to the second, near the hit.
  GapFunction SecondGap(const Hit& hit) const {
    return [this, zone = hit.secondZone](double t) {
      const Vec3 point = first_.Point(t);
      return point - ClosestPoint(second_, point, zone).point;
    };
  }

  // A meeting that is no overlap, with only its zones.
  static CurveMeeting ZonesOf(const Hit& hit) {
    return {.firstZone = hit.contact.zone,
            .secondAtStart = hit.secondAtStart,
            .secondAtEnd = hit.secondAtEnd};
  }

  CurveMeeting Describe(Hit hit, bool overlap) const {
    const auto foot = [&](Vec3 point) { return ClosestPoint(second_, point, hit.secondZone); };
    const GapFunction gap = SecondGap(hit);
    Interval zone = hit.contact.zone;
    if (overlap) {
      zone = {OverlapEnd(zone.low, hit.secondAtStart, zone),
              OverlapEnd(zone.high, hit.secondAtEnd, zone)};
    } else {
      Polish(gap, firstLimits_, hit.contact);
    }
    CurveMeeting meeting{.first = overlap ? zone.Middle() : hit.contact.nearest,
                         .firstZone = zone,
                         .secondAtStart = hit.secondAtStart,
                         .secondAtEnd = hit.secondAtEnd};
    meeting.point = first_.Point(meeting.first);
    meeting.second = foot(meeting.point).t;
    if (overlap) {
      meeting.kind = MeetingKind::kOverlap;
    } else if (AreParallel(first_.Tangent(meeting.first), second_.Tangent(meeting.second),
                           kTangentSine)) {
      meeting.kind = MeetingKind::kTangent;
    }
    return meeting;
  }

  const Curve& first_;
  const Curve& second_;
  Interval firstLimits_, secondLimits_;
  double tolerance_;
  std::vector<Hit> hits_;
};

// For each piece, how far the chords have turned since the first.
std::vector<double> TurningUpTo(const std::vector<CurvePiece>& pieces) {
  std::vector<double> turning;
  Vec3 direction;
  double total = 0;
  for (const CurvePiece& piece : pieces) {
    if (piece.end != piece.start) {
      total += AngleBetween(direction, piece.end - piece.start);
      direction = piece.end - piece.start;
    }
    turning.push_back(total);
  }
  return turning;
}

// Whether the two passes of a meeting are one and the same, around a sharp point or the seam.
bool IsOnePass(const Curve& curve, Interval limits, const CurveMeeting& meeting) {
  if (meeting.kind == MeetingKind::kOverlap) return false;
  const Interval secondZone = Interval::Between(meeting.secondAtStart, meeting.secondAtEnd);
  constexpr double kReach = kReachOfOneCurve * kLengthResolution;
  return Adjoin(curve, meeting.firstZone, secondZone, kReach) ||
         (Adjoin(curve, meeting.firstZone, {limits.low, limits.low}, kReach) &&
          Adjoin(curve, secondZone, {limits.high, limits.high}, kReach));
}

}  // namespace

std::vector<CurveMeeting> IntersectCurves(const Curve& first, const CurvePieces& firstPieces,
                                          const Curve& second, const CurvePieces& secondPieces,
                                          double tolerance) {
  const Interval limits = LimitsOf(firstPieces);
  MeetingFinder finder(first, limits, second, LimitsOf(secondPieces), tolerance);
  firstPieces.tree.ForEachOverlappingPair(secondPieces.tree, tolerance, [&](int mine, int theirs) {
    finder.Examine(firstPieces.pieces[mine], secondPieces.pieces[theirs]);
  });
  std::vector<CurveMeeting> meetings = finder.Meetings(false);
  DropRepeatOnSeam(meetings, &CurveMeeting::firstZone, first, limits, tolerance);
  return meetings;
}

std::vector<CurveMeeting> IntersectCurves(const Curve& first, const CurvePieces& firstPieces,
                                          const Curve& second, const CurvePieces& secondPieces,
                                          const ZoneTest& passOver, double tolerance) {
  const Interval limits = LimitsOf(firstPieces);
  MeetingFinder finder(first, limits, second, LimitsOf(secondPieces), tolerance);
  firstPieces.tree.ForEachOverlappingPair(secondPieces.tree, tolerance, [&](int mine, int theirs) {
    finder.Examine(firstPieces.pieces[mine], secondPieces.pieces[theirs]);
  });
  std::vector<bool> isLeftOut;
  std::vector<CurveMeeting> meetings = finder.Meetings(false, &passOver, &isLeftOut);
  // The repeat that goes is the last, unless that is an overlap.
  const std::size_t found = meetings.size();
  const bool lastIsOverlap = found > 0 && meetings.back().kind == MeetingKind::kOverlap;
  DropRepeatOnSeam(meetings, &CurveMeeting::firstZone, first, limits, tolerance);
  if (meetings.size() < found) {
    isLeftOut.erase(lastIsOverlap ? isLeftOut.begin() : isLeftOut.end() - 1);
  }
  std::vector<CurveMeeting> kept;
  for (std::size_t index = 0; index < meetings.size(); ++index) {
    if (!isLeftOut[index]) kept.push_back(meetings[index]);
  }
  return kept;
}

std::vector<CurveMeeting> IntersectCurves(const Curve& first, Interval firstLimits,
                                          const Curve& second, Interval secondLimits,
                                          double tolerance) {
  return IntersectCurves(first, CutIntoPieces(first, firstLimits), second,
                         CutIntoPieces(second, secondLimits), tolerance);
}

std::vector<CurveMeeting> FindSelfIntersections(const Curve& curve, Interval limits) {
  const CurvePieces cut = limits == curve.Range() ? curve.Pieces() : CutIntoPieces(curve, limits);
  const std::vector<double> turning = TurningUpTo(cut.pieces);
  if (turning.empty() || turning.back() < kLeastLoopTurning) return {};

  MeetingFinder finder(curve, limits, curve, limits, kLengthResolution);
  int pairs = 0;
  const double reach = std::nextafter(kLengthResolution, kInfinity);
  cut.tree.SearchNearestPair(cut.tree, reach, [&](int earlier, int later) {
    if (turning[later] - turning[earlier] < kLeastLoopTurning) return reach;
    finder.Examine(cut.pieces[earlier], cut.pieces[later]);
    return ++pairs < kMostSelfPairs ? reach : -1.0;
  });
  std::vector<CurveMeeting> meetings = finder.Meetings(true);
  std::erase_if(meetings,
                [&](const CurveMeeting& meeting) { return IsOnePass(curve, limits, meeting); });
  return meetings;
}

}  // namespace standin
