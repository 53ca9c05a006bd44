#include "kernel/surf/classes.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "kernel/codes.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"

namespace mendrix::ToMXApi::Surf {
namespace {

int IsOneOf(std::initializer_list<MX_CLASS_t> classes, MX_SURF_t surf, bool& is) {
  MX_CLASS_t found = MX_CLASS_none;
  const int code = Common::AskEntityClass(surf, found);
  is = std::ranges::find(classes, found) != classes.end();
  return code;
}

}  // namespace

int IsElementary(MX_SURF_t surf, bool& elementary) {
  return IsOneOf({MX_CLASS_plane, MX_CLASS_cyl, MX_CLASS_cone, MX_CLASS_sphere, MX_CLASS_torus},
                 surf, elementary);
}

int IsClass4004(MX_SURF_t surf, bool& isSphere) {
  return IsOneOf({MX_CLASS_sphere}, surf, isSphere);
}
int IsClass4006(MX_SURF_t surf, bool& isBSurf) { return IsOneOf({MX_CLASS_bsurf}, surf, isBSurf); }
int IsClass4007(MX_SURF_t surf, bool& isBlend) {
  return IsOneOf({MX_CLASS_blendsf}, surf, isBlend);
}
int IsClass4008(MX_SURF_t surf, bool& isOffset) {
  return IsOneOf({MX_CLASS_offset}, surf, isOffset);
}
int IsMesh(MX_SURF_t surf, bool& isMesh) { return IsOneOf({MX_CLASS_mesh}, surf, isMesh); }

int FindBSplineBasis(MX_SURF_t surf, bool& found, MX_GEOM_t& basis) {
  found = false;
  basis = MX_ENTITY_null;
  MX_CLASS_t surfClass = MX_CLASS_none;
  if (const int code = Common::AskEntityClass(surf, surfClass)) return code;
  switch (surfClass) {
    case MX_CLASS_bsurf:
      found = true;
      basis = surf;
      return MX_ERROR_none;
    case MX_CLASS_offset: {
      MX_OFFSET_form_t form{};
      if (const int code = Common::AskOffsetRaw(surf, form)) return code;
      return FindBSplineBasis(form.base, found, basis);
    }
    case MX_CLASS_swept: return Common::IsSweptProfileBCurve(surf, found, basis);
    case MX_CLASS_spun: return Common::IsSpunProfileBCurve(surf, found, basis);
    default: return MX_ERROR_none;
  }
}

int ClassRankLess(MX_CLASS_t first, MX_CLASS_t second, bool& less) {
  constexpr std::array<MX_CLASS_t, 6> kRanking{MX_CLASS_plane, MX_CLASS_cyl,  MX_CLASS_sphere,
                                               MX_CLASS_torus, MX_CLASS_cone, MX_CLASS_swept};
  const auto firstPlace = std::ranges::find(kRanking, first);
  const auto secondPlace = std::ranges::find(kRanking, second);
  const bool firstIsRanked = firstPlace != kRanking.end();
  const bool secondIsRanked = secondPlace != kRanking.end();
  if (!firstIsRanked && !secondIsRanked) return kGoalNotReached;
  less = secondIsRanked && (!firstIsRanked || firstPlace < secondPlace);
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Surf
