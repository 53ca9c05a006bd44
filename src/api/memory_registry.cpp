/*
 * Traces a single leak message, however many blocks are left, then frees each one.
 */
#include "api/memory_registry.h"

#include "api/trace.h"
#include "kernel/kernel_array.h"

namespace mendrix {

VHL_MemoryManager::~VHL_MemoryManager() {
  if (!blocks_.empty()) DebugTrace(1, "********LEAKS*******\n");
  for (const void* block : blocks_) FreeKernelBlock(block);
}

}  // namespace mendrix
