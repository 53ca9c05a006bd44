// Groups of surfaces that move together. Each member carries its group's tag in an attribute.
#pragma once

#include <span>

#include <vormel/types.h>

namespace mendrix {

// 0 if the kernel refuses.
MX_GROUP_t CreateGroupFromEntities(MX_PART_t part, std::span<const MX_ENTITY_t> entities);

// 0 for an entity without the attribute.
MX_GROUP_t SurfaceGroupOfEntity(MX_ENTITY_t entity);

// If both have a group, the members of the second's join the first's. False only when no model of
// the session has ever had such groups.
bool MergeSurfaceGroups(MX_ENTITY_t first, MX_ENTITY_t second);

}  // namespace mendrix
