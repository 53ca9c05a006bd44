/*
 * Hands out zeroed memory blocks and takes them back, keeping the address of each live one in a
 * set under one mutex. The set decides what may be freed: an address that is not in it never
 * reaches std::free.
 */
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_set>
#include <utility>

#include <vormel/memory.h>
#include <vormel/standin.h>

#include "capi/blocks.h"
#include "capi/call.h"

namespace standin {
namespace {

// Blocks outlive the session, so they have a lock of their own.
std::mutex blocksLock;
std::unordered_set<const void*> blocks;

bool FreeBlock(const void* memory) {
  if (!memory) return true;
  const std::lock_guard lock(blocksLock);
  if (!blocks.erase(memory)) return false;
  std::free(const_cast<void*>(memory));
  return true;
}

}  // namespace

void* AllocateBytes(std::size_t size) {
  if (size == 0) return nullptr;
  void* const memory = std::calloc(size, 1);
  if (!memory) throw std::bad_alloc();
  const std::lock_guard lock(blocksLock);
  blocks.insert(memory);
  return memory;
}

void Free(const void* memory) { Require(FreeBlock(memory), MX_ERROR_bad_argument); }

bool IsKernelBlock(const void* memory) {
  const std::lock_guard lock(blocksLock);
  return blocks.contains(memory);
}

}  // namespace standin

using namespace standin;

MX_ERROR_t MX_MEMORY_alloc(size_t size, void** memory) {
  return Call(__func__, [&] {
    // Bound first, because an assignment evaluates its right side first: if Out threw after that,
    // the new block would have no owner.
    void*& result = Out(memory);
    result = AllocateBytes(size);
  });
}

MX_ERROR_t MX_MEMORY_free(const void* memory) {
  const MX_ERROR_t code = Call(__func__, [&] { Free(memory); });
  // The set needs no session, so this one error leads to a direct free.
  return code == MX_ERROR_no_session && FreeBlock(memory) ? MX_ERROR_none : code;
}

MX_ERROR_t MX_MEMORY_block_f(MX_MEMORY_block_t* first) {
  return Call(__func__, [&] {
    MX_MEMORY_block_t link = std::exchange(Out(first), {});
    Free(link.bytes);
    while (const MX_MEMORY_block_t* const next = link.next) {
      // Copied before next is freed, since the loop still needs its bytes and its link.
      link = *next;
      Free(link.bytes);
      Free(next);
    }
  });
}

MX_ERROR_t MX_STANDIN_count_allocations(int* n_blocks) {
  if (!n_blocks) return MX_ERROR_bad_argument;
  const std::lock_guard lock(blocksLock);
  *n_blocks = static_cast<int>(blocks.size());
  return MX_ERROR_none;
}
