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

  // Sets the flag back now and gives the kernel's code of doing so; where nothing was changed,
  // Code(). A flag that could not be set back is tried again on the way out.
  int Restore();

 private:
  SessionFlag flag_;
  bool saved_ = false;
  bool changed_ = false;
  int code_ = 0;
};

}  // namespace mendrix
