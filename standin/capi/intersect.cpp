// Intersections of curves and surfaces.
#include <vormel/intersect.h>

#include "capi/smooth_geometry.h"
#include "geometry/closest_point.h"
#include "geometry/intersect/curve_curve.h"
#include "geometry/intersect/curve_surface.h"
#include "geometry/intersect/surface_surface.h"

using namespace standin;

namespace {

Box InSearchBox(const MX_BOX_t& given) {
  const Box box = FromC(given);
  Require(IsFinite(box.low) && IsFinite(box.high), MX_ERROR_bad_argument);
  return box;
}

// The places of a curve at which meetings are reported: an overlap has two.
struct MeetingPlaces {
  MeetingPlaces(const Curve& curve, MX_LOGICAL_t haveBox, const MX_BOX_t& box)
      : curve(curve), box(haveBox ? InSearchBox(box) : Box::Around({}, kInfinity)) {}

  // Whether the place is wanted.
  bool Add(double t, MX_MEETING_t kind) {
    const Vec3 point = curve.Point(t);
    if (!box.Contains(point, kLengthResolution)) return false;
    points.push_back(point);
    params.push_back(t);
    kinds.push_back(kind);
    return true;
  }

  const Curve& curve;
  Box box;
  std::vector<Vec3> points;
  std::vector<double> params;
  std::vector<MX_MEETING_t> kinds;
};

MX_MEETING_t TokenOfPoint(MeetingKind kind) {
  return kind == MeetingKind::kTangent ? MX_MEETING_tangent : MX_MEETING_crossing;
}

std::optional<UvBox> InOptionalUvBox(const MX_UVBOX_t& given) {
  const UvBox box = FromC(given);
  if (box == UvBox{{0, 0}, {0, 0}}) return std::nullopt;
  Require(!box.IsEmpty() && IsFinite(box.Middle()), MX_ERROR_bad_interval);
  return box;
}

IntersectionLimits InLimits(const MX_SURF_intersect_surf_o_t& options) {
  IntersectionLimits limits;
  if (options.have_box) {
    limits.box = InSearchBox(options.box);
    Require(!limits.box->IsEmpty(), MX_ERROR_bad_argument);
  }
  if (options.have_uvboxes) {
    limits.first = InOptionalUvBox(options.uvbox_1);
    limits.second = InOptionalUvBox(options.uvbox_2);
  }
  if (options.have_seed) limits.seed = InVector(options.seed);
  return limits;
}

}  // namespace

MX_ERROR_t MX_CURVE_intersect_curve(MX_CURVE_t curve_1, MX_INTERVAL_t interval_1,
                                    MX_CURVE_t curve_2, MX_INTERVAL_t interval_2,
                                    const MX_CURVE_intersect_curve_o_t* options, int* n_meetings,
                                    MX_VECTOR_t** positions, double** params_1, double** params_2,
                                    MX_MEETING_t** kinds) {
  return Call(__func__, [&] {
    const Curve& first = *InEvaluableCurve(curve_1);
    const Curve& second = *InEvaluableCurve(curve_2);
    // Curves that meet on a surface meet in space, so the surface is only checked.
    if (In(options).common_surf != MX_ENTITY_null) Checked(options->common_surf, MX_CLASS_surf);
    MeetingPlaces places(first, options->have_box, options->box);
    std::vector<double> onSecond;
    const auto add = [&](double t, double other, MX_MEETING_t kind) {
      if (places.Add(t, kind)) onSecond.push_back(other);
    };
    for (const CurveMeeting& meeting : IntersectCurves(first, InStretch(interval_1, first), second,
                                                       InStretch(interval_2, second))) {
      if (meeting.kind == MeetingKind::kOverlap) {
        add(meeting.firstZone.low, meeting.secondAtStart, MX_MEETING_overlap_start);
        add(meeting.firstZone.high, meeting.secondAtEnd, MX_MEETING_overlap_end);
      } else {
        add(meeting.first, meeting.second, TokenOfPoint(meeting.kind));
      }
    }
    HandOut(ToC(places.points), n_meetings, positions);
    HandOut(places.params, params_1);
    HandOut(onSecond, params_2);
    HandOut(places.kinds, kinds);
  });
}

MX_ERROR_t MX_SURF_intersect_curve(MX_SURF_t surf, MX_CURVE_t curve, MX_INTERVAL_t interval,
                                   const MX_SURF_intersect_curve_o_t* options, int* n_meetings,
                                   MX_VECTOR_t** positions, MX_UV_t** uvs, double** params,
                                   MX_MEETING_t** kinds) {
  return Call(__func__, [&] {
    const Surface& surface = *InSmoothSurface(surf);
    const Curve& path = *InEvaluableCurve(curve);
    const MX_SURF_intersect_curve_o_t& given = In(options);
    MeetingPlaces places(path, given.have_box, given.box);
    for (const SurfaceMeeting& meeting :
         IntersectCurveWithSurface(path, InStretch(interval, path), surface)) {
      if (meeting.kind == MeetingKind::kOverlap) {
        places.Add(meeting.zone.low, MX_MEETING_overlap_start);
        places.Add(meeting.zone.high, MX_MEETING_overlap_end);
      } else {
        places.Add(meeting.t, TokenOfPoint(meeting.kind));
      }
    }
    std::vector<Uv> onSurface;
    for (const Vec3 point : places.points) onSurface.push_back(ClosestPoint(surface, point).uv);
    HandOut(ToC(places.points), n_meetings, positions);
    HandOut(ToC(onSurface), uvs);
    HandOut(places.params, params);
    HandOut(places.kinds, kinds);
  });
}

MX_ERROR_t MX_SURF_intersect_surf(MX_SURF_t surf_1, MX_SURF_t surf_2,
                                  const MX_SURF_intersect_surf_o_t* options, int* n_positions,
                                  MX_VECTOR_t** positions, int* n_curves, MX_CURVE_t** curves,
                                  MX_INTERVAL_t** intervals, MX_BRANCH_t** kinds) {
  return Call(__func__, [&] {
    Require(n_positions && n_curves, MX_ERROR_bad_argument);
    const SurfaceIntersection found =
        IntersectSurfaces(InSmoothSurface(surf_1), InSmoothSurface(surf_2), InLimits(In(options)));
    Require(found.complete, MX_ERROR_not_supported);
    std::vector<Tag> tags;
    std::vector<Interval> stretches;
    std::vector<MX_BRANCH_t> tokens;
    for (const Branch& branch : found.branches) {
      tags.push_back(CreateCurve(branch.curve, {surf_1, surf_2}));
      stretches.push_back(branch.interval);
      tokens.push_back(branch.tangent ? MX_BRANCH_tangent : MX_BRANCH_crossing);
    }
    HandOut(ToC(found.touches), n_positions, positions);
    HandOut(tags, n_curves, curves);
    HandOut(ToC(stretches), intervals);
    HandOut(tokens, kinds);
  });
}
