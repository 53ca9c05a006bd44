#include <vormel/group.h>

#include "capi/call.h"
#include "model/groups.h"

using namespace standin;

namespace {

// Applies the edit to each entity, and counts those whose membership it changed.
int EditMembers(bool (*edit)(Tag, Tag), Tag group, int count, const Tag* entities) {
  Checked(group, MX_CLASS_group);
  int changed = 0;
  for (Tag entity : InTags(count, entities, MX_CLASS_entity)) changed += edit(group, entity);
  return changed;
}

}  // namespace

MX_ERROR_t MX_GROUP_create_from_entities(MX_PART_t part, MX_CLASS_t member_class, int n_entities,
                                         const MX_ENTITY_t* entities, MX_GROUP_t* group) {
  return Call(__func__, [&] {
    const Tag created = CreateGroup(part, member_class);
    EditMembers(AddToGroup, created, n_entities, entities);
    Out(group) = created;
  });
}

MX_ERROR_t MX_GROUP_add_entities(MX_GROUP_t group, int n_entities, const MX_ENTITY_t* entities) {
  return Call(__func__, [&] {
    const int added = EditMembers(AddToGroup, group, n_entities, entities);
    Require(added == n_entities, MX_ERROR_unsuitable_entity, group);
  });
}

MX_ERROR_t MX_GROUP_merge_entities(MX_GROUP_t group, int n_entities, const MX_ENTITY_t* entities,
                                   int* n_added) {
  return Call(__func__,
              [&] { SetOptional(n_added, EditMembers(AddToGroup, group, n_entities, entities)); });
}

MX_ERROR_t MX_GROUP_remove_entities(MX_GROUP_t group, int n_entities, const MX_ENTITY_t* entities,
                                    int* n_removed) {
  return Call(__func__, [&] {
    SetOptional(n_removed, EditMembers(RemoveFromGroup, group, n_entities, entities));
  });
}

MX_ERROR_t MX_GROUP_ask_entities(MX_GROUP_t group, int* n_entities, MX_ENTITY_t** entities) {
  return Call(__func__, [&] { HandOut(MembersOf(group), n_entities, entities); });
}

MX_ERROR_t MX_GROUP_contains_entity(MX_GROUP_t group, MX_ENTITY_t entity, MX_LOGICAL_t* contains) {
  return Call(__func__, [&] { Out(contains) = IsInGroup(group, entity); });
}

MX_ERROR_t MX_GROUP_ask_part(MX_GROUP_t group, MX_PART_t* part) {
  return Call(__func__, [&] { Out(part) = Read<GroupRecord>(group).part; });
}

MX_ERROR_t MX_GROUP_ask_closure(MX_GROUP_t group, const MX_GROUP_ask_closure_o_t* options,
                                MX_GROUP_closure_t* status, int* n_attribs, MX_ENTITY_t** attribs) {
  return Call(__func__, [&] {
    std::vector<Tag> attributes = Read<GroupRecord>(group).header.attributes.Tags();
    Out(status) = attributes.empty() ? MX_GROUP_closure_not_reported : MX_GROUP_closure_reported;
    if (!In(options).want_attribs) attributes.clear();
    HandOut(attributes, n_attribs, attribs);
  });
}

MX_ERROR_t MX_ENTITY_ask_owning_groups(MX_ENTITY_t entity, int* n_groups, MX_GROUP_t** groups) {
  return Call(__func__, [&] { HandOut(GroupsContaining(entity), n_groups, groups); });
}

MX_ERROR_t MX_PART_ask_groups(MX_PART_t part, int* n_groups, MX_GROUP_t** groups) {
  return Call(__func__, [&] {
    HandOut(Read(Checked(part, MX_CLASS_body)).header.groups.Tags(), n_groups, groups);
  });
}
