// Recovery points, to which the kernel error callback unwinds after a failure that the calling
// code cannot handle. Every VHL_API::Execute and every protected call is one.
//
// The unwinding is an exception, RecoveryJump, that only its target may stop. So no other code
// writes a bare `catch (...)`: it uses TryOrElse, or CleanUp in a destructor.
#pragma once

#include "api/function_ref.h"

namespace mendrix {

// Deliberately not a std::exception. The error's code is in the thread's error record.
struct RecoveryJump {
  int targetDepth;
};

inline constexpr int kOutermostRecoveryPoint = 0;
inline constexpr int kNoRecoveryPoint = -1;

// Makes one more recovery point live; its holder must catch the jumps to it. There is no limit to
// the depth.
class ProtectedDepthGuard {
 public:
  ProtectedDepthGuard();
  ProtectedDepthGuard(const ProtectedDepthGuard&) = delete;
  ProtectedDepthGuard& operator=(const ProtectedDepthGuard&) = delete;
  ~ProtectedDepthGuard();
};

// The depth of the thread's innermost live recovery point, or kNoRecoveryPoint.
int GetCurrentRecoveryPoint();

// Runs `work` under a recovery point of its own. Answers false when a kernel error jumped to that
// point (GetThreadErrorCode says which). Exceptions, and jumps to outer points, pass through.
[[nodiscard]] bool RunUnderRecoveryPoint(FunctionRef<void()> work);

// The result of `work`, or that of `handler` if it throws anything but a recovery jump. The
// handler runs inside the catch clause, so it may `throw;`.
template <class Work, class Handler>
decltype(auto) TryOrElse(Work&& work, Handler&& handler) {
  try {
    return work();
  } catch (const RecoveryJump&) {
    throw;
  } catch (...) {
    return handler();
  }
}

// Inside the handler of TryOrElse: the exception being handled if it is an `Exception`, else null.
// The pointer is good until the handler ends.
template <class Exception>
const Exception* HandledAs() {
  try {
    throw;
  } catch (const Exception& exception) {
    return &exception;
  } catch (...) {
    return nullptr;
  }
}

// Runs the kernel calls of a destructor, swallowing their exceptions. A recovery jump, which
// cannot leave a destructor, is taken up when the work of the innermost recovery point ends.
void CleanUp(FunctionRef<void()> work) noexcept;

}  // namespace mendrix
