// Groups and their members.
#pragma once

#include <set>
#include <span>
#include <vector>

#include <vormel/types.h>

#include "kernel/existing.h"

namespace mendrix::ToMXApi::Group {

// False for a null or dead tag.
int IsGroup(MX_ENTITY_t tag, bool& isGroup);
int AskPart(MX_GROUP_t group, MX_PART_t& part);

// A new group in the entity's part that holds just the entity.
int CreateFromEntities(MX_ENTITY_t entity, MX_GROUP_t& group);

// An empty list succeeds without a kernel call.
int MergeEntitiesVector(MX_GROUP_t group, std::span<const MX_ENTITY_t> entities);
int RemoveEntitiesVector(MX_GROUP_t group, std::span<const MX_ENTITY_t> entities);

int AskEntitiesVector(MX_GROUP_t group, std::vector<MX_ENTITY_t>& entities);
// The members of all the groups, up to the first that fails.
int AskEntitiesSet(const std::set<MX_GROUP_t>& groups, std::set<MX_ENTITY_t>& entities,
                   Existing existing = Existing::kClear);

// The group's attributes, if the kernel reports them.
int AskClosure(MX_GROUP_t group, bool& reported, std::vector<MX_ENTITY_t>& entities);

}  // namespace mendrix::ToMXApi::Group
