#include "kernel/protected_call.h"

#include <vormel/thread.h>

#include "api/error_record.h"
#include "api/recovery.h"
#include "api/scoped_mark.h"
#include "api/trace.h"
#include "kernel/codes.h"

namespace mendrix {

int ProtectedCall(FunctionRef<int()> call, RollBackOn rollBackOn) {
  ScopedMark mark;
  int code = MX_ERROR_none;
  bool returned = false;
  TryOrElse(
      [&] {
        returned = RunUnderRecoveryPoint([&] { code = call(); });
        if (!returned) code = GetThreadErrorCode();
      },
      [&] {
        if (HandledAs<CClientEndogenousException>()) {
          DebugTrace("Client threw an exception through Vormel\n");
          MX_THREAD_tidy();
          mark.RollBack();
          throw;
        }
        DebugTrace("MX Function threw a bad exception\n");
        MX_THREAD_tidy();
        code = MND_ERROR_kernel_rte;
      });
  if (!returned || (code != MX_ERROR_none && rollBackOn == RollBackOn::kAnyFailure))
    mark.RollBack();
  TakeThreadErrorRecord();
  return code;
}

}  // namespace mendrix
