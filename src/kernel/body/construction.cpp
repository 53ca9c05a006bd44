/*
 * Wraps the kernel's boolean, loft and hole-filling calls. Unite and MakeLoftedBody set a mark
 * before they call the kernel, so a result that counts as failed can be undone; FillHole leaves
 * that to its caller. UniteAll goes through Unite, which asks the body type before the boolean
 * because the boolean may change it.
 */
#include "kernel/body/construction.h"

#include <vormel/booleans.h>
#include <vormel/filling.h>

#include "api/kernel_option_defaults.h"
#include "api/scoped_mark.h"
#include "kernel/body/geometry.h"
#include "kernel/body/type.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/kernel_result.h"
#include "kernel/scoped_setting.h"

namespace mendrix::ToMXApi::Body {
namespace {

// Compares first, so a body that kept its type costs just one query. It asks SetType for no mark
// because Unite still holds its own at this point.
int RestoreType(MX_BODY_t body, MX_BODY_type_t wanted) {
  MX_BODY_type_t type = MX_BODY_type_unspecified;
  if (const int code = AskType(body, type)) return code;
  return type == wanted ? MX_ERROR_none : SetType(body, wanted, /*underMark=*/false);
}

}  // namespace

int Unite(MX_BODY_t target, const std::vector<int>& tools, bool keepType) {
  MX_BODY_type_t oldType = MX_BODY_type_unspecified;
  if (keepType) {
    if (const int code = AskType(target, oldType)) return code;
  }
  // Lives to the end of the function, so the flag covers the boolean, the type change and the
  // sharing of geometry alike.
  const ScopedSessionFlag generalTopology(SessionFlag::kGeneralTopology, true);
  if (const int code = generalTopology.Code()) return code;
  ScopedMark mark;
  if (!mark.Exists()) return MX_ERROR_no_mark;

  MX_BODY_boolean_2_o_t options = MX_BODY_boolean_2_o_defaults;
  KernelOptionDefaults::FillBooleanOptions(options);
  ScopedTracking tracking;
  KernelResult<MX_boolean_r_t, MX_boolean_r_f> result;
  int code = MX_BODY_boolean_2(target, CountOf(tools), tools.data(), &options, &tracking, &result);
  if (code != MX_ERROR_none) return mark.RollBackOnError(code);

  // The kernel can return no error and still report a failed boolean in the status, so both have
  // to be tested.
  if (result.status == MX_BOOLEAN_failed) {
    code = mark.RollBackOnError(MX_ERROR_boolean_failed);
  } else if (keepType) {
    code = RestoreType(target, oldType);
  }
  mark.Release();
  // The code of ShareGeom is dropped, so sharing that fails does not turn a finished union into an
  // error.
  ShareGeom(target);
  return code;
}

int UniteAll(const std::vector<int>& bodies) {
  if (bodies.empty()) return MX_ERROR_no_bodies;
  // For bodies {5, 8, 9} the target is 5 and the tools are {8, 9}. A single body is passed on with
  // an empty tool list.
  return Unite(bodies.front(), {bodies.begin() + 1, bodies.end()}, /*keepType=*/true);
}

int MakeLoftedBody(const std::vector<int>& profiles, const std::vector<int>& startVertices,
                   const std::vector<int>& guides, MX_BODY_t& body, MX_LOFT_t& status,
                   bool requireSuccess) {
  body = 0;
  status = MX_LOFT_failed;
  // Tested before the mark is set, so there is nothing to undo. Both cases return the same code
  // and differ in the status: three profiles with two start vertices give
  // MX_LOFT_vertex_count_differs.
  if (profiles.empty() || profiles.size() != startVertices.size()) {
    status = profiles.empty() ? MX_LOFT_no_profiles : MX_LOFT_vertex_count_differs;
    return MX_ERROR_unsuitable_entities;
  }
  ScopedMark mark;
  if (!mark.Exists()) return MX_ERROR_no_mark;

  MX_BODY_make_lofted_body_o_t options = MX_BODY_make_lofted_body_o_defaults;
  KernelOptionDefaults::FillLoftOptions(options);
  options.n_guides = CountOf(guides);
  // The options borrow the vector's storage, so the guides must stay unchanged until the kernel
  // call returns.
  options.guides = guides.empty() ? nullptr : guides.data();
  KernelResult<MX_BODY_tracked_loft_r_t, MX_BODY_tracked_loft_r_f> loft;
  const int code = MX_BODY_make_lofted_body(CountOf(profiles), profiles.data(),
                                            startVertices.data(), &options, &loft);
  if (code != MX_ERROR_none) return mark.RollBackOnError(code);

  status = loft.status;
  // Without requireSuccess the body is handed over whatever the status says, so the caller has to
  // read the status as well as the code.
  if (status == MX_LOFT_done || !requireSuccess) {
    body = loft.body;
  } else {
    mark.RollBack();
  }
  return MX_ERROR_none;
}

int FillHole(MX_BODY_t body, const std::vector<int>& edges, MX_BODY_t sheet, double tolerance) {
  MX_BODY_fill_hole_o_t options = MX_BODY_fill_hole_o_defaults;
  options.sheet = sheet;
  ScopedTracking tracking;
  MX_FILL_t status = MX_FILL_ok;
  KernelIntArray faces;
  return MX_BODY_fill_hole(body, CountOf(edges), edges.data(), tolerance, &options, &tracking,
                           &status, faces.CountOut(), faces.DataOut());
}

}  // namespace mendrix::ToMXApi::Body
