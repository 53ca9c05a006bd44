/*
 * Answers questions that can be put to any tag, and copies or deletes entities, mostly through one
 * kernel call each. AskFlag and AskValue carry the simple queries, while AskEntityPart combines
 * several of them to choose which module finds the owner. Overloads without a code fold a failure
 * into "no" or "no class".
 */
#include "kernel/common/entity.h"

#include <vormel/copy.h>
#include <vormel/entity.h>

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/geom/ownership.h"
#include "kernel/group/members.h"
#include "kernel/topol/queries.h"

namespace mendrix::ToMXApi::Common {

int EntityExists(MX_ENTITY_t tag, bool& exists) { return AskFlag(MX_ENTITY_is, tag, exists); }

int EntityExistsLogical(MX_ENTITY_t tag, MX_LOGICAL_t& exists) {
  return AskValue(MX_ENTITY_is, tag, exists);
}

bool EntityExists(MX_ENTITY_t tag) {
  bool exists = false;
  EntityExists(tag, exists);
  return exists;
}

int AskEntityClass(MX_ENTITY_t entity, MX_CLASS_t& entityClass) {
  const int code = MX_ENTITY_ask_class(entity, &entityClass);
  if (code != MX_ERROR_none) entityClass = MX_CLASS_none;
  return code;
}

MX_CLASS_t AskEntityClass(MX_ENTITY_t entity) {
  MX_CLASS_t entityClass = MX_CLASS_none;
  AskEntityClass(entity, entityClass);
  return entityClass;
}

int AskEntityClasses(std::span<const MX_ENTITY_t> entities, std::vector<MX_CLASS_t>& classes) {
  return AskValueOfAll(MX_ENTITY_ask_class, entities, classes);
}

int IsBody(MX_ENTITY_t entity, bool& isBody) {
  MX_CLASS_t entityClass = MX_CLASS_none;
  // A failure gives MX_CLASS_none, which differs from the body class, so the flag is false without
  // a separate check.
  const int code = AskEntityClass(entity, entityClass);
  isBody = entityClass == MX_CLASS_body;
  return code;
}

int IsTopol(MX_ENTITY_t entity, bool& isTopol) {
  return AskFlag(MX_ENTITY_is_topol, entity, isTopol);
}
int IsGeom(MX_ENTITY_t entity, bool& isGeom) { return AskFlag(MX_ENTITY_is_geom, entity, isGeom); }
int IsSurf(MX_ENTITY_t entity, bool& isSurf) { return AskFlag(MX_ENTITY_is_surf, entity, isSurf); }
int IsCurve(MX_ENTITY_t entity, bool& isCurve) {
  return AskFlag(MX_ENTITY_is_curve, entity, isCurve);
}

int IsCurveLogical(MX_ENTITY_t entity, MX_LOGICAL_t& isCurve) {
  return AskValue(MX_ENTITY_is_curve, entity, isCurve);
}

int CopyEntity(MX_ENTITY_t entity, MX_ENTITY_t& copy) {
  return AskValue(MX_ENTITY_copy, entity, copy);
}

void CopyEntityToPartition(MX_ENTITY_t entity, MX_ENTITY_t& copy) {
  copy = MX_ENTITY_null;
  MX_ENTITY_copy_2_o_t options{.o_t_version = 2, .want_attribs = true, .want_groups = true};
  // The copy has to be told its partition, so the entity is asked first. If that fails, `copy`
  // stays null, and as no code is returned the tag is all the caller has to go by.
  if (MX_ENTITY_ask_partition(entity, &options.partition) != MX_ERROR_none) return;
  MX_ENTITY_copy_2(entity, &options, &copy, nullptr);
}

int DeleteEntity(MX_ENTITY_t entity) {
  if (entity == MX_ENTITY_null) return MX_ERROR_unsuitable_entity;
  return MX_ENTITY_delete(1, &entity);
}

int DeleteEntities(std::span<const MX_ENTITY_t> entities) {
  return MX_ENTITY_delete(CountOf(entities), entities.data());
}

void DeleteExistingEntities(std::span<const MX_ENTITY_t> entities) {
  for (const MX_ENTITY_t entity : entities) {
    // Existence is tested just before each deletion, not once for the whole list, because deleting
    // one entity can take later ones with it. A tag listed twice is likewise skipped once its
    // first deletion has succeeded.
    if (entity != MX_ENTITY_null && EntityExists(entity)) DeleteEntity(entity);
  }
}

int AskEntityPart(MX_ENTITY_t entity, MX_PART_t& part) {
  part = MX_ENTITY_null;
  bool isOfKind = false;
  // The codes of the three kind queries are dropped and only the flag counts, so it must be false
  // after a failed query. A dead tag therefore falls through to MX_ERROR_unsuitable_entity instead
  // of giving the kernel's own code.
  if (IsTopol(entity, isOfKind); isOfKind) return Topol::AskBodyByClass(entity, part);
  if (IsGeom(entity, isOfKind); isOfKind) return Geom::AskPart(entity, part);
  if (Group::IsGroup(entity, isOfKind); isOfKind) return Group::AskPart(entity, part);
  return MX_ERROR_unsuitable_entity;
}

}  // namespace mendrix::ToMXApi::Common
