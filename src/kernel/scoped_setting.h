// Holding one of the session's flags at a value for a scope.
//
//   const ScopedSessionFlag unchecked(SessionFlag::kCheckContinuity, false, suspendCheck);
#pragma once

namespace mendrix {

enum class SessionFlag { kCheckContinuity, kCheckSelfIntersection, kCloseKnots, kGeneralTopology };

// Sets the flag only if `wanted` and it has the other value, and then sets it back on every way
// out, ignoring a failure to do so.
class ScopedSessionFlag {
 public:
  ScopedSessionFlag(SessionFlag flag, bool value, bool wanted = true);
  ScopedSessionFlag(const ScopedSessionFlag&) = delete;
  ScopedSessionFlag& operator=(const ScopedSessionFlag&) = delete;
  ~ScopedSessionFlag();

  // The kernel's code from asking and setting the flag.
  int Code() const { return code_; }

 private:
  SessionFlag flag_;
  bool saved_ = false;
  bool changed_ = false;
  int code_ = 0;
};

}  // namespace mendrix
