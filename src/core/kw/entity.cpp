/*
 * Starts a wrapper with one tag in both roles and filters fault lists by token, keeping their
 * order and what the target already holds.
 */
#include "core/kw/entity.h"

#include "api/trace.h"

namespace mendrix {

KW_Entity::KW_Entity(MX_ENTITY_t tag) : originalTag_(tag), workingTag_(tag) {
  if (tag == MX_ENTITY_null) DebugTrace(1, "Missing Entity.........\n");
}

void AppendFaultsWithToken(const std::vector<FaultRecord>& from, MX_FAULT_t token,
                           std::vector<FaultRecord>& to) {
  for (const FaultRecord& fault : from) {
    if (fault.token == token) to.push_back(fault);
  }
}

}  // namespace mendrix
