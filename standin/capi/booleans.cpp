// Uniting and subtracting bodies.
#include "modelling/booleans.h"

#include <vormel/booleans.h>

#include "capi/call.h"
#include "capi/tracks.h"
#include "capi/values.h"
#include "modelling/body_division.h"

using namespace standin;

MX_ERROR_t MX_BODY_boolean_2(MX_BODY_t target, int n_tools, const MX_BODY_t* tools,
                             const MX_BODY_boolean_2_o_t* options, MX_TOPOL_track_r_t* tracking,
                             MX_boolean_r_t* result) {
  return Call(__func__, [&] {
    Out(result) = {.status = MX_BOOLEAN_failed};
    Require(In(options).function == MX_BOOLEAN_FUNCTION_unite, MX_ERROR_bad_token);
    const Tracking watch;
    for (const Tag tool : InTags(n_tools, tools, MX_CLASS_body)) {
      Combine(Body(target), Body(tool), BooleanFunction::kUnite, InTolerance(options->tolerance));
    }
    HandOut(watch.Tracks(), tracking);
    HandOut(std::vector{target}, &result->n_bodies, &result->bodies);
    result->status = MX_BOOLEAN_done;
  });
}

MX_ERROR_t MX_boolean_r_f(MX_boolean_r_t* result) {
  return Call(__func__, [&] {
    Release(Out(result).bodies, Out(result).culprits);
    *result = {};
  });
}

MX_ERROR_t MX_BODY_subtract_bodies(MX_BODY_t target, int n_tools, const MX_BODY_t* tools,
                                   int* n_bodies, MX_BODY_t** bodies) {
  return Call(__func__, [&] {
    for (const Tag tool : InTags(n_tools, tools, MX_CLASS_body)) {
      Combine(Body(target), Body(tool), BooleanFunction::kSubtract, kLengthResolution);
    }
    HandOut(Disjoin(Body(target)), n_bodies, bodies);
  });
}
