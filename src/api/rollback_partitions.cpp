// The start and the end of VHL_RollbackHandler: choosing the partition and putting it back.
#include <utility>

#include <vormel/entity.h>
#include <vormel/errors.h>
#include <vormel/partition.h>
#include <vormel/session.h>

#include "api/error_record.h"
#include "api/operation.h"
#include "api/recovery.h"
#include "api/rollback_handler.h"
#include "api/shared_settings.h"
#include "api/trace.h"
#include "kernel/collect.h"
#include "kernel/common/entity.h"

namespace mendrix {
namespace {

// Gates both the class check in CheckTarget and the locking in LockPartitions, so the two come
// into force together.
bool ChecksTargetAndLocksPartitions() { return BehaviourAtLeast(Release(36, 1, 0)); }

// True also when the partition was current already; the kernel is then not asked to switch.
bool MakeCurrent(MX_PARTITION_t partition) {
  MX_PARTITION_t current = 0;
  MX_SESSION_ask_curr_partition(&current);
  return current == partition || MX_PARTITION_set_current(partition) == MX_ERROR_none;
}

MX_PARTITION_type_t TypeOf(MX_PARTITION_t partition) {
  MX_PARTITION_type_t type = MX_PARTITION_type_ordinary;
  MX_PARTITION_ask_type(partition, &type);
  return type;
}

// The error that the work has already recorded, if any, is the better explanation.
void RecordFailureToFinish() {
  // A recorded error keeps its code, and a mild one stays mild. With none recorded, the failure
  // becomes MND_ERROR_kernel_serious at kSerious.
  const bool hasError = GetThreadErrorCode() != MND_ERROR_no_errors;
  const bool isMild = hasError && GetThreadErrorSeverity() == Severity::kMild;
  SetApiErrorCode(hasError ? GetThreadErrorCode() : MND_ERROR_kernel_serious,
                  isMild ? Severity::kMild : Severity::kSerious);
}

void RecordExclusionLeft(MX_THREAD_exclusion_t exclusion) {
  const Severity severity =
      exclusion == MX_THREAD_exclusion_serious ? Severity::kSerious : Severity::kFatal;
  // An error of higher severity stays as it is, while one of equal or lower severity gives way to
  // the internal error.
  if (GetThreadErrorSeverity() <= severity) SetApiErrorCode(MND_ERROR_internal_error, severity);
}

}  // namespace

VHL_RollbackHandler::~VHL_RollbackHandler() {
  // StartWork sets targetPartition_ only after its early checks, so a start refused by them has no
  // partition work to undo. The bulletin board is switched off before the target check and
  // therefore has a condition of its own.
  if (targetPartition_ != 0) CleanUp([this] { Finish(); });
  if (savedBulletinStatus_) {
    CleanUp([this] { PutBackSetting([this] { MX_BB_set_status(*savedBulletinStatus_); }); });
  }
}

void VHL_RollbackHandler::Start(bool useWorkPartition, MX_PMARK_t sharedMark) {
  // Stored before the work starts, because IsPartitionFresh reads it while the partition is being
  // chosen.
  sharedMark_ = sharedMark;
  if (const int code = StartWork(useWorkPartition)) throw CKWMildErrorException(code);
}

int VHL_RollbackHandler::StartWork(bool useWorkPartition) {
  bool isRollbackOn = false;
  if (const int code = AskFlag(MX_SESSION_is_rollback_on, isRollbackOn)) return code;
  if (!isRollbackOn) return MND_ERROR_rollback_not_started;
  SwitchBulletinBoardOff();
  if (const int code = CheckTarget()) return code;

  MX_SESSION_ask_curr_partition(&startPartition_);
  const MX_ENTITY_t target = owner_.GetTargetEntity();
  if (target != MX_ENTITY_null) MX_ENTITY_ask_partition(target, &targetPartition_);
  // Without a target, or if no partition was found for it, the work belongs to the partition that
  // was current at the start.
  if (targetPartition_ == 0) targetPartition_ = startPartition_;

  // A fresh target needs no work partition, since EnterTargetPartition can make the target itself
  // light. If a work partition is wanted but cannot be created or made current, the target
  // partition is the fallback.
  const bool wantsWorkPartition = useWorkPartition &&
                                  !AnyApiInChainHasLeftWorkPartition(owner_.Enclosing()) &&
                                  !IsPartitionFresh(targetPartition_);
  if (!wantsWorkPartition || !EnterWorkPartition()) EnterTargetPartition();
  owner_.PrepareRollback();
  SetUpStartMark();
  return LockPartitions();
}

void VHL_RollbackHandler::SwitchBulletinBoardOff() {
  MX_BB_status_t status = MX_BB_status_off;
  MX_BB_ask_status(&status);
  // A board that is off already is neither saved nor noted, so the destructor has nothing to put
  // back.
  if (status == MX_BB_status_off) return;
  if (!savedBulletinStatus_) savedBulletinStatus_ = status;
  NoteSettingFound(SessionSetting::kBulletinBoard, [status] { MX_BB_set_status(status); });
  MX_BB_set_status(MX_BB_status_off);
}

int VHL_RollbackHandler::CheckTarget() const {
  const MX_ENTITY_t target = owner_.GetTargetEntity();
  // Only the outermost operation checks its target. The class found is dropped; what counts is
  // whether the kernel could name one.
  if (target == MX_ENTITY_null || owner_.Enclosing() != nullptr) return MX_ERROR_none;
  if (!ChecksTargetAndLocksPartitions()) return MX_ERROR_none;
  MX_CLASS_t targetClass = MX_CLASS_none;
  return ToMXApi::Common::AskEntityClass(target, targetClass);
}

bool VHL_RollbackHandler::EnterWorkPartition() {
  if (MX_PARTITION_create_empty(&workPartition_) != MX_ERROR_none) return false;
  MX_PARTITION_set_type(workPartition_, MX_PARTITION_type_light);
  if (MakeCurrent(workPartition_)) return true;
  // The exchange clears the member as the partition is deleted, so that no later step takes the
  // dead tag for a live work partition.
  MX_PARTITION_delete(std::exchange(workPartition_, 0));
  return false;
}

bool VHL_RollbackHandler::EnterTargetPartition() {
  const bool isCurrent = MakeCurrent(targetPartition_);
  const MX_PARTITION_type_t type = TypeOf(targetPartition_);
  // The type is saved only when it is about to change, which is how LeaveTargetPartition knows
  // whether to restore it. A partition that is light already is left alone, so entering again does
  // not overwrite the saved type.
  if (type != MX_PARTITION_type_light && IsPartitionFresh(targetPartition_)) {
    savedTargetType_ = type;
    MX_PARTITION_set_type(targetPartition_, MX_PARTITION_type_light);
  }
  return isCurrent;
}

int VHL_RollbackHandler::LockPartitions() {
  if (owner_.Enclosing() != nullptr || !owner_.IsKernelCheckedThreadSafety()) return MX_ERROR_none;
  if (!ChecksTargetAndLocksPartitions()) return MX_ERROR_none;
  // The lock object exists before Lock is called, so Finish also calls Unlock after Lock has
  // returned an error.
  lock_.emplace(PartitionLock::Partitions{.working = WorkingPartition(),
                                          .target = targetPartition_,
                                          .start = startPartition_,
                                          .workingHasSharedMark = sharedMarkAdopted_});
  return lock_->Lock(owner_);
}

// Fresh: no marks but the initial one and the shared one, which must be current.
bool VHL_RollbackHandler::IsPartitionFresh(MX_PARTITION_t partition) const {
  // Without a shared mark, one mark is fresh and two are not. With the shared mark current, two
  // are fresh and three are not. A count that cannot be read makes the partition not fresh.
  int marksAllowed = 1;
  if (sharedMark_ != 0) {
    MX_PMARK_t current = 0;
    MX_LOGICAL_t isAtMark = MX_LOGICAL_false;
    MX_PARTITION_ask_pmark(partition, &current, &isAtMark);
    if (current != sharedMark_) return false;
    ++marksAllowed;
  }
  int markCount = 0;
  return AskCount(MX_PARTITION_ask_pmarks, partition, markCount) == MX_ERROR_none &&
         markCount <= marksAllowed;
}

bool VHL_RollbackHandler::IsWorkPartitionLight() const {
  return IsPartitionFresh(WorkingPartition()) &&
         TypeOf(WorkingPartition()) == MX_PARTITION_type_light;
}

bool VHL_RollbackHandler::MoveBodiesToWorkPartition(MX_BODY_t body) {
  return MoveBodiesToWorkPartitionForSew({&body, 1});
}

bool VHL_RollbackHandler::MoveBodiesToWorkPartitionForSew(std::span<const MX_BODY_t> bodies) {
  // True means that the work can go on, in the work partition or in the target: outside a work
  // partition there is nothing to move, and after giving it up the answer is whether the target
  // became current. The first body that refuses to move ends the attempt for all, and
  // GiveUpWorkPartition takes back those already moved.
  leftWorkPartition_ = false;
  if (!IsInWorkPartition()) return true;
  if (AnyApiInChainHasLeftWorkPartition(owner_.Enclosing())) return GiveUpWorkPartition();
  for (const MX_BODY_t body : bodies) {
    if (MX_BODY_change_partition(body, workPartition_) != MX_ERROR_none) {
      return GiveUpWorkPartition();
    }
  }
  return true;
}

bool VHL_RollbackHandler::GiveUpWorkPartition() {
  leftWorkPartition_ = true;
  // The order matters: the bodies leave first, then the target is made current, and only then is
  // the emptied partition deleted. If a body stayed behind, the partition is kept but the handler
  // forgets it.
  const bool isEmpty = MoveBodiesBack();
  const bool isTargetCurrent = EnterTargetPartition();
  const MX_PARTITION_t givenUp = std::exchange(workPartition_, 0);
  if (isEmpty) MX_PARTITION_delete(givenUp);
  return isTargetCurrent;
}

// False if any body is left in the work partition, which must then not be deleted.
bool VHL_RollbackHandler::MoveBodiesBack() const {
  std::vector<MX_BODY_t> bodies;
  // A list that cannot be read counts as a failure, even if no body is seen.
  bool movedAll = Collect(MX_PARTITION_ask_bodies, workPartition_, bodies) == MX_ERROR_none;
  for (const MX_BODY_t body : bodies) {
    // The move stands to the left of the accumulated result, so one failure does not keep the
    // remaining bodies from being tried.
    movedAll &= MX_BODY_change_partition(body, targetPartition_) == MX_ERROR_none;
  }
  if (!movedAll) {
    DebugTrace("Serious Error - Can't shift parts to original partition\n");
    RecordFailureToFinish();
  }
  return movedAll;
}

// Each step is taken whatever became of those before it: a kernel that fails for good jumps out of
// the call that failed, to be taken up once the work of the innermost recovery point ends, and the
// marks and partitions are to be put back all the same. A deletion of marks cut short so is tried
// once more.
void VHL_RollbackHandler::Finish() {
  MX_THREAD_exclusion_t exclusion = MX_THREAD_exclusion_none;
  // Asked before the marks are deleted, because it needs the first of them; the answer is used in
  // the last step.
  CleanUp([&] {
    if (!marks_.empty()) exclusion = ExclusionSince(marks_.front());
  });
  // An adopted shared mark stays in marks_. With it the loop is done at size 1, without it at size
  // 0.
  const std::size_t kept = sharedMarkAdopted_ ? 1 : 0;
  for (int attempt = 0; attempt < 2 && marks_.size() > kept; ++attempt) {
    CleanUp([this] { DeleteOwnPmarks(); });
  }

  CleanUp([this] {
    if (lock_ && !lock_->Unlock()) {
      DebugTrace("Error in unlocking work partition\n");
      RecordFailureToFinish();
    }
  });
  CleanUp([this] {
    if (IsInWorkPartition()) {
      LeaveWorkPartition();
    } else {
      LeaveTargetPartition();
    }
  });

  CleanUp([&] {
    // An exclusion that arose since the first mark is recorded, and the shared mark is then not
    // advanced.
    if (exclusion != MX_THREAD_exclusion_none) {
      RecordExclusionLeft(exclusion);
    } else if (sharedMarkAdopted_) {
      AdvanceSharedPmark();
    }
  });
}

void VHL_RollbackHandler::LeaveWorkPartition() {
  const bool isEmpty = MoveBodiesBack();
  bool startExists = false;
  AskFlag(MX_PARTITION_is, startPartition_, startExists);
  // The work may have removed the start partition, in which case the target becomes current
  // instead.
  const bool hasLeft = MakeCurrent(startExists ? startPartition_ : targetPartition_);
  // Deletion is tried only once another partition is current and all bodies are out. Bodies left
  // behind were already reported by MoveBodiesBack.
  if (!hasLeft || (isEmpty && MX_PARTITION_delete(workPartition_) != MX_ERROR_none)) {
    DebugTrace("Error in killing work partition\n");
    RecordFailureToFinish();
  }
}

// As in Finish, every step is taken.
void VHL_RollbackHandler::LeaveTargetPartition() {
  for (int attempt = 0; attempt < 2 && baseMark_ != 0; ++attempt) {
    CleanUp([this] {
      DeleteKernelMarks({&baseMark_, 1});
      // Cleared only when the deletion returns, so a jump out of it leaves the mark set and brings
      // the second attempt.
      baseMark_ = 0;
    });
  }
  CleanUp([this] {
    if (savedTargetType_) MX_PARTITION_set_type(targetPartition_, *savedTargetType_);
  });
  CleanUp([this] { MakeCurrent(startPartition_); });
}

}  // namespace mendrix
