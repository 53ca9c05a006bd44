/*
 * Wide code may run only when the processor has AVX2, which is asked once, and a process-wide
 * switch, on from the start, still allows it.
 */
#include "core/fit/solver/wide_lanes.h"

#include <atomic>

namespace mendrix {
namespace {

std::atomic<bool>& Allowed() {
  static std::atomic<bool> allowed{true};
  return allowed;
}

}  // namespace

bool HasWideLanes() {
#if MENDRIX_WIDE_LANES
  static const bool present = __builtin_cpu_supports("avx2");
  return present && Allowed().load(std::memory_order_relaxed);
#else
  return false;
#endif
}

void AllowWideLanes(bool allowed) { Allowed().store(allowed, std::memory_order_relaxed); }

}  // namespace mendrix
