/*
 * Asks the kernel once for the entities created, changed and deleted since a mark, and copies the
 * wanted lists into vectors. The count is taken from the same query with only the deleted list
 * requested.
 */
#include "kernel/common/marks.h"

#include <vormel/partition.h>

#include "kernel/collect.h"

namespace mendrix::ToMXApi::Common {

int AskPMarkEntities(MX_PMARK_t mark, MX_CLASS_t entityClass, std::vector<MX_ENTITY_t>* created,
                     std::vector<MX_ENTITY_t>* changed, std::vector<MX_ENTITY_t>* deleted) {
  const MX_PMARK_ask_entities_o_t options{.o_t_version = 1,
                                          .entity_class = entityClass,
                                          .want_deleted = deleted != nullptr,
                                          .want_changed = changed != nullptr,
                                          .want_created = created != nullptr};
  // These own the kernel's arrays and release them on return. The call takes them in the order
  // deleted, changed, created, the reverse of this function's parameters.
  KernelIntArray gone, altered, made;
  const int code =
      MX_PMARK_ask_entities(mark, &options, gone.CountOut(), gone.DataOut(), altered.CountOut(),
                            altered.DataOut(), made.CountOut(), made.DataOut());
  // The lists are assigned before the code is returned, so even a failure replaces their old
  // contents.
  if (created != nullptr) created->assign(made.begin(), made.end());
  if (changed != nullptr) changed->assign(altered.begin(), altered.end());
  if (deleted != nullptr) deleted->assign(gone.begin(), gone.end());
  return code;
}

int CountPMarkEntities(MX_PMARK_t mark, MX_CLASS_t entityClass, int& count) {
  std::vector<MX_ENTITY_t> deleted;
  const int code = AskPMarkEntities(mark, entityClass, nullptr, nullptr, &deleted);
  count = CountOf(deleted);
  return code;
}

}  // namespace mendrix::ToMXApi::Common
