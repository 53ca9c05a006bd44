#include "core/healutil/replacement/session_checks.h"

#include "api/recovery.h"
#include "kernel/common/session.h"

namespace mendrix {

using namespace ToMXApi;

void SwitchOffSessionChecks(SavedSessionChecks& saved) {
  if (Common::AskSessionCheckContinuity(saved.continuity) != 0 ||
      Common::AskSessionCheckSelfInt(saved.selfIntersection) != 0) {
    saved.queryFailed = true;
    return;
  }
  if (Common::SetSessionCheckContinuity(false) != 0) return;
  Common::SetSessionCheckSelfInt(false);
}

void RestoreSessionChecks(const SavedSessionChecks& saved) {
  if (saved.queryFailed) return;
  Common::SetSessionCheckContinuity(saved.continuity);
  Common::SetSessionCheckSelfInt(saved.selfIntersection);
}

SessionChecksOff::~SessionChecksOff() {
  CleanUp([this] { RestoreSessionChecks(saved_); });
}

}  // namespace mendrix
