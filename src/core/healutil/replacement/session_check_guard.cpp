/*
 * Saves both session checks on construction, changes those asked for, and writes back on
 * destruction just the ones marked as changed.
 */
#include "core/healutil/replacement/session_check_guard.h"

#include <vormel/errors.h>

#include "api/recovery.h"
#include "kernel/common/session.h"

namespace mendrix {

// The saved values must stay declared before the known flags: members are initialised in
// declaration order, and a later default would overwrite the value just asked.
SessionCheckGuard::SessionCheckGuard(bool setContinuity, bool continuity, bool setSelfInt,
                                     bool selfInt)
    : continuityKnown_(ToMXApi::Common::AskSessionCheckContinuity(savedContinuity_) ==
                       MX_ERROR_none),
      selfIntKnown_(ToMXApi::Common::AskSessionCheckSelfInt(savedSelfInt_) == MX_ERROR_none) {
  // A check whose setting could not be asked is left alone: it could not be put back.
  continuityChanged_ = setContinuity && continuityKnown_;
  selfIntChanged_ = setSelfInt && selfIntKnown_;
  if (continuityChanged_) ToMXApi::Common::SetSessionCheckContinuity(continuity);
  if (selfIntChanged_) ToMXApi::Common::SetSessionCheckSelfInt(selfInt);
}

SessionCheckGuard::~SessionCheckGuard() {
  CleanUp([this] {
    if (continuityChanged_) ToMXApi::Common::SetSessionCheckContinuity(savedContinuity_);
    if (selfIntChanged_) ToMXApi::Common::SetSessionCheckSelfInt(savedSelfInt_);
  });
}

void SetSessionCheckContinuity(SessionCheckGuard& guard, bool value) {
  if (!guard.continuityKnown_) return;
  ToMXApi::Common::SetSessionCheckContinuity(value);
  // Marked even if the constructor left this check alone, so that the destructor restores the
  // value saved at construction.
  guard.continuityChanged_ = true;
}

}  // namespace mendrix
