/*
 * Answers geometric questions about faces, loops and fins: what kind a loop is, which parameter
 * box is covered, whether two faces coincide, and where a curve, surface or face meets a face.
 * Most functions fetch the face's trimmed surface and work through its domain, whose chart relates
 * parameters to points. Parameters found there can lie whole periods outside the surface's range,
 * so ShiftIntoRange and OutUv adjust them before they are handed out. The two functions that
 * intersect a face with a surface or another face share HandOutIntersection, which may create
 * curves in the model.
 */
#include <algorithm>

#include <vormel/face_geometry.h>

#include "capi/call.h"
#include "capi/values.h"
#include "model/geom.h"
#include "topology/domain/shapes.h"
#include "topology/measure/face_intersection.h"
#include "topology/measure/overlap.h"

using namespace standin;

namespace {

// The switch has no default, so a compiler can warn when a kind is added. A value that matches no
// case ends as faulty.
MX_LOOP_type_t TokenOf(LoopKind kind) {
  switch (kind) {
    case LoopKind::kVertex: return MX_LOOP_type_vertex;
    case LoopKind::kWire: return MX_LOOP_type_wire;
    case LoopKind::kOuter: return MX_LOOP_type_outer;
    case LoopKind::kInner: return MX_LOOP_type_inner;
    case LoopKind::kWinding: return MX_LOOP_type_winding;
    case LoopKind::kFaulty: break;
  }
  return MX_LOOP_type_faulty;
}

// Where the curve runs within the face for a stretch, its entry and exit become the start and end
// of an overlap.
MX_MEETING_t TokenOf(FaceContact contact) {
  switch (contact) {
    case FaceContact::kCrossing: return MX_MEETING_crossing;
    case FaceContact::kTangent: return MX_MEETING_tangent;
    case FaceContact::kEntry: return MX_MEETING_overlap_start;
    case FaceContact::kExit: break;
  }
  return MX_MEETING_overlap_end;
}

MX_UVBOX_t OutUvBox(const UvBox& box, Tag subject) {
  // An empty box has no meaningful limits, so it becomes an error that names the subject.
  Require(!box.IsEmpty(), MX_ERROR_missing_geometry, subject);
  return ToC(box);
}

// The whole periods that bring a fin's box back if it lies wholly beyond the surface's range.
Uv ShiftIntoRange(const UvBox& box, const Chart& chart) {
  const UvBox range = chart.Base().Range();
  // Moves the middle of the box towards the middle of the range. With range [0, 10] and period 10,
  // the box [12, 14] gets -10 and becomes [2, 4].
  Uv shift = chart.ShiftTowards(box.Middle(), range.Middle());
  for (const ParamDir dir : kParamDirs) {
    const double slack = kAngleResolution * range[dir].Length();
    // A box that starts in the range stays, even if its middle lies beyond: [8, 13] is not moved
    // to [-2, 3]. One that starts at the high end, like [10, 12], counts as beyond and becomes [0,
    // 2].
    const bool startsInRange =
        box[dir].low >= range[dir].low - slack && box[dir].low < range[dir].high - slack;
    // The second test keeps a box that lies on the high end itself, such as [10, 10], which the
    // first test would let move.
    if (startsInRange || range[dir].Contains(box[dir], slack)) shift[dir] = 0;
  }
  return shift;
}

UvBox FinBox(const TrimmedSurface& face, Tag fin) {
  UvBox box;
  // A fin can have several traces on the face, and its box must cover them all.
  for (const Trace* trace : face.TracesOf(fin)) box.Add(trace->TightBox());
  Require(!box.IsEmpty(), MX_ERROR_missing_geometry, fin);

  const Chart& chart = face.Domain().SurfaceChart();
  const Uv shift = ShiftIntoRange(box, chart);
  for (const ParamDir dir : kParamDirs) {
    const double period = chart.Period(dir);
    // A fin that goes once round gets the surface's own range, wherever its trace happens to
    // start: with period 10, [3, 13] is given as [0, 10]. Testing the period first avoids dividing
    // by zero.
    const bool goesRound =
        period > 0 && std::abs(box[dir].Length() / period - 1) < kAngleResolution;
    box[dir] = goesRound ? face.Base().Param(dir).range : box[dir].Shifted(shift[dir]);
  }
  return box;
}

// A surface that is closed but not periodic does not evaluate beyond its range.
Uv OutUv(Uv uv, const Chart& chart) {
  const Uv wrapped = chart.Wrap(uv);
  for (const ParamDir dir : kParamDirs) {
    // In a periodic direction the value is left as it came, since the surface evaluates there too.
    if (!chart.Base().Param(dir).periodic) uv[dir] = wrapped[dir];
  }
  return uv;
}

// Gathers the caller's output pointers. Both callers fill it by position from a brace list, so the
// order of the fields must not change without them.
struct IntersectionOutputs {
  int* pointCount;
  MX_VECTOR_t** points;
  int* curveCount;
  MX_CURVE_t** curves;
  MX_INTERVAL_t** intervals;
  MX_LOGICAL_t** tangent;
};

void HandOutIntersection(const SurfaceIntersection& found, const std::vector<Tag>& surfaces,
                         const IntersectionOutputs& outputs) {
  Out(outputs.pointCount) = 0;
  Out(outputs.curveCount) = 0;
  std::vector<Tag> curves;
  std::vector<Interval> intervals;
  std::vector<MX_LOGICAL_t> tangent;
  for (const Branch& branch : found.branches) {
    // Curves are created only if the caller takes them, as they would otherwise stay in the model
    // with nobody holding their tags. The 0 keeps the place, so the count still tells how many
    // branches were found.
    curves.push_back(outputs.curves ? CreateCurve(branch.curve, surfaces) : 0);
    intervals.push_back(branch.interval);
    tangent.push_back(branch.tangent);
  }
  HandOut(ToC(found.touches), outputs.pointCount, outputs.points);
  HandOut(curves, outputs.curveCount, outputs.curves);
  HandOut(ToC(intervals), outputs.intervals);
  HandOut(tangent, outputs.tangent);
}

}  // namespace

MX_ERROR_t MX_LOOP_ask_type(MX_LOOP_t loop, MX_LOOP_type_t* type) {
  return Call(__func__, [&] {
    // An isolated loop is a lone vertex, so the answer needs no trimmed surface.
    if (Loop(loop).IsIsolated()) {
      Out(type) = MX_LOOP_type_vertex;
      return;
    }
    const TrimmedSurfacePtr face = TrimmedSurfaceOf(Loop(loop).Face());
    // The outline found is used at once, which relies on every loop that is not isolated having
    // one in the domain.
    Out(type) =
        TokenOf(std::ranges::find(face->Domain().Outlines(), loop, &Outline::LoopTag)->Kind());
  });
}

MX_ERROR_t MX_FACE_find_outer_loop(MX_FACE_t face, const MX_FACE_find_outer_loop_o_t*,
                                   MX_LOOP_t* loop) {
  return Call(__func__, [&] {
    const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(Face(face));
    const std::vector<Outline>& outlines = trimmed->Domain().Outlines();
    const auto largest = std::ranges::max_element(outlines, {}, &Outline::SignedArea);
    // A face need not have an outer loop, for instance when its loops wind round a periodic
    // surface. The largest outline is then of another kind, and the answer is 0, as it is for a
    // face without outlines.
    const bool isOuter = largest != outlines.end() && largest->Kind() == LoopKind::kOuter;
    Out(loop) = isOuter ? largest->LoopTag() : 0;
  });
}

MX_ERROR_t MX_FACE_find_uvbox(MX_FACE_t face, MX_UVBOX_t* box) {
  return Call(__func__, [&] {
    Out(box) = OutUvBox(TrimmedSurfaceOf(Face(face))->Domain().TightUvBox(), face);
  });
}

MX_ERROR_t MX_FACE_is_uvbox(MX_FACE_t face, MX_LOGICAL_t* is_uvbox, MX_UVBOX_t* box) {
  return Call(__func__, [&] {
    const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(Face(face));
    // The box is computed whether or not the caller wants it, so a face with an empty box is
    // refused in either case.
    SetOptional(box, OutUvBox(trimmed->Domain().TightUvBox(), face));
    Out(is_uvbox) = trimmed->Domain().FillsUvBox();
  });
}

MX_ERROR_t MX_FACE_is_periodic(MX_FACE_t face, MX_PERIODICITY_t* in_u, MX_PERIODICITY_t* in_v) {
  return Call(__func__, [&] {
    const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(Face(face));
    // Round a direction in which the surface is merely closed the face is not periodic.
    const auto periodicity = [&](ParamDir dir) {
      return trimmed->Domain().Wraps(dir) && trimmed->Base().Param(dir).periodic
                 ? MX_PERIODICITY_periodic
                 : MX_PERIODICITY_none;
    };
    Out(in_u) = periodicity(ParamDir::kU);
    Out(in_v) = periodicity(ParamDir::kV);
  });
}

MX_ERROR_t MX_FACE_find_interior_vec(MX_FACE_t face, const MX_FACE_find_interior_vec_o_t*,
                                     MX_VECTOR_t* position, MX_UV_t* uv) {
  return Call(__func__, [&] {
    const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(Face(face));
    const std::optional<Uv> inside = trimmed->Domain().InteriorPoint();
    Require(inside.has_value(), MX_ERROR_unsuitable_entity, face);
    const Chart& chart = trimmed->Domain().SurfaceChart();
    // The position is evaluated from the point as the domain gives it. Only the parameters handed
    // out are adjusted by OutUv, and they still name the same place.
    Out(position) = OutVector(chart.Point(*inside));
    SetOptional(uv, ToC(OutUv(*inside, chart)));
  });
}

MX_ERROR_t MX_FIN_find_uvbox(MX_FIN_t fin, MX_UVBOX_t* box) {
  // FinBox has already refused an empty box, so plain ToC is enough.
  return Call(__func__, [&] { Out(box) = ToC(FinBox(*TrimmedSurfaceOf(Fin(fin).Face()), fin)); });
}

MX_ERROR_t MX_FIN_find_surf_parameters(MX_FIN_t fin, double t, MX_UV_t* uv) {
  return Call(__func__, [&] {
    const TrimmedSurfacePtr face = TrimmedSurfaceOf(Fin(fin).Face());
    const Path path = PathOf(fin);
    const ParamRange& param = path.curve->Param();
    const double slack = kLengthResolution * path.interval.Length();
    // Moves t by whole periods to the value nearest the fin's middle: with period 10 and a fin
    // over [8, 12], t = 1 becomes 11.
    if (!path.interval.Contains(InParam(t), slack)) t = param.Nearest(t, path.interval.Middle());
    // On a curve that is not periodic, t is held to the range of the curve and not to the fin's
    // interval.
    Require(param.periodic || param.range.Contains(t, slack), MX_ERROR_parameter_out_of_range, fin);

    UvBox box;
    // A loose box will do because it only decides the shift by whole periods. FinBox hands its box
    // out and so takes the tight ones.
    for (const Trace* trace : face->TracesOf(fin)) box.Add(trace->LooseBox());
    const Chart& chart = face->Domain().SurfaceChart();
    // The shift depends on the fin and not on t, so all points along one fin move by the same
    // periods and the parameters do not jump between them.
    Out(uv) = ToC(OutUv(face->UvOnFin(path, t) + ShiftIntoRange(box, chart), chart));
  });
}

MX_ERROR_t MX_FACE_is_coincident(MX_FACE_t first, MX_FACE_t second, double tolerance,
                                 const MX_FACE_is_coincident_o_t*, MX_COINCIDENCE_t* result,
                                 MX_VECTOR_t* position) {
  return Call(__func__, [&] {
    const FaceCoincidence found = CompareFaces(Face(first), Face(second),
                                               std::max(InTolerance(tolerance), kLengthResolution));
    // sameSense matters only once the faces are known to coincide, so that is tested first.
    Out(result) = !found.coincide   ? MX_COINCIDENCE_none
                  : found.sameSense ? MX_COINCIDENCE_same_sense
                                    : MX_COINCIDENCE_opposite_sense;
    SetOptional(position, ToC(found.strayPoint));
  });
}

MX_ERROR_t MX_FACE_intersect_curve(MX_FACE_t face, MX_CURVE_t curve, MX_INTERVAL_t interval,
                                   int* n_points, MX_VECTOR_t** positions, MX_UV_t** uvs,
                                   double** parameters, MX_TOPOL_t** topols, MX_MEETING_t** kinds) {
  return Call(__func__, [&] {
    const Curve& value = *CurveOf(curve);
    const std::vector<FaceMeeting> meetings = IntersectCurveWithFace(
        value, InInterval(interval, value.Param()), *TrimmedSurfaceOf(Face(face)));
    // Collects one value from each meeting, in order. All the arrays therefore match entry by
    // entry, and the single count handed out with the positions holds for the rest. The type is
    // taken from an expression that is never evaluated, so an empty list does no harm.
    const auto column = [&](auto field) {
      std::vector<decltype(field(meetings[0]))> values;
      for (const FaceMeeting& meeting : meetings) values.push_back(field(meeting));
      return values;
    };
    HandOut(column([](const FaceMeeting& m) { return ToC(m.point); }), n_points, positions);
    HandOut(column([](const FaceMeeting& m) { return ToC(m.uv); }), uvs);
    HandOut(column([](const FaceMeeting& m) { return m.t; }), parameters);
    HandOut(column([](const FaceMeeting& m) { return m.holder; }), topols);
    HandOut(column([](const FaceMeeting& m) { return TokenOf(m.contact); }), kinds);
  });
}

MX_ERROR_t MX_FACE_intersect_surf(MX_FACE_t face, MX_SURF_t surf, const MX_FACE_intersect_surf_o_t*,
                                  int* n_points, MX_VECTOR_t** points, int* n_curves,
                                  MX_CURVE_t** curves, MX_INTERVAL_t** intervals,
                                  MX_LOGICAL_t** tangent) {
  return Call(__func__, [&] {
    HandOutIntersection(IntersectFaceWithSurface(*TrimmedSurfaceOf(Face(face)), SurfaceOf(surf)),
                        {Face(face).SurfaceTag(), surf},
                        {n_points, points, n_curves, curves, intervals, tangent});
  });
}

MX_ERROR_t MX_FACE_intersect_face(MX_FACE_t first, MX_FACE_t second,
                                  const MX_FACE_intersect_face_o_t*, int* n_points,
                                  MX_VECTOR_t** points, int* n_curves, MX_CURVE_t** curves,
                                  MX_INTERVAL_t** intervals, MX_LOGICAL_t** tangent) {
  return Call(__func__, [&] {
    HandOutIntersection(
        IntersectFaces(*TrimmedSurfaceOf(Face(first)), *TrimmedSurfaceOf(Face(second))),
        {Face(first).SurfaceTag(), Face(second).SurfaceTag()},
        {n_points, points, n_curves, curves, intervals, tangent});
  });
}
