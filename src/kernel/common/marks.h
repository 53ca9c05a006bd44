// What has happened to entities since a partition mark.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Common {

// Replaces each list that is given.
int AskPMarkEntities(MX_PMARK_t mark, MX_CLASS_t entityClass, std::vector<MX_ENTITY_t>* created,
                     std::vector<MX_ENTITY_t>* changed, std::vector<MX_ENTITY_t>* deleted);

// Counts only the entities deleted since the mark.
int CountPMarkEntities(MX_PMARK_t mark, MX_CLASS_t entityClass, int& count);

}  // namespace mendrix::ToMXApi::Common
