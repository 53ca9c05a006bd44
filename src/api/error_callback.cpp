/*
 * Turns the kernel's error reports into C++ exceptions while a recovery point is live, and
 * otherwise lets the failing call return its code. A CKWOutwardError installs the callback and
 * puts the thread's former ones back at its end. The memory reserve is held per thread, so the
 * callback can free it without knowing which object allocated it.
 */
#include "api/error_callback.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include <vormel/errors.h>

#include "api/error_record.h"
#include "api/recovery.h"
#include "kernel/common/memory.h"
#include "kernel/common/threads.h"
#include "kernel/unexpected.h"

namespace mendrix {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t kReserveBytes = 0x100000;

// After a serious error in one of these, the calling code cannot go on with the model as it is.
constexpr std::array kFunctionsThatThrow{
    "MX_EDGE_repair"sv, "MX_EDGE_set_precision"sv,    "MX_EDGE_set_precision_2"sv,
    "MX_FACE_repair"sv, "MX_FACE_fix_mesh_defects"sv, "MX_FACE_attach_surf_fitting"sv,
    "MND_Function"sv,   "MX_BODY_sew_bodies"sv,       "MX_BODY_fill_hole"sv};

thread_local void* memoryReserve = nullptr;

// The pointer is cleared as the block is handed over, so the owner's destructor cannot free again
// what the callback has already released.
void ReleaseReserve() { ToMXApi::Common::FreeMemory(std::exchange(memoryReserve, nullptr)); }

[[noreturn]] void Jump(const MX_ERROR_report_t& report, int targetDepth) {
  // The jump is given only its target depth, so the report must be in the thread's record before
  // the throw.
  StoreKernelErrorRecord(report);
  throw RecoveryJump{targetDepth};
}

// A kernel that is failing for good may fail the clean-up too, which must not start it again.
void TidyThread() {
  thread_local bool isTidying = false;
  if (std::exchange(isTidying, true)) return;
  CleanUp([] { MX_THREAD_tidy(); });
  isTidying = false;
}

bool ThrowsOnSeriousError(std::string_view function) {
  return std::ranges::find(kFunctionsThatThrow, function) != kFunctionsThatThrow.end();
}

}  // namespace

int KernelErrorCallback(MX_ERROR_report_t* report) {
  if (GetCurrentRecoveryPoint() == kNoRecoveryPoint) return MX_ERROR_none;

  switch (report->code) {
    case MX_ERROR_out_of_memory:
      // The reserve goes first, because tidying and unwinding may need memory themselves.
      ReleaseReserve();
      // Changed before Jump copies the report, so the record says serious whatever grade the
      // kernel gave.
      report->severity = MX_SEVERITY_serious;
      TidyThread();
      Jump(*report, kOutermostRecoveryPoint);
    case MX_ERROR_call_crashed:
    case MX_ERROR_operation_abandoned: TidyThread(); Jump(*report, GetCurrentRecoveryPoint());
    case MX_ERROR_unrecoverable: Jump(*report, kOutermostRecoveryPoint);
    default: break;
  }
  // The codes above take precedence over the severity: a crashed call reported as fatal still goes
  // to the innermost point.
  if (report->severity == MX_SEVERITY_serious && ThrowsOnSeriousError(report->function)) {
    TidyThread();
    throw CKWSeriousErrorException(report->code);
  }
  if (report->severity == MX_SEVERITY_fatal) {
    TidyThread();
    Jump(*report, kOutermostRecoveryPoint);
  }
  return MX_ERROR_none;
}

CKWOutwardError::CKWOutwardError() {
  // Asked before registering, or `replaced_` would hold this class's own handler.
  MX_THREAD_ask_error_cbs(&replaced_);
  if (MX_THREAD_register_error_cbs({.handler = KernelErrorCallback}) != MX_ERROR_none) {
    int code = MX_ERROR_none;
    int severity = MX_SEVERITY_none;
    ToMXApi::Common::AskThreadLastError(code, severity);
    ThrowIfFailed(code);
  } else if (memoryReserve == nullptr) {
    ToMXApi::Common::AllocMemory(kReserveBytes, memoryReserve);
    setAside_ = true;
  }
}

CKWOutwardError::~CKWOutwardError() {
  if (setAside_) CleanUp([] { ReleaseReserve(); });
  CleanUp([this] { MX_THREAD_register_error_cbs(replaced_); });
}

}  // namespace mendrix
