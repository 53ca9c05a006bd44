// Kernel memory: the one allocator behind every array that is handed out, in either direction.
#pragma once

#include <stddef.h>

#include <vormel/types.h>

MX_BEGIN_DECLS

// Gives null for a size of 0.
MX_ERROR_t MX_MEMORY_alloc(size_t size, void** memory);

// Null is harmless.
MX_ERROR_t MX_MEMORY_free(const void* memory);

// A link of a chain of bytes. The first link is the caller's; the further links and all the bytes
// are kernel memory.
typedef struct MX_MEMORY_block_t {
  struct MX_MEMORY_block_t* next;
  size_t n_bytes;
  const char* bytes;
} MX_MEMORY_block_t;

// Frees the chain and zeroes its first link.
MX_ERROR_t MX_MEMORY_block_f(MX_MEMORY_block_t* first);

MX_END_DECLS
