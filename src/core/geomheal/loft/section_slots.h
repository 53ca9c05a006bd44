// The section curves of one loft attempt, in zeroed kernel memory.
#pragma once

#include <span>

#include <vormel/types.h>

#include "kernel/kernel_array.h"

namespace mendrix {

// Deletes the curves that it holds when it ends.
class SectionSlots {
 public:
  explicit SectionSlots(int count);
  ~SectionSlots();
  SectionSlots(const SectionSlots&) = delete;
  SectionSlots& operator=(const SectionSlots&) = delete;

  // False when the kernel had no memory to give.
  bool Exists() const { return !bytes_.empty(); }
  std::span<MX_CURVE_t> Curves() const;

 private:
  KernelByteArray bytes_;
};

}  // namespace mendrix
