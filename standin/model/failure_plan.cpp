/*
 * Counts kernel calls by name and throws a Refusal when a planned failure falls due. Enter does
 * both, and counts a refused call too; Clear empties the plan but leaves the call counts.
 */
#include "model/failure_plan.h"

#include <string_view>
#include <utility>

#include "model/refusal.h"

namespace standin {
namespace {

// A release that fails leaks whatever its caller does, so it fails only when it is named.
bool Matches(std::string_view wanted, std::string_view function) {
  if (function.starts_with("MX_STANDIN_")) return false;
  if (!wanted.empty()) return wanted == function;
  return function != "MX_MEMORY_free" && !function.ends_with("_f");
}

}  // namespace

void FailurePlan::Add(const MX_STANDIN_failure_t& failure) {
  Require(failure.code != MX_ERROR_none && failure.n_to_pass >= 0, MX_ERROR_bad_argument);
  pending_.push_back({failure.function ? failure.function : "", failure});
}

int FailurePlan::Clear() {
  pending_.clear();
  return std::exchange(hits_, 0);
}

void FailurePlan::Enter(const char* function) {
  ++callCounts_[function];
  const MX_STANDIN_failure_t* due = nullptr;
  // The walk goes on after a failure is found due, so that later entries still count down their
  // passes. With n_to_pass 2 and n_to_fail 1, the third matching call is refused; a negative
  // n_to_fail never runs out.
  for (auto& [wanted, failure] : pending_) {
    if (!Matches(wanted, function)) continue;
    if (failure.n_to_pass > 0) {
      --failure.n_to_pass;
    } else if (failure.n_to_fail != 0 && !due) {
      if (failure.n_to_fail > 0) --failure.n_to_fail;
      due = &failure;
    }
  }
  if (!due) return;
  ++hits_;
  lastHit_ = function;
  throw Refusal{.code = due->code, .severity = due->severity};
}

int FailurePlan::CallCount(const char* function) const {
  int total = 0;
  for (const auto& [name, count] : callCounts_) {
    // The map's keys are pointers, so one name may have several entries; comparing the text adds
    // them up.
    if (function ? std::string_view(function) == name : Matches("", name)) total += count;
  }
  return total;
}

}  // namespace standin
