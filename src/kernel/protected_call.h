// The bracket around the kernel operations that can fail leaving the model half changed: sewing,
// edge and face repair, surface fitting and mesh repair.
//
//   ScopedTracking tracking;
//   return ProtectedCall([&] { return MX_EDGE_repair(1, &edge, &options, &tracking); });
#pragma once

#include "api/function_ref.h"

namespace mendrix {

enum class RollBackOn { kJumpOrException, kAnyFailure };

// Runs `call` under a mark and a recovery point, and returns its code. If a kernel error jumps to
// that point, the model is rolled back and the result is that error's code; after an exception
// likewise, with MND_ERROR_kernel_rte. The thread's error record is left empty.
//
// The application's own exception is passed on after the rollback. Errors that unwind to the
// outermost recovery point pass straight through.
int ProtectedCall(FunctionRef<int()> call, RollBackOn rollBackOn = RollBackOn::kJumpOrException);

}  // namespace mendrix
