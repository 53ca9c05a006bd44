// Switching off the kernel's continuity and self-intersection checks while geometry is swapped.
#pragma once

namespace mendrix {

// What the checks were before they were switched off, each true when on.
struct SavedSessionChecks {
  bool continuity = true;
  bool selfIntersection = true;
  // A check could not be asked, so nothing was switched off and nothing is to be written back.
  bool queryFailed = false;
};

// Records both checks and switches both off. After a failed query, or a refused switch, it goes no
// further.
void SwitchOffSessionChecks(SavedSessionChecks& saved);

// Writes both recorded values back, each whatever became of the other; nothing after a failed
// query.
void RestoreSessionChecks(const SavedSessionChecks& saved);

// The two in a scope.
class SessionChecksOff {
 public:
  SessionChecksOff() { SwitchOffSessionChecks(saved_); }
  SessionChecksOff(const SessionChecksOff&) = delete;
  SessionChecksOff& operator=(const SessionChecksOff&) = delete;
  ~SessionChecksOff();

 private:
  SavedSessionChecks saved_;
};

}  // namespace mendrix
