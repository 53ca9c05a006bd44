// Filling holes.
#include "modelling/sewing/filling.h"

#include <vormel/filling.h>

#include "capi/call.h"
#include "capi/tracks.h"

using namespace standin;

namespace {

// A tolerance of zero is accepted, a negative one is not. The model is set only for a sheet source
// with a sheet given, and that sheet must have exactly one face. Otherwise the request goes
// without a model.
FillRequest RequestFrom(const MX_BODY_fill_hole_o_t& options, double tolerance) {
  Require(tolerance >= 0, MX_ERROR_bad_tolerance);
  Require(options.attach, MX_ERROR_not_supported);
  FillRequest request{.tolerance = tolerance,
                      .prefersPlane = options.patch == MX_FILL_PATCH_simple,
                      .avoidsClashes = options.clash_test == MX_CHECK_face_pairs_on};
  if (options.source == MX_FILL_SOURCE_sheet && options.sheet) {
    const std::vector<Face> faces = Body(options.sheet).Faces();
    Require(faces.size() == 1, MX_ERROR_not_supported, options.sheet);
    request.model = faces.front();
  }
  return request;
}

}  // namespace

MX_ERROR_t MX_BODY_fill_hole(MX_BODY_t body, int n_edges, const MX_EDGE_t* edges, double tolerance,
                             const MX_BODY_fill_hole_o_t* options, MX_TOPOL_track_r_t* tracking,
                             MX_FILL_t* status, int* n_new_faces, MX_FACE_t** new_faces) {
  return Call(__func__, [&] {
    // Set before the work starts and not changed afterwards: a failure shows in the returned
    // error, not in the status.
    Out(status) = MX_FILL_ok;
    Out(n_new_faces) = 0;
    // Has to exist before FillHole runs, as its tracks are read once the hole is filled.
    const Tracking watch;
    const Face face = FillHole(Body(Checked(body, MX_CLASS_body)),
                               HandlesOf<Edge>(InTags(n_edges, edges, MX_CLASS_edge)),
                               RequestFrom(In(options), tolerance));
    HandOut(watch.Tracks(), tracking);
    HandOut(std::vector{face}, n_new_faces, new_faces);
  });
}
