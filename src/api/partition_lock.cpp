#include "api/partition_lock.h"

#include <algorithm>

#include <vormel/errors.h>
#include <vormel/partition.h>

#include "api/operation.h"
#include "api/shared_settings.h"
#include "kernel/collect.h"
#include "kernel/common/threads.h"

namespace mendrix {
namespace {

bool Contains(const std::vector<MX_PARTITION_t>& partitions, MX_PARTITION_t partition) {
  return std::ranges::find(partitions, partition) != partitions.end();
}

int LockForThread(const std::vector<MX_PARTITION_t>& partitions) {
  if (partitions.empty()) return MX_ERROR_none;
  std::vector<MX_PARTITION_t> locked;
  std::vector<MX_PARTITION_t> unavailable;
  return ToMXApi::Common::LockPartitions(partitions, MX_THREAD_lock_all, MX_THREAD_wait_no, locked,
                                         unavailable);
}

}  // namespace

void DeleteKernelMarks(std::span<const MX_PMARK_t> marks) {
  if (marks.empty()) return;
  // A refused deletion has deleted nothing; one more try keeps a passing refusal from leaving the
  // marks in the application's partition.
  for (int attempt = 0; attempt < 2; ++attempt) {
    KernelArray<MX_PMARK_t> kept;
    if (MX_PMARK_delete(CountOf(marks), marks.data(), kept.CountOut(), kept.DataOut()) ==
        MX_ERROR_none) {
      return;
    }
  }
}

int PartitionLock::Lock(VHL_API& owner) {
  if (ToMXApi::Common::AskThreadPartitions(heldBefore_) != MX_ERROR_none ||
      MX_SESSION_ask_curr_partition(&currentBefore_) != MX_ERROR_none) {
    return MND_ERROR_cant_lock_partitions;
  }

  std::vector<MX_PARTITION_t> toLock;
  for (const MX_PARTITION_t partition : {partitions_.working, partitions_.target}) {
    if (partition == 0 || Contains(heldBefore_, partition) || Contains(toLock, partition)) continue;
    toLock.push_back(partition);
    MarkPresentState(partition,
                     partition == partitions_.working && partitions_.workingHasSharedMark);
  }
  if (Contains(toLock, currentBefore_)) MoveCurrentPartitionOff(toLock);

  // Without its chain the call works at once with those of other threads, and with the same
  // session settings; while the chain runs, its guards can still put back what they changed.
  VHL_VersionContext& version = owner.GetVersionContext();
  if (owner.GetThreadChainGuard().IsStarted() &&
      !ShareBehaviourOutsideChain(version.GetKernelVersion())) {
    return MND_ERROR_thread_safety_conflic;
  }
  const bool stoppedChain = owner.GetThreadChainGuard().StopChain();
  const int code = LockForThread(toLock);
  if (code == MX_ERROR_none) locked_ = toLock;

  // The kernel's behaviour settings were local to the chain.
  const bool hasBehaviour =
      !stoppedChain || version.ApplyUpdateVersion(version.GetVersion()) == VersionOutcome::kApplied;

  if (code == MX_ERROR_partition_locked) return MND_ERROR_thread_safety_conflic;
  if (code != MX_ERROR_none || !hasBehaviour) return MND_ERROR_cant_lock_partitions;
  return MND_ERROR_no_errors;
}

bool PartitionLock::Unlock() {
  bool succeeded = locked_.empty() || ReleaseLocks();
  if (currentBefore_ != 0) succeeded &= MX_PARTITION_set_current(currentBefore_) == MX_ERROR_none;
  if (sparePartition_ != 0) succeeded &= MX_PARTITION_delete(sparePartition_) == MX_ERROR_none;
  DeleteKernelMarks(marksMade_);
  return succeeded;
}

// The kernel locks and unlocks a partition only while it stands at a mark.
void PartitionLock::MarkPresentState(MX_PARTITION_t partition, bool mayAdvance) {
  MX_PMARK_t current = 0;
  MX_LOGICAL_t isAtMark = MX_LOGICAL_false;
  if (MX_PARTITION_ask_pmark(partition, &current, &isAtMark) != MX_ERROR_none || isAtMark) return;

  MX_PMARK_t preceding = 0;
  if (mayAdvance) MX_PMARK_ask_preceding(current, &preceding);
  MX_PMARK_t mark = 0;
  if (preceding != 0) {
    MX_PARTITION_advance_pmark(partition, &mark);
  } else if (MX_PARTITION_make_pmark(partition, &mark) == MX_ERROR_none) {
    marksMade_.push_back(mark);
  }
}

// Nor does it lock the session's current partition.
void PartitionLock::MoveCurrentPartitionOff(const std::vector<MX_PARTITION_t>& toLock) {
  bool startExists = false;
  AskFlag(MX_PARTITION_is, partitions_.start, startExists);
  if (startExists && !Contains(toLock, partitions_.start) &&
      MX_PARTITION_set_current(partitions_.start) == MX_ERROR_none) {
    return;
  }
  if (MX_PARTITION_create_empty(&sparePartition_) == MX_ERROR_none) {
    MX_PARTITION_set_current(sparePartition_);
  }
}

// The kernel can only unlock all of a thread's partitions, so the application's are locked again.
bool PartitionLock::ReleaseLocks() {
  for (const MX_PARTITION_t partition : locked_) MarkPresentState(partition, /*mayAdvance=*/true);
  std::vector<MX_PARTITION_t> unlocked;
  return ToMXApi::Common::UnlockPartitions(unlocked) == MX_ERROR_none &&
         LockForThread(heldBefore_) == MX_ERROR_none;
}

}  // namespace mendrix
