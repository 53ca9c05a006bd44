// Which tags still name entities, in lists that repairs thin out as they delete and merge.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// False for the null tag, a deleted entity and a failed query.
bool IsEntity(MX_ENTITY_t tag);
// Erases, in place and keeping the order, every tag that IsEntity refuses.
void RemoveDeadEntities(std::vector<int>& tags);

// Whether the tag names an entity of the class. The kernel is not asked about the null tag; a
// failed query gives false.
bool IsEntityOfClass(MX_ENTITY_t tag, MX_CLASS_t entityClass);

}  // namespace mendrix
