/*
 * Keeps group membership in two places: the kernel group itself and an integer attribute on the
 * member that holds the group's tag. Lookups read only the attribute, so merging has to rewrite it
 * as well as add the member to the kept group. CreateGroupFromEntities writes no attribute itself.
 */
#include "core/util/relations/surface_groups.h"

#include <vormel/errors.h>

#include "kernel/collect.h"
#include "kernel/common/attributes.h"
#include "kernel/group/members.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

constexpr const char* kGroupAttdefName = "VHL_ASOLVER_SURF_GROUP_ATTRIB";
constexpr int kGroupField = 0;

MX_ATTDEF_t FindGroupDefinition() {
  MX_ATTDEF_t definition = MX_ENTITY_null;
  Common::FindAttdefNamed(kGroupAttdefName, definition);
  return definition;
}

// Null both when the definition does not exist and when the entity carries no such attribute. If
// there are several, the first one counts.
MX_ATTRIB_t GroupAttrib(MX_ENTITY_t entity) {
  const MX_ATTDEF_t definition = FindGroupDefinition();
  std::vector<MX_ATTRIB_t> attribs;
  if (definition != MX_ENTITY_null) Common::AskEntityAttribs(entity, definition, attribs);
  return attribs.empty() ? MX_ENTITY_null : attribs.front();
}

}  // namespace

MX_GROUP_t CreateGroupFromEntities(MX_PART_t part, std::span<const MX_ENTITY_t> entities) {
  MX_GROUP_t group = MX_ENTITY_null;
  return Group::CreateFromEntitiesRaw(part, CountOf(entities), entities.data(), &group) ==
                 MX_ERROR_none
             ? group
             : MX_ENTITY_null;
}

MX_GROUP_t SurfaceGroupOfEntity(MX_ENTITY_t entity) {
  MX_GROUP_t group = MX_ENTITY_null;
  if (const MX_ATTRIB_t attrib = GroupAttrib(entity))
    Common::AskAttribInt(attrib, kGroupField, 0, group);
  return group;
}

bool MergeSurfaceGroups(MX_ENTITY_t first, MX_ENTITY_t second) {
  if (FindGroupDefinition() == MX_ENTITY_null) return false;
  const MX_GROUP_t kept = SurfaceGroupOfEntity(first), absorbed = SurfaceGroupOfEntity(second);
  // Without this stop for equal groups, the loop would add members to the group they are already
  // in.
  if (kept == MX_ENTITY_null || absorbed == MX_ENTITY_null || kept == absorbed) return true;
  std::vector<int> members;
  Group::AskEntitiesVector(absorbed, members);
  for (const MX_ENTITY_t member : members) {
    const MX_ATTRIB_t attrib = GroupAttrib(member);
    // A member without the attribute is passed over and does not join the kept group.
    if (attrib == MX_ENTITY_null) continue;
    Common::SetAttribInts(attrib, kGroupField, std::span(&kept, 1));
    Group::AddEntity(kept, member);
  }
  return true;
}

}  // namespace mendrix
