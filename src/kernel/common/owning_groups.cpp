/*
 * Gathers the groups that own one entity or several, by handing AskGroups as the query to the
 * shared collecting helpers.
 */
#include "kernel/common/owning_groups.h"

#include <vormel/group.h>

#include "kernel/collect.h"
#include "kernel/common/entity.h"

namespace mendrix::ToMXApi::Common {
namespace {

int AskGroups(MX_ENTITY_t entity, int* count, MX_GROUP_t** groups) {
  // The class is asked anew for each entity, so a set may mix bodies with other entities.
  return AskEntityClass(entity) == MX_CLASS_body
             ? MX_PART_ask_groups(entity, count, groups)
             : MX_ENTITY_ask_owning_groups(entity, count, groups);
}

}  // namespace

int AskOwningGroupsSet(MX_ENTITY_t entity, std::set<MX_GROUP_t>& groups) {
  return Collect(AskGroups, entity, groups);
}

int AskOwningGroupsOfSet(const std::set<MX_ENTITY_t>& entities, std::set<MX_GROUP_t>& groups) {
  return CollectOfAll(AskGroups, entities, groups);
}

}  // namespace mendrix::ToMXApi::Common
