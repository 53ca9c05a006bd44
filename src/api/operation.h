// The base of every operation, and the thread's stack of running operations.
#pragma once

#include <optional>

#include <mendrix/base.h>

#include "api/error_callback.h"
#include "api/exceptions.h"
#include "api/library_report.h"
#include "api/memory_registry.h"
#include "api/rollback_handler.h"
#include "api/scoped_mark.h"
#include "api/session_guards.h"
#include "api/shared_settings.h"
#include "api/thread_chain_guard.h"
#include "api/track_record.h"
#include "api/version_context.h"
#include "debug/journal.h"

namespace mendrix {

// Operations that the library builds for itself are not journalled.
enum class Caller { kApplication, kLibrary };

enum class ThreadSafetyMode { kNone, kKernelChecked, kThreadChain };

struct OperationSetup {
  // Whether the work may be moved to a partition of its own: see PrepareRollback.
  bool useWorkPartition = false;
  // Calls that do no modelling take MX_THREAD_chain_concurrent.
  MX_THREAD_chain_t chain = MX_THREAD_chain_exclusive;
  // Whether an application's call that fails puts the model back where it was when the work
  // began, for the operations whose work no failure lets stand. The mark that this takes stays
  // open until the operation ends, so the others, whose marks are handed out as their work needs
  // them, go without.
  bool undoesFailedWork = false;
};

// An operation lives on the stack: it is built, has its options checked, is executed once and is
// destroyed. While it lives it handles kernel errors and owns the marks, the track list and the
// session settings; its end puts the kernel session back as it was.
class VHL_API {
 public:
  VHL_API(const VHL_API&) = delete;
  VHL_API& operator=(const VHL_API&) = delete;

  // Prepares rollback and calls Run under a recovery point. Failures come back as codes, also left
  // in the thread's error record, with two exceptions: the application's own exception passes, and
  // a kernel error that jumps out of a nested operation goes on to the enclosing recovery point.
  int Execute();

  // The call has succeeded to its end, results included, and its work stands. An application's
  // call of an operation set up to undo failed work undoes it, as the operation ends, without this.
  void KeepWork() { workKept_ = true; }

  // The entity worked on, whose partition takes the marks; 0 for the session's current partition.
  virtual MX_ENTITY_t GetTargetEntity() const { return MX_ENTITY_null; }
  // The caller's mark for the operation to use, which must be the newest of the target's partition.
  virtual MX_PMARK_t GetSharedPmark() const { return 0; }
  // Called once the working partition is chosen, to move the bodies there.
  virtual bool PrepareRollback() { return true; }

  bool IsInternalCall() const { return caller_ == Caller::kLibrary; }
  bool IsKernelCheckedThreadSafety() const {
    return threadSafety_ == ThreadSafetyMode::kKernelChecked;
  }
  bool IsWorkPartitionLight() const { return rollback_.IsWorkPartitionLight(); }

  // The operation inside which this one was built; null for the outermost.
  VHL_API* Enclosing() const { return enclosing_; }
  VHL_RollbackHandler& GetRollbackHandler() { return rollback_; }
  ThreadChainGuard& GetThreadChainGuard() { return chain_; }
  TrackRecordList& GetTrackList() { return tracks_; }
  VHL_VersionContext& GetVersionContext() { return version_; }
  MX_REPORT_t& GetReportHolder() { return report_; }

 protected:
  explicit VHL_API(Caller caller, OperationSetup setup = {});
  ~VHL_API();

  // The operation's work.
  virtual int Run() = 0;

  // Undoes, now, the work of a call that was not kept, as the operation's end would: for the
  // destructor of an operation that must then delete what it made before the work began.
  void UndoUnkeptWork();

  // The steps that all option checks share. Each returns the code for the check to return.
  //
  // Gives MND_ERROR_bad_value for an unknown policy, and throws the thread-safety conflict if the
  // thread cannot have its chain or does not hold the partition of `entity` (0: the current one).
  int ApplyThreadSafetyPolicy(MND_thread_safety_t policy, MX_ENTITY_t entity);
  // Gives MND_ERROR_unsupported_version or MND_ERROR_invalid_version for a version refused.
  int ApplyBehaviourVersion(int requested);

  // Returns the previous mode.
  ThreadSafetyMode SetThreadSafetyMode(ThreadSafetyMode mode);

  // Write the start and the end of the call to the debug report. `fill` is called only if one runs
  // and this is the application's call. The export frame ends a call that is left open.
  void JournalReceived(JournalFill fill) const;
  void JournalReturned(JournalFill fill) const;
  // Ends the journalled call with an error; MND_ERROR_dbg_rprt_not_started if there is none.
  int AttachErrorToDebugReport(int code, Severity severity = Severity::kMild) const;

 private:
  // Switches argument checks on, and afterwards restores all the checks that the work may set.
  // A check whose value could not be asked is neither changed nor restored.
  class SessionChecks {
   public:
    SessionChecks();
    ~SessionChecks();

   private:
    std::optional<MX_LOGICAL_t> selfIntersection_;
    std::optional<MX_LOGICAL_t> continuity_;
    std::optional<MX_LOGICAL_t> arguments_;
  };

  int Prepare();
  int PrepareAndRun();
  bool IsJournalled() const;

  const Caller caller_;
  VHL_API* const enclosing_;
  const bool useWorkPartition_;
  const bool undoesFailedWork_;
  bool workKept_ = false;
  ThreadSafetyMode threadSafety_ = ThreadSafetyMode::kNone;
  MX_REPORT_t report_ = MX_REPORT_null;

  // The order counts: each is still needed while those after it end.
  CKWOutwardError errorCallback_;
  // Before the chain starts and after it ends, so that the calls of other threads see this one
  // running whenever it may have changed a setting.
  SharedSettingsCall sharing_;
  ThreadChainGuard chain_;
  VHL_MemoryManager memory_;
  VHL_RollbackHandler rollback_{*this};
  // Where the work began, for undoing a failed call; it ends before the handler.
  std::optional<ScopedMark> entryMark_;
  TrackRecordList tracks_;
  VHL_VersionContext version_{this};
  CellularGuiseGuard guise_{true};
  SessionChecks checks_;
};

// The thread's innermost and outermost operation; null where none runs.
VHL_API* GetCurrentApi();
VHL_API* GetOutermostApi();

// Whether `operation`, or one that encloses it, had to give up its work partition.
bool AnyApiInChainHasLeftWorkPartition(VHL_API* operation);

// Whether the exports that once ignored their thread-safety policy apply it, by the behaviour in
// effect before the call's own version is applied.
bool AppliesThreadSafetyPolicy();

}  // namespace mendrix
