#include "api/options_layout.h"

#include <cstring>

namespace mendrix {

bool ReadOptionSlots(const void* given, void* copy, const std::vector<OptionSlot>& slots) {
  const int layout = *static_cast<const int*>(given);
  if (layout < 1 || layout > *static_cast<const int*>(copy)) return false;

  std::size_t position = sizeof layout;
  for (const OptionSlot& slot : slots) {
    if (layout < slot.layouts.slot) continue;
    position = (position + slot.alignment - 1) / slot.alignment * slot.alignment;
    if (layout >= slot.layouts.from) {
      std::memcpy(static_cast<char*>(copy) + slot.offset,
                  static_cast<const char*>(given) + position, slot.size);
    }
    position += slot.size;
  }
  return true;
}

}  // namespace mendrix
