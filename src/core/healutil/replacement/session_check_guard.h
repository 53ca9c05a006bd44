// Switching the kernel's continuity and self-intersection checks for the length of a scope.
#pragma once

namespace mendrix {

// Sets the checks that it is asked to set, and puts back those that it changed when it ends, also
// when an exception passes. A check whose setting cannot be asked is never changed. The destructor
// throws nothing.
class SessionCheckGuard {
 public:
  SessionCheckGuard(bool setContinuity, bool continuity, bool setSelfInt, bool selfInt);
  SessionCheckGuard(const SessionCheckGuard&) = delete;
  SessionCheckGuard& operator=(const SessionCheckGuard&) = delete;
  ~SessionCheckGuard();

 private:
  friend void SetSessionCheckContinuity(SessionCheckGuard& guard, bool value);

  bool savedContinuity_ = false;
  bool savedSelfInt_ = false;
  bool continuityKnown_ = false;
  bool selfIntKnown_ = false;
  bool continuityChanged_ = false;
  bool selfIntChanged_ = false;
};

// Switches the continuity check through the guard, which then restores the value that it found.
void SetSessionCheckContinuity(SessionCheckGuard& guard, bool value);

}  // namespace mendrix
