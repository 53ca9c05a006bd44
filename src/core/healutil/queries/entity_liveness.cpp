/*
 * Filters tag lists by asking the kernel about each tag as it stands now, so an answer holds only
 * until the next delete or merge.
 */
#include "core/healutil/queries/entity_liveness.h"

#include <algorithm>

#include "kernel/codes.h"
#include "kernel/common/entity.h"

namespace mendrix {

bool IsEntity(MX_ENTITY_t tag) {
  MX_LOGICAL_t exists = MX_LOGICAL_false;
  return ToMXApi::Common::EntityExistsLogical(tag, exists) == MX_ERROR_none &&
         exists == MX_LOGICAL_true;
}

void RemoveDeadEntities(std::vector<int>& tags) {
  // A tag listed twice is asked about twice, and neither copy is merged away.
  std::erase_if(tags, [](int tag) { return !IsEntity(tag); });
}

bool ListHasEntityOfClass(const std::vector<int>& entities, MX_CLASS_t entityClass) {
  std::vector<MX_CLASS_t> classes;
  if (entities.empty() || ToMXApi::Common::AskEntityClasses(entities, classes) != MX_ERROR_none)
    return false;
  return std::find(classes.begin(), classes.end(), entityClass) != classes.end();
}

}  // namespace mendrix
