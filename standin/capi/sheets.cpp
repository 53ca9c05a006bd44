// Sheet and wire bodies from geometry or from faces, and a face as a trimmed surface.
#include "modelling/sheets.h"

#include <vormel/sheets.h>

#include "capi/smooth_geometry.h"
#include "capi/tracks.h"
#include "modelling/body_division.h"
#include "modelling/trim_curves.h"

using namespace standin;

namespace {

std::vector<TrimCurve> InTrimCurves(const MX_SURF_trim_data_t& data) {
  const auto tags = InTags(data.n_spcurves, data.spcurves, MX_CLASS_curve);
  const auto intervals = InArray(data.n_spcurves, data.intervals);
  std::vector<TrimCurve> curves;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    // Only one set of trims can be handled, whatever its number: {2, 2, 2} passes and {0, 0, 1} is
    // refused at the third curve. A null trim_set counts as one set.
    Require(!data.trim_set || data.trim_set[i] == data.trim_set[0], MX_ERROR_not_supported);
    // The trim is built on the basis of the given curve, and the interval is resolved against that
    // basis too.
    const Tag basis = BasisOf(tags[i]);
    const CurvePtr& curve = InEvaluableCurve(basis);
    // Without loop numbers every curve is put in loop 0.
    curves.push_back(
        {{basis, curve, InStretch(intervals[i], *curve)}, data.trim_loop ? data.trim_loop[i] : 0});
  }
  return curves;
}

// Builds one sheet from copies of the faces, which need not touch each other; the callers decide
// what to do with separate parts.
Body SheetOfCopies(int count, const Tag* faces) {
  Require(count > 0, MX_ERROR_empty_list);
  return MakeSheetOfCopies(HandlesOf<Face>(InTags(count, faces, MX_CLASS_face)));
}

}  // namespace

MX_ERROR_t MX_CURVE_make_wire_body(MX_CURVE_t curve, MX_INTERVAL_t interval, MX_BODY_t* body) {
  return Call(__func__,
              [&] { Out(body) = MakeWireBody(curve, InStretch(interval, *CurveOf(curve))); });
}

MX_ERROR_t MX_SURF_make_sheet_body(MX_SURF_t surf, MX_UVBOX_t box, MX_BODY_t* body) {
  return Call(__func__,
              [&] { Out(body) = MakeSheetOverBox(surf, InUvBox(box, *InSmoothSurface(surf))); });
}

MX_ERROR_t MX_SURF_make_sheet_trimmed(MX_SURF_t surf, MX_SURF_trim_data_t trim_data,
                                      double tolerance, const MX_SURF_make_sheet_trimmed_o_t*,
                                      MX_BODY_t* body, MX_SHEET_t* status) {
  return Call(__func__, [&] {
    // Both outputs start at the pessimistic answer, so a call that fails on the way leaves no body
    // and a faulty status.
    Out(body) = 0;
    Out(status) = MX_SHEET_faulty;
    // Called for its check alone; the surface it returns is not used.
    InSmoothSurface(surf);
    const TrimmedSheet sheet =
        MakeTrimmedSheet(surf, InTrimCurves(trim_data), InTolerance(tolerance));
    *body = sheet.body;
    // An unsound sheet is still handed out, so the caller must read the status and not judge by
    // the body tag.
    if (sheet.isSound) *status = MX_SHEET_valid;
  });
}

MX_ERROR_t MX_FACE_output_surf_trimmed(MX_FACE_t face,
                                       const MX_FACE_output_surf_trimmed_o_t* options,
                                       MX_SURF_t* surf, MX_LOGICAL_t* sense,
                                       MX_SURF_trim_data_t* trim_data, MX_TOPOL_t** originals) {
  return Call(__func__, [&] {
    Out(trim_data) = {};
    const Face source(face);
    // A face can be without a surface, shown by a zero tag, and then there is nothing to copy or
    // trim.
    Require(source.SurfaceTag() != 0, MX_ERROR_missing_geometry, face);
    InSmoothSurface(source.SurfaceTag());
    Out(sense) = source.Sense();
    // The output is a copy, made before the loop because the new SP-curves are created on it and
    // not on the face's own surface.
    Out(surf) = CopyGeom(source.SurfaceTag());
    // These lists and the intervals and loops below grow together, one entry per trim, so index i
    // means the same trim in all of them.
    std::vector<Tag> curves, sources;
    std::vector<MX_INTERVAL_t> intervals;
    std::vector<int> loops;
    for (const UvTrim& trim : TrimsOf(source, InFitTolerance(In(options).curve_tolerance))) {
      curves.push_back(CreateSpCurve(*surf, trim.curve));
      intervals.push_back(ToC(trim.curve->Range()));
      loops.push_back(trim.loop);
      sources.push_back(trim.original);
    }
    // The only count that is handed out; the arrays after it have the same length and go without
    // one.
    HandOut(curves, &trim_data->n_spcurves, &trim_data->spcurves);
    HandOut(intervals, &trim_data->intervals);
    HandOut(loops, &trim_data->trim_loop);
    // All zeros, meaning a single set, which InTrimCurves accepts if the data is used to make a
    // sheet again.
    HandOut(std::vector<int>(curves.size()), &trim_data->trim_set);
    HandOut(sources, originals);
  });
}

MX_ERROR_t MX_FACE_make_sheet_body(int n_faces, const MX_FACE_t* faces, MX_BODY_t* body) {
  return Call(__func__, [&] { Out(body) = SheetOfCopies(n_faces, faces); });
}

MX_ERROR_t MX_FACE_make_sheet_bodies(int n_faces, const MX_FACE_t* faces,
                                     const MX_FACE_make_sheet_bodies_o_t* options, int* n_bodies,
                                     MX_BODY_t** bodies, MX_TOPOL_track_r_t* tracking) {
  return Call(__func__, [&] {
    // Starts before the faces are copied, as the copying is part of what is tracked.
    const Tracking watch;
    const Body sheet = SheetOfCopies(n_faces, faces);
    // Faces that form two separate groups come back as one body if disconnected sheets are
    // allowed, and are otherwise split by Disjoin into two.
    HandOut(In(options).allow_disconnected ? std::vector{sheet} : Disjoin(sheet), n_bodies, bodies);
    HandOut(watch.Tracks(), tracking);
  });
}
