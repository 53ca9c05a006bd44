// The register of the blocks of kernel memory.
#pragma once

namespace standin {

// Whether the pointer is the start of a block that has not been freed.
bool IsKernelBlock(const void* memory);

}  // namespace standin
