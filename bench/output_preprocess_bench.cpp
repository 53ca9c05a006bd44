// Preparing a solid of spline faces for output must cost in proportion to its faces.
#include <mendrix/preprocess.h>

#include "block_ring.h"
#include "figure.h"

namespace {

constexpr double kTurn = 0.7;  // no two faces in one plane

double SecondsToPreprocess(int segments) {
  MX_BODY_t body = 0;
  return bench::SecondsInNewSessions(
      [&] { body = support::AsSplines(bench::BlockRing(segments, kTurn)); },
      [&] {
        // As clamped B-splines with a curve in parameter space on every fin.
        MND_GEOM_convert_to_bspline_o_t conversion = MND_GEOM_convert_to_bspline_o_defaults;
        conversion.surfs_to_bsurfs = MX_LOGICAL_true;
        conversion.curves_to_bcurves = MX_LOGICAL_true;
        MND_GEOM_rep_constraints_o_t constraints = MND_GEOM_rep_constraints_o_defaults;
        constraints.impose_clamping = MX_LOGICAL_true;
        MND_BODY_output_preprocess_o_t options = MND_BODY_output_preprocess_o_defaults;
        options.spline_conversion = &conversion;
        options.representation_constraints = &constraints;
        options.ensure_pspace_loops = MX_LOGICAL_true;
        MND_BODY_output_preprocess(body, &options);
      });
}

// A ring of turned blocks whose planes and lines are all given as splines: 80 faces, then 800.
const bench::Figure kPreprocess("output preprocess of a body of spline faces, 10 times the faces",
                                bench::AtMost(13),
                                [] { return SecondsToPreprocess(200) / SecondsToPreprocess(20); });

}  // namespace
