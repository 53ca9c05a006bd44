/*
 * Returns kernel memory through CleanUp and builds byte arrays filled with one value.
 */
#include "kernel/kernel_array.h"

#include <algorithm>

#include <vormel/memory.h>

#include "api/recovery.h"
#include "kernel/common/memory.h"

namespace mendrix {

void FreeKernelBlock(const void* block) noexcept {
  if (block != nullptr) CleanUp([block] { MX_MEMORY_free(block); });
}

KernelByteArray::KernelByteArray(int count, unsigned char fill) {
  if (count <= 0) return;
  void* memory = nullptr;
  ToMXApi::Common::AllocMemory(static_cast<std::size_t>(count), memory);
  *DataOut() = static_cast<unsigned char*>(memory);
  // While the pointer is null, Count() stays 0 whatever is set here, so the fill writes nothing.
  SetCount(count);
  std::fill(begin(), end(), fill);
}

}  // namespace mendrix
