/*
 * Runs an operation from construction to destruction and keeps the thread's stack of running
 * operations. The constructor pushes the operation, Execute prepares report, marks and rollback
 * and calls Run under a recovery point, and the destructor undoes unkept work and pops it.
 * Exceptions and kernel errors are turned into codes on the way out, except for those that must
 * reach the application or an enclosing operation. The free functions at the end give other code
 * access to the innermost or outermost operation's state.
 */
#include "api/operation.h"

#include <utility>

#include <vormel/entity.h>
#include <vormel/errors.h>
#include <vormel/partition.h>

#include "api/error_record.h"
#include "api/recovery.h"
#include "api/version.h"
#include "kernel/collect.h"
#include "kernel/common/threads.h"

namespace mendrix {
namespace {

// Top of this thread's stack; the rest hangs on it through enclosing_. Operations must end in the
// reverse order of their construction, as stack objects do.
thread_local VHL_API* currentOperation = nullptr;

// An operation that the library nests in one with a work partition works there too.
bool MayUseWorkPartition(Caller caller, VHL_API* enclosing) {
  return caller == Caller::kApplication || enclosing == nullptr ||
         !enclosing->GetRollbackHandler().IsInWorkPartition();
}

// Inside the handler of a run that threw: the code that the run ends with. The library's own
// exceptions carry theirs; the application's exception passes on.
int CodeOfThrownRun() {
  if (const CKWErrorException* error = HandledAs<CKWErrorException>()) return error->Code();
  MX_THREAD_tidy();
  // Rethrows the exception being handled, so it leaves Execute without a code being recorded. The
  // tidying above has to come first for that reason.
  if (HandledAs<CClientEndogenousException>()) throw;
  SetApiErrorCode(MND_ERROR_run_time_error, Severity::kSerious);
  return MND_ERROR_run_time_error;
}

// The mark must not be the partition's initial one, must be its current one, and must have no
// marks after it. A question that fails counts as a no.
bool IsNewestMark(MX_PMARK_t mark, MX_PARTITION_t partition) {
  MX_PMARK_t initial = 0;
  MX_PMARK_t current = 0;
  MX_LOGICAL_t isAtMark = MX_LOGICAL_false;
  std::vector<MX_PMARK_t> following;
  return MX_PARTITION_ask_initial_pmark(partition, &initial) == MX_ERROR_none && mark != initial &&
         MX_PARTITION_ask_pmark(partition, &current, &isAtMark) == MX_ERROR_none &&
         mark == current && Collect(MX_PMARK_ask_following, mark, following) == MX_ERROR_none &&
         following.empty();
}

// Tests from the mark outwards: first that it is a mark, then that it is the newest of its
// partition, then that the target lies in that same partition. Partitions start as 0, so an
// unanswered question ends in an error code, not in a chance match.
int CheckSharedMark(MX_PMARK_t mark, MX_ENTITY_t target) {
  bool isMark = false;
  AskFlag(MX_PMARK_is, mark, isMark);
  if (!isMark) return MND_ERROR_wrong_entity;

  MX_PARTITION_t partition = 0;
  MX_PMARK_ask_partition(mark, &partition);
  if (partition == 0 || !IsNewestMark(mark, partition)) return MND_ERROR_unsuitable_pmark;

  MX_PARTITION_t targetPartition = 0;
  MX_ENTITY_ask_partition(target, &targetPartition);
  if (targetPartition == 0) return MND_ERROR_unsuitable_entity;
  return targetPartition == partition ? MND_ERROR_no_errors : MND_ERROR_unsuitable_pmark;
}

}  // namespace

namespace {

using SetCheck = MX_ERROR_t (*)(MX_LOGICAL_t);

// The work may change any of the checks, so each is noted as found.
std::optional<MX_LOGICAL_t> Asked(MX_ERROR_t (*ask)(MX_LOGICAL_t*), SetCheck set,
                                  SessionSetting setting) {
  // A check that cannot be asked is not noted either, and its empty result makes Restore skip it.
  MX_LOGICAL_t value = MX_LOGICAL_false;
  if (ask(&value) != MX_ERROR_none) return std::nullopt;
  NoteSettingFound(setting, [set, value] { set(value); });
  return value;
}

void Restore(SetCheck set, std::optional<MX_LOGICAL_t> saved) {
  if (saved) set(*saved);
}

}  // namespace

// All three values are asked in the initialisers, before the body switches argument checks on, so
// arguments_ holds the value found and not the one set here.
VHL_API::SessionChecks::SessionChecks()
    : selfIntersection_(Asked(MX_SESSION_ask_check_self_int, MX_SESSION_set_check_self_int,
                              SessionSetting::kCheckSelfIntersection)),
      continuity_(Asked(MX_SESSION_ask_check_continuity, MX_SESSION_set_check_continuity,
                        SessionSetting::kCheckContinuity)),
      arguments_(Asked(MX_SESSION_ask_check_arguments, MX_SESSION_set_check_arguments,
                       SessionSetting::kCheckArguments)) {
  if (arguments_) MX_SESSION_set_check_arguments(MX_LOGICAL_true);
}

VHL_API::SessionChecks::~SessionChecks() {
  CleanUp([this] {
    PutBackSetting([this] {
      // Each on its own, so that a failure to restore one does not keep the others from it.
      CleanUp([this] { Restore(MX_SESSION_set_check_self_int, selfIntersection_); });
      CleanUp([this] { Restore(MX_SESSION_set_check_continuity, continuity_); });
      CleanUp([this] { Restore(MX_SESSION_set_check_arguments, arguments_); });
    });
  });
}

// enclosing_ is read before this operation is pushed, and useWorkPartition_ relies on it, so their
// order of declaration in the class matters. Failed work is undone only for the application's
// calls; a nested operation leaves that to the one around it.
VHL_API::VHL_API(Caller caller, OperationSetup setup)
    : caller_(caller),
      enclosing_(currentOperation),
      useWorkPartition_(setup.useWorkPartition && MayUseWorkPartition(caller, enclosing_)),
      undoesFailedWork_(caller == Caller::kApplication && setup.undoesFailedWork),
      chain_(setup.chain) {
  MX_THREAD_clear_last_error(nullptr);
  currentOperation = this;  // last, so that a constructor that throws leaves the stack alone
}

VHL_API::~VHL_API() {
  // A failed undo leaves what the kernel would not take back; the call has failed already.
  if (entryMark_ && !workKept_) CleanUp([this] { entryMark_->RollBack(); });
  // The members are destroyed after this body, so while they end, GetCurrentApi already gives the
  // enclosing operation.
  currentOperation = enclosing_;
}

void VHL_API::UndoUnkeptWork() {
  if (!entryMark_ || workKept_) return;
  CleanUp([this] { entryMark_->RollBack(); });
  // Dropping the mark keeps the destructor from rolling back a second time. It has its own CleanUp
  // so that it happens even if the rollback fails.
  CleanUp([this] { entryMark_.reset(); });
}

// There are three ways out. A run that returns leaves its code in `code`; one that throws gets it
// from CodeOfThrownRun; one cut short by a kernel error makes RunUnderRecoveryPoint answer false,
// and then `code` is not used, since it may still say that there were no errors.
int VHL_API::Execute() {
  int code = MND_ERROR_no_errors;
  const bool ended =
      TryOrElse([&] { return RunUnderRecoveryPoint([&] { code = PrepareAndRun(); }); },
                [&] {
                  code = CodeOfThrownRun();
                  return true;
                });
  if (ended) return code;
  // The model is in an unknown state, which only an enclosing recovery point can put right.
  if (GetCurrentRecoveryPoint() != kNoRecoveryPoint) throw RecoveryJump{GetCurrentRecoveryPoint()};
  // With no recovery point left to jump to, the outermost operation answers with what the error
  // record holds.
  return GetThreadErrorCode();
}

// Any code but zero from Prepare ends the call before Run, and goes into the error record like a
// failure of the work.
int VHL_API::PrepareAndRun() {
  if (const int code = Prepare()) {
    SetApiErrorCode(code, Severity::kMild);
    return code;
  }
  const int code = Run();
  // Success too is recorded, since it overrules any error that the work has recovered from.
  if (code != GetThreadErrorCode()) SetApiErrorCode(code, Severity::kMild);
  return code;
}

// The order matters: the shared mark is checked before the rollback handler is given it, and the
// entry mark is set last, once the handler has started. A failure before that leaves no entry
// mark, and so nothing for the destructor to undo.
int VHL_API::Prepare() {
  OpenLibraryReport(report_);
  const MX_PMARK_t sharedMark = GetSharedPmark();
  if (sharedMark != 0) {
    if (const int code = CheckSharedMark(sharedMark, GetTargetEntity())) return code;
  }
  rollback_.Start(useWorkPartition_, sharedMark);
  if (undoesFailedWork_) entryMark_.emplace();
  return MND_ERROR_no_errors;
}

// The mode is set before the test and stays set if the test fails. An unknown policy changes
// nothing.
int VHL_API::ApplyThreadSafetyPolicy(MND_thread_safety_t policy, MX_ENTITY_t entity) {
  bool isSafe = false;
  switch (policy) {
    case MND_thread_safety_chain:
      SetThreadSafetyMode(ThreadSafetyMode::kThreadChain);
      isSafe = chain_.RequireChain();
      break;
    case MND_thread_safety_held_partition:
      SetThreadSafetyMode(ThreadSafetyMode::kKernelChecked);
      ToMXApi::Common::IsPartitionHeldByThread(entity, isSafe);
      break;
    default: return MND_ERROR_bad_value;
  }
  if (!isSafe) throw CKWMildErrorException(MND_ERROR_thread_safety_conflic);
  return MND_ERROR_no_errors;
}

int VHL_API::ApplyBehaviourVersion(int requested) {
  return ErrorCodeOf(version_.ApplyUpdateVersion(requested));
}

ThreadSafetyMode VHL_API::SetThreadSafetyMode(ThreadSafetyMode mode) {
  return std::exchange(threadSafety_, mode);
}

// Only the outermost call of the application counts: one that it makes while another operation
// runs on the thread, as from a callback, is not journalled.
bool VHL_API::IsJournalled() const { return !IsInternalCall() && enclosing_ == nullptr; }

void VHL_API::JournalReceived(JournalFill fill) const {
  if (IsJournalled()) JournalCallStart(fill);
}

void VHL_API::JournalReturned(JournalFill fill) const {
  if (IsJournalled()) JournalCallEnd(fill);
}

int VHL_API::AttachErrorToDebugReport(int code, Severity severity) const {
  // For a call that is not journalled, the debug report is not touched at all.
  const bool isWritten = IsJournalled() && LogErrorToDebugReport(code, severity);
  return isWritten ? MND_ERROR_no_errors : MND_ERROR_dbg_rprt_not_started;
}

VHL_API* GetCurrentApi() { return currentOperation; }

// Follows the links outwards: with C nested in B and B in A, the answer is A.
VHL_API* GetOutermostApi() {
  VHL_API* operation = currentOperation;
  while (operation != nullptr && operation->Enclosing() != nullptr) {
    operation = operation->Enclosing();
  }
  return operation;
}

// The search includes `operation` itself; null gives false.
bool AnyApiInChainHasLeftWorkPartition(VHL_API* operation) {
  for (; operation != nullptr; operation = operation->Enclosing()) {
    if (operation->GetRollbackHandler().HasLeftWorkPartition()) return true;
  }
  return false;
}

bool AppliesThreadSafetyPolicy() { return BehaviourAtLeast(Release(36, 1, 0)); }

// Taken from the outermost operation, so that nested ones work under the version of the
// application's call. The rollback handler and track list below come from the innermost.
VHL_VersionContext* GetCurrentVersionContext() {
  return currentOperation != nullptr ? &GetOutermostApi()->GetVersionContext() : nullptr;
}

VHL_RollbackHandler* GetCurrentRollbackHandler() {
  return currentOperation != nullptr ? &currentOperation->GetRollbackHandler() : nullptr;
}

// The list for use outside operations lasts as long as the thread, and nothing here empties it
// between uses.
TrackRecordList& GetCurrentTrackList() {
  thread_local TrackRecordList listOutsideOperations;
  return currentOperation != nullptr ? currentOperation->GetTrackList() : listOutsideOperations;
}

MX_REPORT_t GetCurrentReportHolder() {
  MX_REPORT_t unheld = MX_REPORT_null;
  // A reference, so that a report opened below is stored in the operation and found there next
  // time. Outside operations it goes into a local, and each call searches again.
  MX_REPORT_t& report = currentOperation != nullptr ? currentOperation->GetReportHolder() : unheld;
  if (report == MX_REPORT_null) OpenLibraryReport(report);
  return report;
}

}  // namespace mendrix
