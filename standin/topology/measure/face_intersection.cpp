/*
 * Cuts curves and surface intersections down to the trimmed part of a face. ClipToFace does the
 * core work: it collects the parameters where a curve meets the boundary, tests the middle of the
 * parts between them, and adds the contacts that no kept part holds. The two surface functions
 * intersect the whole surfaces first and then send the branches through ClipToFace, once per face.
 * A curve against a face needs clipping just where it runs along the surface, since a single
 * meeting is settled by locating its point.
 */
#include "topology/measure/face_intersection.h"

#include <algorithm>

#include "geometry/extent.h"
#include "geometry/intersect/curve_curve.h"
#include "geometry/intersect/curve_surface.h"
#include "geometry/pieces.h"

namespace standin {
namespace {

// Curves of intersection may be this far from their surfaces.
constexpr double kOnSurface = 2 * kLengthResolution;

// Measures by way of the middle, because the ends alone would mislead: a full circle starts and
// ends at one point, but its middle is a diameter away, so it is not a point.
bool IsPoint(const Curve& curve, Interval interval) {
  const Vec3 middle = curve.Point(interval.Middle());
  return Distance(curve.Point(interval.low), middle) +
             Distance(middle, curve.Point(interval.high)) <=
         kOnSurface;
}

// The cuts come unsorted and may repeat, since neighbouring fins can report the same place;
// ClipToFace sorts them and copes with repeats.
std::vector<double> BoundaryCuts(const Curve& curve, Interval interval,
                                 const TrimmedSurface& face) {
  std::vector<double> cuts;
  const Box box = TightBox(curve, interval).Grown(face.Precision() + kOnSurface);
  face.FinTree().ForEachOverlap(box, [&](int index) {
    const Path& fin = *face.Fins()[index];
    const double tolerance = std::max(fin.precision, kOnSurface);
    for (const CurveMeeting& meeting :
         IntersectCurves(curve, interval, *fin.curve, fin.interval, tolerance)) {
      if (meeting.kind == MeetingKind::kOverlap) {
        // Both ends are cuts, so the stretch that runs along the fin becomes a part of its own and
        // is judged apart from what comes before and after it.
        cuts.insert(cuts.end(), {meeting.firstZone.low, meeting.firstZone.high});
      } else {
        cuts.push_back(meeting.first);
      }
    }
    // The curve may pass between the ends of two fins, where only their vertex covers the gap.
    if (!fin.start || fin.start->precision <= tolerance) return;
    const CurvePoint nearest = ClosestPoint(curve, fin.start->position, interval);
    if (nearest.distance <= fin.start->precision) cuts.push_back(nearest.t);
  });
  // An isolated vertex has no fin, so the search of the fin tree cannot find it.
  for (const Corner& corner : face.IsolatedVertices()) {
    const CurvePoint nearest = ClosestPoint(curve, corner.position, interval);
    if (nearest.distance <= std::max(corner.precision, kOnSurface)) cuts.push_back(nearest.t);
  }
  return cuts;
}

// An edge or vertex within 2 * kOnSurface, which is four length resolutions, takes precedence over
// the face as the holder.
FaceMeeting MeetingAt(FaceContact contact, const Curve& curve, double t,
                      const TrimmedSurface& face) {
  const Vec3 point = curve.Point(t);
  const Tag boundary = face.LocateOnBoundary(point, 2 * kOnSurface);
  return {contact, t, face.Nearest(point).uv, point, boundary ? boundary : face.FaceTag()};
}

void AddOverlap(const Curve& curve, Interval zone, const TrimmedSurface& face,
                std::vector<FaceMeeting>& meetings) {
  // Stretches that share a cut stay apart. A zone from 0 to 5 that lies in the face and touches
  // its boundary at 3 gives an entry at 0, an exit and an entry at 3, and an exit at 5.
  for (const Interval stretch : ClipToFace(curve, zone, face)) {
    if (stretch.Length() == 0) {
      meetings.push_back(MeetingAt(FaceContact::kTangent, curve, stretch.low, face));
      continue;
    }
    meetings.push_back(MeetingAt(FaceContact::kEntry, curve, stretch.low, face));
    meetings.push_back(MeetingAt(FaceContact::kExit, curve, stretch.high, face));
  }
}

// Keeps the first of touches that nearly coincide, as several branches may end at the same point
// of the face.
void AddTouch(Vec3 point, std::vector<Vec3>& touches) {
  const auto isSame = [&](Vec3 other) { return Distance(point, other) <= 2 * kOnSurface; };
  if (std::ranges::none_of(touches, isSame)) touches.push_back(point);
}

SurfaceIntersection Clipped(const SurfaceIntersection& whole, const TrimmedSurface& face) {
  SurfaceIntersection clipped;
  for (const Vec3 touch : whole.touches) {
    if (face.Locate(touch, kOnSurface)) AddTouch(touch, clipped.touches);
  }
  for (const Branch& branch : whole.branches) {
    // One branch may become several, which share its curve and its tangent flag. A contact without
    // length is no longer a branch and joins the touches.
    for (const Interval stretch : ClipToFace(*branch.curve, branch.interval, face)) {
      if (stretch.Length() > 0) {
        clipped.branches.push_back({branch.curve, stretch, branch.tangent});
      } else {
        AddTouch(branch.curve->Point(stretch.low), clipped.touches);
      }
    }
  }
  return clipped;
}

SurfaceIntersection IntersectWithin(const SurfacePtr& first, const SurfacePtr& second,
                                    const IntersectionLimits& limits) {
  SurfaceIntersection whole = IntersectSurfaces(first, second, limits);
  // An incomplete result is refused before any clipping, because a lost branch would look just
  // like faces that do not meet there.
  Require(whole.complete, MX_ERROR_not_supported);
  return whole;
}

Box Surroundings(const TrimmedSurface& face) {
  return face.Bounds().Grown(face.Precision() + kOnSurface);
}

}  // namespace

std::vector<Interval> ClipToFace(const Curve& curve, Interval interval,
                                 const TrimmedSurface& face) {
  if (!curve.Param().IsBounded()) {
    // An unbounded curve is first cut to a finite range. The room is the face's box grown by its
    // own diagonal, so the ends of that range lie well clear of the face.
    const Box room = Surroundings(face).Grown(face.Bounds().Diagonal());
    interval = Common(interval, RangeCovering(curve, room));
  }
  if (interval.IsEmpty()) return {};
  std::vector<double> contacts = BoundaryCuts(curve, interval, face);
  std::ranges::sort(contacts);
  // The ends of the interval go into `cuts` but not into `contacts`, so that an end which lies off
  // the face is not reported as a lone contact.
  std::vector<double> cuts = contacts;
  cuts.insert(cuts.begin(), interval.low);
  cuts.push_back(interval.high);

  std::vector<Interval> stretches;
  for (size_t i = 1; i < cuts.size(); ++i) {
    const Interval part{cuts[i - 1], cuts[i]};
    // No boundary is met between two cuts, so the middle speaks for the whole part. With an
    // interval from 0 to 10 and contacts at 2 and 7, the middles are 1, 4.5 and 8.5; if just 4.5
    // is in the face, the result is the stretch from 2 to 7.
    if (!IsPoint(curve, part) && face.Locate(curve.Point(part.Middle()), kOnSurface)) {
      stretches.push_back(part);
    }
  }
  // A contact is held if it is within a point's size of a stretch. The list grows during the loop,
  // so a repeated lone contact finds its first copy there and is added once.
  for (const double contact : contacts) {
    const auto holdsContact = [&](Interval stretch) {
      return IsPoint(curve, Interval::Between(stretch.Clamp(contact), contact));
    };
    if (std::ranges::none_of(stretches, holdsContact)) stretches.push_back({contact, contact});
  }
  // The lone contacts were appended behind the longer stretches, so the order has to be restored.
  std::ranges::sort(stretches, {}, &Interval::low);
  return stretches;
}

std::vector<FaceMeeting> IntersectCurveWithFace(const Curve& curve, Interval interval,
                                                const TrimmedSurface& face) {
  std::vector<FaceMeeting> meetings;
  for (const SurfaceMeeting& meeting : IntersectCurveWithSurface(curve, interval, face.Base())) {
    if (meeting.kind == MeetingKind::kOverlap) {
      AddOverlap(curve, meeting.zone, face, meetings);
    } else if (const Tag holder = face.Locate(meeting.uv)) {
      // Locate has given 0 for a meeting outside the face, which drops it; the holder is otherwise
      // the face, edge or vertex found.
      const FaceContact contact =
          meeting.kind == MeetingKind::kCrossing ? FaceContact::kCrossing : FaceContact::kTangent;
      meetings.push_back({contact, meeting.t, meeting.uv, meeting.point, holder});
    }
  }
  return meetings;
}

SurfaceIntersection IntersectFaces(const TrimmedSurface& first, const TrimmedSurface& second) {
  const Box common = Common(Surroundings(first), Surroundings(second));
  if (common.IsEmpty()) return {};
  const SurfaceIntersection whole =
      IntersectWithin(first.Domain().Shape().surface, second.Domain().Shape().surface,
                      {.box = common, .first = first.SearchBox(), .second = second.SearchBox()});
  // The second clipping works on what the first left, so a branch ends up cut at the boundaries of
  // both faces.
  return Clipped(Clipped(whole, first), second);
}

SurfaceIntersection IntersectFaceWithSurface(const TrimmedSurface& face,
                                             const SurfacePtr& surface) {
  return Clipped(IntersectWithin(face.Domain().Shape().surface, surface,
                                 {.box = Surroundings(face), .first = face.SearchBox()}),
                 face);
}

}  // namespace standin
