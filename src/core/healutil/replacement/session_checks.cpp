/*
 * Saves the two session checks and switches them off, then writes the saved values back, by hand
 * or through a scope object.
 */
#include "core/healutil/replacement/session_checks.h"

#include <vormel/errors.h>

#include "api/recovery.h"
#include "kernel/common/session.h"

namespace mendrix {

using namespace ToMXApi;

void SwitchOffSessionChecks(SavedSessionChecks& saved) {
  // Both values are asked before either is changed, so a failed query leaves the session exactly
  // as it was.
  if (Common::AskSessionCheckContinuity(saved.continuity) != MX_ERROR_none ||
      Common::AskSessionCheckSelfInt(saved.selfIntersection) != MX_ERROR_none) {
    saved.queryFailed = true;
    return;
  }
  if (Common::SetSessionCheckContinuity(false) != MX_ERROR_none) return;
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
