/*
 * Builds the exception for both forms, leaving unset fields, the severity included, at their
 * defaults.
 */
#include "model/refusal.h"

#include <utility>

namespace standin {

void Refuse(MX_ERROR_t code, Tag entity) { throw Refusal{.code = code, .entity = entity}; }

void RefuseNaming(MX_ERROR_t code, std::vector<Tag> culprits) {
  throw Refusal{.code = code, .culprits = std::move(culprits)};
}

}  // namespace standin
