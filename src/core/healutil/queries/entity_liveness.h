// Which tags still name entities, in lists that repairs thin out as they delete and merge, and of
// what class they are.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// False for the null tag, a deleted entity and a failed query.
bool IsEntity(MX_ENTITY_t tag);
// Erases, in place and keeping the order, every tag that IsEntity refuses.
void RemoveDeadEntities(std::vector<int>& tags);

// False for an empty list and when the classes cannot be asked.
bool ListHasEntityOfClass(const std::vector<int>& entities, MX_CLASS_t entityClass);

}  // namespace mendrix
