/*
 * Asks the kernel whether two faces coincide and reduces its answer to flags for coincidence and
 * opposite sense. IsCoincidentWithin can first rule out faces of the same body, then leaves the
 * test to IsCoincident.
 */
#include "kernel/face/coincidence.h"

#include <vormel/errors.h>
#include <vormel/face_geometry.h>

#include "kernel/face/queries.h"

namespace mendrix::ToMXApi::Face {

int IsCoincident(MX_FACE_t first, MX_FACE_t second, double tolerance, bool& coincident,
                 bool* oppositeSense) {
  const MX_FACE_is_coincident_o_t options{.o_t_version = 2};
  MX_COINCIDENCE_t result = MX_COINCIDENCE_none;
  MX_VECTOR_t position{};
  // For a face and itself the kernel is not asked: `result` stays at none, so the answer is false
  // without an error.
  const int code = first == second ? 0
                                   : MX_FACE_is_coincident(first, second, tolerance, &options,
                                                           &result, &position);
  const bool opposite = code == MX_ERROR_none && result == MX_COINCIDENCE_opposite_sense;
  coincident = opposite || (code == MX_ERROR_none && result == MX_COINCIDENCE_same_sense);
  if (oppositeSense) *oppositeSense = opposite;
  return code;
}

int IsCoincidentWithin(MX_FACE_t first, MX_FACE_t second, double tolerance, bool differentBodies,
                       bool& coincident) {
  coincident = false;
  if (differentBodies && first != second) {
    MX_BODY_t firstBody = MX_ENTITY_null, secondBody = MX_ENTITY_null;
    if (const int code = AskBody(first, firstBody)) return code;
    // One return serves two cases: a failed query gives its error, and a shared body gives
    // MX_ERROR_none with `coincident` still false.
    if (const int code = AskBody(second, secondBody);
        code != MX_ERROR_none || firstBody == secondBody)
      return code;
  }
  return IsCoincident(first, second, tolerance, coincident);
}

}  // namespace mendrix::ToMXApi::Face
