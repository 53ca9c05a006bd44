// Analytic forms and shared tags for the geometry of a body.
#include "modelling/simplification/simplification.h"

#include <vormel/simplification.h>

#include "capi/call.h"
#include "model/settings.h"
#include "topology/distinct.h"

using namespace standin;

namespace {

// With the session's simplification switched off, the kernel finds nothing to simplify.
std::vector<Tag> SimplifyUnlessOff(std::span<const Face> faces, std::span<const Edge> edges,
                                   AnalyticPart part) {
  // Returning an empty list here is not an error: the callers below still succeed and report no
  // new geometry.
  if (!SessionSettings().simplifiesGeometry) return {};
  return SimplifyGeometry(faces, edges, part);
}

}  // namespace

MX_ERROR_t MX_BODY_simplify_geom(MX_BODY_t tag, MX_LOGICAL_t within_faces, int* n_new_geoms,
                                 MX_GEOM_t** new_geoms) {
  return Call(__func__, [&] {
    const Body body(tag);
    // The flag chooses between judging a surface by the part its face covers and judging it as a
    // whole. The face function below offers no such choice and uses the first.
    const auto part = within_faces ? AnalyticPart::kWithinFace : AnalyticPart::kWholeSurface;
    HandOut(SimplifyUnlessOff(body.Faces(), body.Edges(), part), n_new_geoms, new_geoms);
  });
}

MX_ERROR_t MX_FACE_simplify_geom(int n_faces, const MX_FACE_t* tags,
                                 const MX_FACE_simplify_geom_o_t* options, int* n_new_geoms,
                                 MX_GEOM_t** new_geoms) {
  return Call(__func__, [&] {
    const bool listGeoms = In(options).list_geoms;
    const std::vector<Face> faces = HandlesOf<Face>(InTags(n_faces, tags, MX_CLASS_face));
    // Neighbouring faces list the same edge, so the edges are gathered without repeats. Two faces
    // that meet along one edge would otherwise pass it on twice.
    Distinct<Edge> edges;
    for (Face face : faces) edges.AddAll(face.Edges());
    std::vector<Tag> made = SimplifyUnlessOff(faces, edges.Items(), AnalyticPart::kWithinFace);
    // The simplification is done by now, so list_geoms affects the report alone. With it off, the
    // count comes back as 0 even when geometry was replaced.
    if (!listGeoms) made.clear();
    SetOptional(n_new_geoms, static_cast<int>(made.size()));
    HandOut(made, new_geoms);
  });
}

MX_ERROR_t MX_BODY_share_geom(MX_BODY_t body, MX_LOGICAL_t analytic_only, int* n_removed) {
  return Call(__func__, [&] { SetOptional(n_removed, ShareGeometry(Body(body), analytic_only)); });
}
