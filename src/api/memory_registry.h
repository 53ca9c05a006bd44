// The kernel memory that an operation answers for.
#pragma once

#include <set>

namespace mendrix {

// A registry of kernel memory blocks, one for each operation. Blocks still registered when it ends
// have leaked: they are traced and freed. Memory that a scope holder owns needs no registering.
class VHL_MemoryManager {
 public:
  VHL_MemoryManager() = default;
  VHL_MemoryManager(const VHL_MemoryManager&) = delete;
  VHL_MemoryManager& operator=(const VHL_MemoryManager&) = delete;
  ~VHL_MemoryManager();

  void Register(void* block) { blocks_.insert(block); }
  void Unregister(void* block) { blocks_.erase(block); }

 private:
  std::set<void*> blocks_;
};

}  // namespace mendrix
