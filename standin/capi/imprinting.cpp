// Cutting faces along curves, parameter lines and frames.
#include "modelling/imprinting.h"

#include <vormel/imprinting.h>

#include "capi/smooth_geometry.h"
#include "capi/tracks.h"

using namespace standin;

namespace {

template <class Items>
void HandOutOptional(const Items& items, int* count, Tag** array) {
  SetOptional(count, static_cast<int>(items.size()));
  HandOut(items, array);
}

// Returns the edges along the projections.
std::vector<Edge> ImprintProjections(const std::vector<Face>& faces, int curveCount,
                                     const Tag* curves, const MX_INTERVAL_t* intervals,
                                     double tolerance) {
  const auto sources = InTags(curveCount, curves, MX_CLASS_curve);
  const auto stretches = InArray(curveCount, intervals);
  Distinct<Edge> edges;
  for (Face face : faces) {
    Imprinter imprinter(face, InTolerance(tolerance));
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const CurvePtr curve = InEvaluableCurve(sources[i]);
      imprinter.ImprintProjection(curve, InStretch(stretches[i], *curve));
    }
    edges.AddAll(imprinter.Edges());
  }
  return edges.Take();
}

void ImprintFrames(Body body, const std::vector<Face>& faces, double tolerance) {
  for (Face face : faces) {
    Imprinter imprinter(face, tolerance);
    for (const Tag frame : FramesOfBody::Tags(body)) {
      const Tag geometry = Read<FrameRecord>(frame).geometry;
      if (Is(geometry, MX_CLASS_point)) {
        imprinter.ImprintPoint(PositionOf(geometry));
      } else {
        const CurvePtr curve = CurveOf(geometry);
        imprinter.Imprint(curve, curve->Range());
      }
    }
  }
}

}  // namespace

MX_ERROR_t MX_FACE_imprint_curve(MX_FACE_t face, MX_CURVE_t curve, MX_INTERVAL_t interval,
                                 int* n_new_edges, MX_EDGE_t** new_edges, int* n_new_faces,
                                 MX_FACE_t** new_faces) {
  return Call(__func__, [&] {
    const CurvePtr shape = InEvaluableCurve(curve);
    Imprinter imprinter{Face(face)};
    imprinter.Imprint(shape, InStretch(interval, *shape));
    Require(!imprinter.Edges().empty(), MX_ERROR_not_on_surface, curve);
    HandOutOptional(imprinter.Edges(), n_new_edges, new_edges);
    HandOutOptional(imprinter.NewFaces(), n_new_faces, new_faces);
  });
}

MX_ERROR_t MX_FACE_imprint_cus_normal(int n_faces, const MX_FACE_t* faces, int n_curves,
                                      const MX_CURVE_t* curves, const MX_INTERVAL_t* intervals,
                                      double tolerance, const MX_FACE_imprint_cus_normal_o_t*,
                                      MX_TOPOL_track_r_t* tracking) {
  return Call(__func__, [&] {
    const Tracking watch;
    ImprintProjections(HandlesOf<Face>(InTags(n_faces, faces, MX_CLASS_face)), n_curves, curves,
                       intervals, tolerance);
    HandOut(watch.Tracks(), tracking);
  });
}

MX_ERROR_t MX_BODY_imprint_curves_normal(MX_BODY_t body, int n_curves, const MX_CURVE_t* curves,
                                         const MX_INTERVAL_t* intervals, double tolerance,
                                         int* n_new_edges, MX_EDGE_t** new_edges, int* n_new_faces,
                                         MX_FACE_t** new_faces) {
  return Call(__func__, [&] {
    const Tracking watch;
    const std::vector<Edge> edges =
        ImprintProjections(Body(body).Faces(), n_curves, curves, intervals, tolerance);
    HandOutOptional(edges, n_new_edges, new_edges);
    HandOutOptional(watch.Created(MX_CLASS_face), n_new_faces, new_faces);
  });
}

MX_ERROR_t MX_FACE_split_at_param(MX_FACE_t face, double param, MX_DIRECTION_t direction,
                                  const MX_FACE_split_at_param_o_t*, int* n_new_edges,
                                  MX_EDGE_t** new_edges, int* n_new_faces, MX_FACE_t** new_faces) {
  return Call(__func__, [&] {
    Imprinter imprinter{Face(face)};
    imprinter.ImprintParamLine(InDirection(direction), InParam(param));
    HandOutOptional(imprinter.Edges(), n_new_edges, new_edges);
    HandOutOptional(imprinter.NewFaces(), n_new_faces, new_faces);
  });
}

MX_ERROR_t MX_TOPOL_imprint_frames(int n_topols, const MX_TOPOL_t* topols,
                                   const MX_TOPOL_imprint_frames_o_t* options,
                                   MX_TOPOL_imprint_frames_r_t* result) {
  return Call(__func__, [&] {
    Out(result) = {};
    const double tolerance = InTolerance(In(options).tolerance);
    const Tracking watch;
    for (const Tag topol : InTags(n_topols, topols, MX_CLASS_topol)) {
      const Body body(PartOf(topol));
      if (FramesOfBody::Tags(body).empty()) continue;
      Require(topol == body || Is(topol, MX_CLASS_face), MX_ERROR_not_supported, topol);
      ImprintFrames(body, topol == body ? body.Faces() : std::vector{Face(topol)}, tolerance);
    }
    std::vector<Tag> made;
    for (const MX_CLASS_t kind : {MX_CLASS_face, MX_CLASS_edge, MX_CLASS_vertex}) {
      for (const Tag topol : watch.Created(kind)) made.push_back(topol);
    }
    HandOut(made, &result->n_new_topols, &result->new_topols);
  });
}

MX_ERROR_t MX_TOPOL_imprint_frames_r_f(MX_TOPOL_imprint_frames_r_t* result) {
  return Call(__func__, [&] {
    Release(Out(result).new_topols);
    *result = {};
  });
}
