#include "kernel/geom/ownership.h"

#include <algorithm>

#include <vormel/attach.h>
#include <vormel/category.h>
#include <vormel/errors.h>
#include <vormel/geom.h>

#include "kernel/body/type.h"
#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/curve/users.h"
#include "kernel/scoped_geom.h"
#include "kernel/select.h"
#include "kernel/surf/faces.h"

namespace mendrix::ToMXApi::Geom {

namespace {

enum class Kind { kNoGeometry, kCurve, kSurface, kPoint };

// Geometry that is neither curve, surface nor point is an unsuitable entity.
int AskKind(MX_GEOM_t geom, Kind& kind) {
  kind = Kind::kNoGeometry;
  bool isGeometry = false;
  if (const int code = Common::IsGeom(geom, isGeometry); code != MX_ERROR_none || !isGeometry)
    return code;
  if (Passes(Common::IsCurve, geom)) {
    kind = Kind::kCurve;
  } else if (Passes(Common::IsSurf, geom)) {
    kind = Kind::kSurface;
  } else if (Common::AskEntityClass(geom) == MX_CLASS_point) {
    kind = Kind::kPoint;
  } else {
    return MX_ERROR_unsuitable_entity;
  }
  return MX_ERROR_none;
}

// Everything that `related` reaches from `start`.
template <class Relation>
int AskClosure(MX_GEOM_t start, Relation related, std::set<int>& reached) {
  reached.clear();
  std::vector<int> pending{start};
  std::vector<int> next;
  while (!pending.empty()) {
    const MX_GEOM_t geom = pending.back();
    pending.pop_back();
    if (const int code = related(geom, next)) return code;
    for (const MX_GEOM_t found : next) {
      if (reached.insert(found).second) pending.push_back(found);
    }
  }
  return MX_ERROR_none;
}

bool HasNoUserOfClass(MX_GEOM_t geom, MX_CLASS_t userClass) {
  std::vector<int> users;
  return AskUsingTopols(geom, users) == MX_ERROR_none &&
         std::ranges::all_of(users, [&](MX_TOPOL_t user) {
           MX_CLASS_t found = MX_CLASS_none;
           return Common::AskEntityClass(user, found) == MX_ERROR_none && found != userClass;
         });
}

// The flag that `ask` gives for the geometry's part; false without one.
int AskOfPart(MX_GEOM_t geom, int (*ask)(MX_BODY_t, bool&), bool& flag) {
  flag = false;
  MX_PART_t part = MX_ENTITY_null;
  if (const int code = AskPart(geom, part); code != MX_ERROR_none || part == MX_ENTITY_null)
    return code;
  const int code = ask(part, flag);
  if (code != MX_ERROR_none) flag = false;
  return code;
}

}  // namespace

int AskDependentsVector(MX_GEOM_t geom, std::vector<int>& dependents) {
  return Collect(MX_GEOM_ask_dependents, geom, dependents);
}

int AskDependentsSet(MX_GEOM_t geom, std::set<int>& dependents) {
  return AskClosure(geom, AskDependentsVector, dependents);
}

int AskOwnersVector(MX_GEOM_t geom, std::vector<int>& owners) {
  return Collect(MX_GEOM_ask_geom_owners, geom, owners);
}

int AskOwnersSet(MX_GEOM_t geom, std::set<int>& owners) {
  return AskClosure(geom, AskOwnersVector, owners);
}

int AskDependentsNotUsedByClass(MX_GEOM_t geom, MX_CLASS_t userClass,
                                std::vector<int>& dependents) {
  const int code = AskDependentsVector(geom, dependents);
  std::erase_if(dependents, [&](int dependent) { return !HasNoUserOfClass(dependent, userClass); });
  return code;
}

int AskDependentsNotUsedByClassSet(MX_GEOM_t geom, MX_CLASS_t userClass,
                                   std::set<int>& dependents) {
  const auto related = [userClass](MX_GEOM_t from, std::vector<int>& found) {
    return AskDependentsNotUsedByClass(from, userClass, found);
  };
  return AskClosure(geom, related, dependents);
}

int AskUsingTopols(MX_GEOM_t geom, std::vector<int>& topols) {
  topols.clear();
  Kind kind{};
  if (const int code = AskKind(geom, kind)) return code;
  switch (kind) {
    case Kind::kCurve:
      Curve::AskUsers(geom, topols);
      return Collect(MX_CURVE_ask_edges_nmnl, geom, topols, Existing::kKeep);
    case Kind::kSurface: return Surf::AskFacesVector(geom, topols);
    case Kind::kPoint: return AskValueOfAll(MX_POINT_ask_vertex, std::span(&geom, 1), topols);
    case Kind::kNoGeometry: break;
  }
  return MX_ERROR_none;
}

int CountUsingTopols(MX_GEOM_t geom, int& count) {
  std::vector<int> topols;
  const int code = AskUsingTopols(geom, topols);
  count = CountOf(topols);
  return code;
}

int IsUsed(MX_GEOM_t geom, bool& used) {
  used = true;
  Kind kind{};
  if (const int code = AskKind(geom, kind); code != MX_ERROR_none || kind == Kind::kNoGeometry)
    return code;
  std::vector<int> users;
  const int code =
      kind == Kind::kCurve ? Curve::AskEdgesVector(geom, users) : AskUsingTopols(geom, users);
  if (code == MX_ERROR_none) used = !users.empty() && users.front() != MX_ENTITY_null;
  return code;
}

int AskPart(MX_GEOM_t geom, MX_PART_t& part) {
  if (Passes(Common::IsSurf, geom)) return MX_SURF_ask_part(geom, &part);
  if (Passes(Common::IsCurve, geom)) return MX_CURVE_ask_part(geom, &part);
  return MX_POINT_ask_part(geom, &part);
}

int IsInBodyPart(MX_GEOM_t geom, bool& inCompoundBody) {
  const int code = AskOfPart(geom, Body::AskConfig, inCompoundBody);
  if (code != MX_ERROR_no_single_owner) return code;
  inCompoundBody = true;
  return MX_ERROR_none;
}

int CheckCategory(MX_GEOM_t geom, bool& hasMeshGeometry) {
  hasMeshGeometry = false;
  const MX_GEOM_ask_geom_category_o_t options{.o_t_version = 1};
  MX_CATEGORY_t category = MX_CATEGORY_ordinary;
  if (const int code = MX_GEOM_ask_geom_category(geom, &options, &category)) return code;
  hasMeshGeometry = category == MX_CATEGORY_mesh || category == MX_CATEGORY_mixed;
  return hasMeshGeometry ? MX_ERROR_none : AskOfPart(geom, Body::CategoriseGeom, hasMeshGeometry);
}

int DeleteSingle(MX_GEOM_t geom) { return MX_GEOM_delete_single(geom); }

int DeleteSinglesArray(int count, const MX_GEOM_t* geoms) {
  DeleteEachHeld<ScopedSingleGeomTag>({geoms, static_cast<std::size_t>(std::max(count, 0))},
                                      DeleteSingle);
  return MX_ERROR_none;
}

int DeleteSingles(const std::vector<int>& geoms) {
  return DeleteSinglesArray(CountOf(geoms), geoms.data());
}

int DeleteWithOwners(MX_GEOM_t geom) {
  std::vector<int> owners;
  if (const int code = AskOwnersVector(geom, owners)) return code;
  if (owners.empty()) return ScopedEntity(geom).DeleteNow(Common::DeleteEntity);
  if (owners.size() > 1) return MX_ERROR_none;
  bool isCurve = false;
  if (const int code = Common::IsCurve(geom, isCurve); code != MX_ERROR_none || !isCurve)
    return code;
  MX_CLASS_t ownerClass = MX_CLASS_none;
  if (const int code = Common::AskEntityClass(owners.front(), ownerClass)) return code;
  return ownerClass == MX_CLASS_trcurve ? DeleteWithOwners(owners.front()) : MX_ERROR_none;
}

int DeleteIfUnused(MX_GEOM_t geom) {
  if (!Common::EntityExists(geom)) return MX_ERROR_none;
  bool used = true;
  if (const int code = IsUsed(geom, used); code != MX_ERROR_none || used) return code;
  return DeleteWithOwners(geom);
}

}  // namespace mendrix::ToMXApi::Geom
