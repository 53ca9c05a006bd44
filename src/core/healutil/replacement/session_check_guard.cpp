#include "core/healutil/replacement/session_check_guard.h"

#include "api/recovery.h"
#include "kernel/common/session.h"

namespace mendrix {

SessionCheckGuard::SessionCheckGuard(bool setContinuity, bool continuity, bool setSelfInt,
                                     bool selfInt)
    : continuityChanged_(setContinuity), selfIntChanged_(setSelfInt) {
  ToMXApi::Common::AskSessionCheckContinuity(savedContinuity_);
  ToMXApi::Common::AskSessionCheckSelfInt(savedSelfInt_);
  if (setContinuity) ToMXApi::Common::SetSessionCheckContinuity(continuity);
  if (setSelfInt) ToMXApi::Common::SetSessionCheckSelfInt(selfInt);
}

SessionCheckGuard::~SessionCheckGuard() {
  CleanUp([this] {
    if (continuityChanged_) ToMXApi::Common::SetSessionCheckContinuity(savedContinuity_);
    if (selfIntChanged_) ToMXApi::Common::SetSessionCheckSelfInt(savedSelfInt_);
  });
}

void SetSessionCheckContinuity(SessionCheckGuard& guard, bool value) {
  ToMXApi::Common::SetSessionCheckContinuity(value);
  guard.continuityChanged_ = true;
}

}  // namespace mendrix
