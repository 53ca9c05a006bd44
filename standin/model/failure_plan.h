// Counting the calls of kernel functions, and making chosen ones fail.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <vormel/standin.h>

namespace standin {

class FailurePlan {
 public:
  void Add(const MX_STANDIN_failure_t& failure);

  // Drops the pending failures and returns how many calls they have hit.
  int Clear();

  // Counts the call, and refuses it if a failure is due. The name must be a static string.
  void Enter(const char* function);

  // For null, the calls that a failure without a function counts.
  int CallCount(const char* function) const;

  // The function of the last call that was refused, or the empty string.
  const char* LastHit() const { return lastHit_; }

 private:
  struct Pending {
    std::string function;  // empty for any
    MX_STANDIN_failure_t failure;
  };

  std::vector<Pending> pending_;
  int hits_ = 0;
  const char* lastHit_ = "";
  std::unordered_map<const char*, int> callCounts_;
};

}  // namespace standin
