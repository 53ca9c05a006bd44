/*
 * Cuts the curve into pieces, halves each until it is short against the surface patches near it,
 * and lets FindContacts gather the contacts of a signed gap in one shared list. Each contact then
 * becomes one meeting: an overlap if it is long and stays closed, otherwise a polished place that
 * the angle there makes a tangency or a crossing. Repeats on the curve's seam are dropped last,
 * when all meetings are known.
 */
#include "geometry/intersect/curve_surface.h"

#include "geometry/closest_point.h"
#include "geometry/intersect/contact_search.h"
#include "geometry/pieces.h"

namespace standin {
namespace {

constexpr int kMaxHalvings = 48;

// The height above the surface, and how far the point is beyond its sides. Unlike the vector to
// the closest point, this does not jump where that point does.
Vec3 GapTo(const Surface& surface, Vec3 point) {
  const SurfacePoint foot = ClosestPoint(surface, point);
  if (!std::isfinite(foot.distance)) return {kInfinity, 0, 0};
  const Vec3 normal = surface.Normal(foot.uv);
  const Vec3 offset = point - foot.point;
  // The height keeps its sign, so it passes through zero at a crossing; a point 3 above a plane
  // and 4 beyond its edge gives {3, 4, 0}.
  return {Dot(offset, normal), Length(Across(offset, normal)), 0};
}

class SurfaceContactSearch {
 public:
  SurfaceContactSearch(const Curve& curve, const Surface& surface, double tolerance)
      : gap([&curve, &surface](double t) { return GapTo(surface, curve.Point(t)); }),
        curve_(curve),
        surface_(surface),
        tolerance_(tolerance) {}

  // Halves the piece until it is no longer than the patches near it, so that no wave of the
  // surface fits between two samples.
  void Search(const CurvePiece& piece, int depth) {
    // The sag counts too, since the ends of a closed piece coincide and their distance alone would
    // be zero.
    const double length = Distance(piece.start, piece.end) + 4 * piece.sag;
    if (!surface_.IsAnalytic()) {
      const Interval sizes = SizesOfPatchesNear(piece.box);
      if (sizes.IsEmpty()) return;
      // With patch diagonals from 1 to 32 the piece may stay 2 long, so one tiny patch beside a
      // large one does not force halving down to its own size.
      if (length > std::max(sizes.low, sizes.high / 16) && depth < kMaxHalvings) {
        const double middle = piece.interval.Middle();
        Search(Half({piece.interval.low, middle}, piece), depth + 1);
        Search(Half({middle, piece.interval.high}, piece), depth + 1);
        return;
      }
    }
    FindContacts(gap, piece.interval, length, tolerance_, contacts);
  }

  // Refers to the curve and surface given to the constructor, so both must outlive the search.
  const GapFunction gap;
  std::vector<Contact> contacts;

 private:
  Interval SizesOfPatchesNear(const Box& box) const {
    const SurfacePatches& cut = surface_.Patches();
    Interval sizes;
    cut.tree.ForEachOverlap(box.Grown(tolerance_),
                            [&](int index) { sizes.Add(cut.patches[index].box.Diagonal()); });
    return sizes;
  }

  CurvePiece Half(Interval interval, const CurvePiece& whole) const {
    CurvePiece half{interval, curve_.Point(interval.low), curve_.Point(interval.high),
                    0.5 * whole.sag};
    half.box = Box::Around(half.start, half.sag);
    half.box.Add(Box::Around(half.end, half.sag));
    return half;
  }

  const Curve& curve_;
  const Surface& surface_;
  double tolerance_;
};

}  // namespace

std::vector<SurfaceMeeting> IntersectCurveWithSurface(const Curve& curve, Interval limits,
                                                      const Surface& surface, double tolerance) {
  SurfaceContactSearch search(curve, surface, tolerance);
  for (const CurvePiece& piece : CutIntoPieces(curve, limits).pieces) search.Search(piece, 0);

  std::vector<SurfaceMeeting> meetings;
  for (Contact& contact : search.contacts) {
    const Interval zone = contact.zone;
    // Measured to the middle of the zone, because a zone that is a whole closed curve ends where
    // it starts.
    const bool isLong =
        Distance(curve.Point(zone.low), curve.Point(zone.Middle())) > kShortestOverlap * tolerance;
    const bool overlap = isLong && (zone == limits || StaysClosed(search.gap, zone, tolerance));
    if (!overlap) Polish(search.gap, limits, contact);

    SurfaceMeeting meeting{.t = overlap ? zone.Middle() : contact.nearest, .zone = zone};
    meeting.point = curve.Point(meeting.t);
    meeting.uv = ClosestPoint(surface, meeting.point).uv;
    if (overlap) {
      meeting.kind = MeetingKind::kOverlap;
    } else if (std::abs(Dot(curve.Tangent(meeting.t), surface.Normal(meeting.uv))) < kTangentSine) {
      // For unit vectors this product is the sine of the angle between curve and surface; above
      // the limit the default, kCrossing, stands.
      meeting.kind = MeetingKind::kTangent;
    }
    meetings.push_back(meeting);
  }
  DropRepeatOnSeam(meetings, &SurfaceMeeting::zone, curve, limits, tolerance);
  return meetings;
}

}  // namespace standin
