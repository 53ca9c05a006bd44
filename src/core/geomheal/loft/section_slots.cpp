/*
 * Carves one zeroed byte array into a row of curve handles that callers fill in place through the
 * span; the destructor deletes each one that is not null.
 */
#include "core/geomheal/loft/section_slots.h"

#include "api/recovery.h"
#include "kernel/common/entity.h"

namespace mendrix {

SectionSlots::SectionSlots(int count) : bytes_(count * static_cast<int>(sizeof(MX_CURVE_t)), 0) {}

SectionSlots::~SectionSlots() {
  for (const MX_CURVE_t curve : Curves()) {
    if (curve != MX_ENTITY_null) CleanUp([curve] { ToMXApi::Common::DeleteEntity(curve); });
  }
}

std::span<MX_CURVE_t> SectionSlots::Curves() const {
  return {reinterpret_cast<MX_CURVE_t*>(bytes_.data()), bytes_.size() / sizeof(MX_CURVE_t)};
}

}  // namespace mendrix
