// An allocator for big arrays that are read in no particular order, such as a box tree's nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace mendrix {

// Arrays of a large page or more get memory of their own, on whole large pages, and the system is
// asked to back it with such pages where it can: a walk that jumps about several megabytes then
// finds its addresses translated far more often. Smaller arrays are allocated as usual.
template <typename T>
class LargePageAllocator {
 public:
  using value_type = T;

  // The usual size of a large page.
  static constexpr std::size_t kLargePage = std::size_t{2} << 20;

  LargePageAllocator() = default;
  template <typename U>
  LargePageAllocator(const LargePageAllocator<U>&) {}

  T* allocate(std::size_t count) {
    if (count > (SIZE_MAX - 2 * kLargePage) / sizeof(T)) throw std::bad_array_new_length();
    if (!IsLarge(count)) return std::allocator<T>{}.allocate(count);
    return static_cast<T*>(MapPages(WholePages(count)));
  }

  void deallocate(T* memory, std::size_t count) {
    if (IsLarge(count)) {
      UnmapPages(memory, WholePages(count));
    } else {
      std::allocator<T>{}.deallocate(memory, count);
    }
  }

  template <typename U>
  bool operator==(const LargePageAllocator<U>&) const {
    return true;
  }

 private:
  static bool IsLarge(std::size_t count) { return count * sizeof(T) >= kLargePage; }
  static std::size_t WholePages(std::size_t count) {
    return (count * sizeof(T) + kLargePage - 1) / kLargePage * kLargePage;
  }

#if __has_include(<sys/mman.h>)
  // A fresh mapping, so that no page of it has been touched yet as a small one. One large page
  // more is mapped than asked for, and what lies outside the aligned part is given back.
  static void* MapPages(std::size_t bytes) {
    void* mapped = mmap(nullptr, bytes + kLargePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    auto* const start = static_cast<char*>(mapped);
    const std::size_t lead =
        (kLargePage - reinterpret_cast<std::uintptr_t>(start) % kLargePage) % kLargePage;
    if (lead > 0) munmap(start, lead);
    if (lead < kLargePage) munmap(start + lead + bytes, kLargePage - lead);
#ifdef MADV_HUGEPAGE
    // Only advice: where the system has no large pages to give, the memory works as it is.
    madvise(start + lead, bytes, MADV_HUGEPAGE);
#endif
    return start + lead;
  }
  static void UnmapPages(void* memory, std::size_t bytes) { munmap(memory, bytes); }
#else
  // Aligned operator new, since the C libraries of such systems often lack aligned_alloc.
  static void* MapPages(std::size_t bytes) {
    return ::operator new (bytes, std::align_val_t{kLargePage});
  }
  static void UnmapPages(void* memory, std::size_t bytes) {
    ::operator delete (memory, bytes, std::align_val_t{kLargePage});
  }
#endif
};

}  // namespace mendrix
