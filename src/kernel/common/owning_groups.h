// The groups to which entities belong.
#pragma once

#include <set>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Common {

// Replaces `groups`. For a body these are the groups that it holds as a part, not those that have
// it as a member.
int AskOwningGroupsSet(MX_ENTITY_t entity, std::set<MX_GROUP_t>& groups);
// The same for all of the entities, up to the first that fails.
int AskOwningGroupsOfSet(const std::set<MX_ENTITY_t>& entities, std::set<MX_GROUP_t>& groups);

}  // namespace mendrix::ToMXApi::Common
