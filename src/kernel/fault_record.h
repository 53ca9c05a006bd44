// The faults that the kernel's checks report.
#pragma once

#include <algorithm>
#include <vector>

#include <vormel/errors.h>
#include <vormel/faults.h>

#include "kernel/kernel_array.h"

namespace mendrix {

// The fault limit of a check that is to report everything.
inline constexpr int kNoFaultLimit = 12345678;

// Tokens within the range of the detailed corrupt-geometry faults that stand for none.
inline constexpr MX_FAULT_t kFirstCorruptDetailGap = 25763;
inline constexpr MX_FAULT_t kSecondCorruptDetailGap = 25770;
inline constexpr MX_FAULT_t kThirdCorruptDetailGap = 25771;

struct FaultRecord {
  MX_FAULT_t token = 0;  // what is wrong
  MX_ENTITY_t entity1 = MX_ENTITY_null;
  MX_ENTITY_t entity2 = MX_ENTITY_null;  // 0 where the fault concerns one entity
  MX_VECTOR_t point{};                   // where it was found; parameters for some tokens
};

// Whether `after` is worse than `before`: more faults, or one of a kind that `before` lacks.
inline bool IsWorseFaultList(const std::vector<FaultRecord>& before,
                             const std::vector<FaultRecord>& after) {
  if (after.size() > before.size()) return true;
  return std::ranges::any_of(after, [&](const FaultRecord& fault) {
    return std::ranges::none_of(
        before, [&](const FaultRecord& earlier) { return earlier.token == fault.token; });
  });
}

// Replaces `faults` by those of check(entity, &options, &count, &array), such as
// MX_FACE_check, in the kernel's order. A failed check leaves none.
template <class Check, class Options>
int CollectFaults(Check check, MX_ENTITY_t entity, const Options& options,
                  std::vector<FaultRecord>& faults) {
  faults.clear();
  KernelArray<MX_FAULT_record_t> found;
  if (const int code = check(entity, &options, found.CountOut(), found.DataOut())) return code;
  for (const auto& [token, entity1, entity2, point] : found) {
    faults.push_back({token, entity1, entity2, point});
  }
  return MX_ERROR_none;
}

}  // namespace mendrix
