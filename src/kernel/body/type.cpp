/*
 * Answers yes-or-no questions about a body, reads and sets its type, and makes a body from a
 * single point. The type questions share IsOfType, and the questions whether something exists
 * share HasAny, which looks only at a count. The other queries start from a neutral value and
 * combine the kernel's answer with its code, so that a failure reads as no. HasGeneralFeatures
 * rests on IdentifyGeneral, which treats a body that is not general as an empty result.
 */
#include "kernel/body/type.h"

#include <algorithm>

#include <vormel/attach.h>
#include <vormel/category.h>
#include <vormel/regions.h>

#include "api/scoped_mark.h"
#include "kernel/body/topology.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/common/points.h"
#include "kernel/kernel_result.h"
#include "kernel/scoped_geom.h"

namespace mendrix::ToMXApi::Body {
namespace {

// True when the type is one of those listed. The code is tested as well, so that a failed query
// cannot match.
int IsOfType(MX_BODY_t body, std::initializer_list<MX_BODY_type_t> types, bool& answer) {
  MX_BODY_type_t type = MX_BODY_type_unspecified;
  const int code = AskType(body, type);
  answer = code == MX_ERROR_none && std::ranges::count(types, type) > 0;
  return code;
}

// Takes only the length of the kernel's array: a count of 3 gives true, a count of 0 false.
template <class Query>
int HasAny(Query query, MX_PART_t part, bool& answer) {
  int count = 0;
  const int code = AskCount(query, part, count);
  answer = count > 0;
  return code;
}

}  // namespace

int AskType(MX_BODY_t body, MX_BODY_type_t& type) {
  // Set beforehand so that the caller has a defined value even if the kernel writes none.
  type = MX_BODY_type_unspecified;
  return MX_BODY_ask_type(body, &type);
}

int SetType(MX_BODY_t body, MX_BODY_type_t type, bool underMark) {
  const MX_BODY_set_type_o_t options = MX_BODY_set_type_o_defaults;
  // Has to exist before the type is changed, since the change is what it may have to roll back.
  ScopedMark mark(underMark);
  return mark.RollBackOnError(MX_BODY_set_type(body, type, &options));
}

int IsType5601(MX_BODY_t body, bool& isSolid) {
  return IsOfType(body, {MX_BODY_type_solid}, isSolid);
}

int IsType5602(MX_BODY_t body, bool& isSheet) {
  return IsOfType(body, {MX_BODY_type_sheet}, isSheet);
}

int IsType5605(MX_BODY_t body, bool& isGeneral) {
  return IsOfType(body, {MX_BODY_type_general}, isGeneral);
}

int IsType5608(MX_BODY_t body, bool& isEmpty) {
  return IsOfType(body, {MX_BODY_type_empty}, isEmpty);
}

int IsType5601Or5602(MX_BODY_t body, bool& isSolidOrSheet) {
  return IsOfType(body, {MX_BODY_type_solid, MX_BODY_type_sheet}, isSolidOrSheet);
}

// The types are tested one by one, not as a numeric range, so a new type has to be added to this
// list by hand.
int IsType5601To5604(MX_BODY_t body, bool& isSolidSheetOrWire) {
  return IsOfType(body, {MX_BODY_type_solid, MX_BODY_type_sheet, MX_BODY_type_wire},
                  isSolidSheetOrWire);
}

int IsType5602WithOneRegion(MX_BODY_t body, bool& isOpenSheet) {
  int code = IsType5602(body, isOpenSheet);
  // Covers both a failed query and a body of another type; the code tells the two apart.
  if (!isOpenSheet) return code;
  int regions = 0;
  code = CountRegions(body, regions);
  // A sheet with two regions gives false. So does a failed count, which leaves `regions` at 0.
  isOpenSheet = regions == 1;
  return code;
}

int AskConfig(MX_BODY_t body, bool& isCompound) {
  MX_BODY_config_t config = MX_BODY_config_ordinary;
  const int code = MX_BODY_ask_config(body, &config);
  // Any configuration other than the ordinary one counts as compound.
  isCompound = code == MX_ERROR_none && config != MX_BODY_config_ordinary;
  return code;
}

int HasFrames(MX_BODY_t body, bool& hasFrames) {
  return HasAny(MX_BODY_ask_frames, body, hasFrames);
}

int HasRefInstances(MX_PART_t part, bool& isInstanced) {
  return HasAny(MX_PART_ask_ref_instances, part, isInstanced);
}

int CategoriseGeom(MX_BODY_t body, bool& hasMeshGeometry) {
  const MX_TOPOL_categorise_geom_o_t options{.o_t_version = 1,
                                             .scope = MX_CATEGORY_scope_connected};
  MX_CATEGORY_t category = MX_CATEGORY_ordinary;
  const int code = MX_TOPOL_categorise_geom(body, &options, &category, nullptr);
  // Mixed geometry counts too, so true does not mean that the body is made of mesh alone.
  hasMeshGeometry =
      code == MX_ERROR_none && (category == MX_CATEGORY_mesh || category == MX_CATEGORY_mixed);
  return code;
}

int AskCurveNominalState(MX_BODY_t body, bool& nominalCurvesOn) {
  MX_NOMINAL_state_t state = MX_NOMINAL_state_off;
  const int code = MX_BODY_ask_curve_nmnl_state(body, &state);
  nominalCurvesOn = code == MX_ERROR_none && state == MX_NOMINAL_state_on;
  return code;
}

// A body that is not general gives false with MX_ERROR_none, because IdentifyGeneral leaves the
// list empty for it.
int HasGeneralFeatures(MX_BODY_t body, bool& hasFeatures) {
  std::vector<int> topols;
  std::vector<MX_GENERAL_t> reasons;
  const int code = IdentifyGeneral(body, topols, reasons);
  hasFeatures = !topols.empty();
  return code;
}

// The two lists run in parallel: reasons[i] belongs to topols[i], and both have n_topols entries.
int IdentifyGeneral(MX_BODY_t body, std::vector<int>& topols, std::vector<MX_GENERAL_t>& reasons) {
  topols.clear();
  reasons.clear();
  const MX_BODY_identify_general_o_t options{.o_t_version = 1};
  KernelResult<MX_identify_general_r_t, MX_identify_general_r_f> found;
  if (const int code = MX_BODY_identify_general(body, &options, &found)) {
    // The kernel reports a body that is not general as an error; here it becomes success with both
    // lists empty.
    return code == MX_ERROR_not_general ? MX_ERROR_none : code;
  }
  // Copied because `found` is local and its arrays must not be used after the return.
  topols.assign(found.topols, found.topols + found.n_topols);
  reasons.assign(found.reasons, found.reasons + found.n_topols);
  return MX_ERROR_none;
}

int MakeMinimumBody(const MX_VECTOR_t& position, MX_BODY_t& body) {
  body = 0;
  ScopedEntity point;
  if (const int code = Common::CreatePointRaw(position, point.Out())) return code;
  if (const int code = MX_POINT_make_minimum_body(point.Get(), &body)) return code;
  // Given up only once the body exists and uses the point. Until then the guard keeps hold of it,
  // so that a failed call does not leave a loose point behind.
  point.Release();
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Body
