#include "api/recovery.h"

#include <exception>
#include <optional>
#include <utility>

#include "api/error_record.h"

namespace mendrix {
namespace {

// A jump that CleanUp had to stop, with the record of the error that caused it.
struct DeferredJump {
  RecoveryJump jump;
  ErrorRecord error;
};

thread_local int protectedDepth = kNoRecoveryPoint;
thread_local std::optional<DeferredJump> deferredJump;

// Of several jumps, the first of those that go furthest counts.
void Defer(const RecoveryJump& jump) {
  if (deferredJump && deferredJump->jump.targetDepth <= jump.targetDepth) return;
  deferredJump = DeferredJump{jump, GetThreadErrorRecord()};
}

}  // namespace

ProtectedDepthGuard::ProtectedDepthGuard() { ++protectedDepth; }

ProtectedDepthGuard::~ProtectedDepthGuard() {
  // An exception that leaves the target makes a jump to it pointless.
  if (deferredJump && deferredJump->jump.targetDepth >= protectedDepth) deferredJump.reset();
  --protectedDepth;
}

int GetCurrentRecoveryPoint() { return protectedDepth; }

bool RunUnderRecoveryPoint(FunctionRef<void()> work) {
  const ProtectedDepthGuard point;
  try {
    work();
  } catch (const RecoveryJump& jump) {
    Defer(jump);
  }
  if (!deferredJump) return true;

  const DeferredJump due = *std::exchange(deferredJump, std::nullopt);
  StoreKernelErrorRecord(due.error);
  if (due.jump.targetDepth < protectedDepth) throw due.jump;
  return false;
}

void CleanUp(FunctionRef<void()> work) noexcept {
  const ErrorRecord cause = GetThreadErrorRecord();
  try {
    work();
  } catch (const RecoveryJump& jump) {
    Defer(jump);
  } catch (...) {
    // Nothing may leave a destructor.
  }
  // The error that is unwinding the stack is the one to report, not what follows from it.
  if (std::uncaught_exceptions() > 0 && cause.code != MND_ERROR_no_errors) {
    StoreKernelErrorRecord(cause);
  }
}

}  // namespace mendrix
