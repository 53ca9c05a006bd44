// The marks of VHL_RollbackHandler.
#include <algorithm>

#include <vormel/errors.h>
#include <vormel/partition.h>
#include <vormel/thread.h>

#include "api/operation.h"
#include "api/recovery.h"
#include "api/rollback_handler.h"
#include "api/trace.h"
#include "kernel/collect.h"

namespace mendrix {
namespace {

// The base mark is renewed after this many marks, so that the history behind it can be merged.
constexpr int kMarksPerBaseMark = 100;
// Released marks are deleted only in runs of this length.
constexpr std::size_t kShortestRunToDelete = 10;

bool SharesMarksOnlyInLightPartitions() { return BehaviourAtLeast(Release(38, 1, 1)); }

bool IsPmark(MX_PMARK_t tag) {
  bool isMark = false;
  AskFlag(MX_PMARK_is, tag, isMark);
  return isMark;
}

MX_THREAD_exclusion_t HeldExclusion() {
  MX_THREAD_exclusion_t exclusion = MX_THREAD_exclusion_none;
  MX_THREAD_ask_exclusion(&exclusion);
  return exclusion;
}

bool GoToPmark(MX_PMARK_t mark) {
  return TryOrElse([mark] { return MX_PMARK_goto(mark) == MX_ERROR_none; },
                   [] {
                     if (HandledAs<CKWErrorException>()) throw;
                     MX_THREAD_tidy();
                     if (HandledAs<CClientEndogenousException>()) throw;
                     return false;
                   });
}

}  // namespace

// A nested operation goes on with the application's mark if the enclosing one is not using it.
void VHL_RollbackHandler::SetUpStartMark() {
  if (sharedMark_ != 0) {
    AdoptSharedPmark(sharedMark_);
  } else if (owner_.Enclosing() != nullptr && !IsInWorkPartition()) {
    const VHL_RollbackHandler& outer = owner_.Enclosing()->GetRollbackHandler();
    if (outer.sharedMarkAdopted_ && outer.marks_.size() == 1 && outer.MayAdvanceNewestPmark()) {
      AdoptSharedPmark(outer.sharedMark_);
    }
  }
}

void VHL_RollbackHandler::AdoptSharedPmark(MX_PMARK_t mark) {
  sharedMark_ = IsPmark(mark) ? mark : 0;
  if (sharedMark_ == 0 || baseMark_ != 0 || !marks_.empty()) return;
  MX_PARTITION_t partition = 0;
  MX_PMARK_ask_partition(mark, &partition);
  if (partition != WorkingPartition()) return;
  if (SharesMarksOnlyInLightPartitions() && !IsWorkPartitionLight()) return;

  marks_.push_back(mark);
  RecordExclusion(mark);
  keepLastMark_ = false;
  sharedMarkAdopted_ = true;
}

bool VHL_RollbackHandler::MakePmark(MX_PMARK_t& mark, bool keep) {
  mark = 0;
  if (MayAdvanceNewestPmark()) MX_PARTITION_advance_pmark(WorkingPartition(), &mark);
  if (mark == 0) mark = MakeNewPmark();
  if (mark == 0) return false;
  RecordExclusion(mark);
  keepLastMark_ = keep;
  ++marksSinceBase_;
  openMarks_[mark] = keep;
  return true;
}

bool VHL_RollbackHandler::MayAdvanceNewestPmark() const {
  if (keepLastMark_ || marks_.empty()) return false;
  // A rollback makes its mark the newest again, and its holder may want to return there once more.
  const auto open = openMarks_.find(marks_.back());
  if (open != openMarks_.end() && open->second) return false;

  // The kernel advances the current mark, which an application's callback may have made.
  MX_PMARK_t current = 0;
  MX_LOGICAL_t isAtMark = MX_LOGICAL_false;
  MX_PARTITION_ask_pmark(WorkingPartition(), &current, &isAtMark);
  return current == marks_.back();
}

MX_PMARK_t VHL_RollbackHandler::MakeNewPmark() {
  const bool isFirstMark = marks_.empty() && baseMark_ == 0 && !sharedMarkAdopted_;
  if (isFirstMark && !IsInWorkPartition() && !IsWorkPartitionLight()) {
    MX_PARTITION_make_pmark(WorkingPartition(), &baseMark_);
    if (baseMark_ != 0) RecordExclusion(baseMark_);
  }
  MX_PMARK_t mark = 0;
  MX_PARTITION_make_pmark(WorkingPartition(), &mark);
  if (mark != 0) marks_.push_back(mark);
  return mark;
}

bool VHL_RollbackHandler::ReleasePmark(MX_PMARK_t mark, bool clearExclusion) {
  if (mark == 0) return false;
  keepLastMark_ = false;
  openMarks_.erase(mark);
  if (clearExclusion) ClearExclusion(mark);

  // Once the oldest mark is given up, so are all the others, unless one has outlived it.
  const bool endsAllMarks = !marks_.empty() && mark == marks_.front() && openMarks_.empty();
  if (!endsAllMarks) {
    DeleteReleasedRun(mark);
  } else if (baseMark_ != 0 && marksSinceBase_ > kMarksPerBaseMark) {
    RotateBasePmark();
  } else if (sharedMarkAdopted_) {
    DeletePmarks(1, marks_.size());
  } else {
    DeletePmarks(0, marks_.size() - 1);
  }
  return true;
}

void VHL_RollbackHandler::RotateBasePmark() {
  std::swap(baseMark_, marks_.back());
  marksSinceBase_ = 0;
  keepLastMark_ = true;
  DeletePmarks(0, marks_.size());
}

// Deletes the released marks between the last open one and the newest, if there are enough.
void VHL_RollbackHandler::DeleteReleasedRun(MX_PMARK_t released) {
  if (marks_.size() <= openMarks_.size() + kShortestRunToDelete || marks_.back() == released)
    return;
  const std::size_t ownMarksStart = sharedMarkAdopted_ ? 1 : 0;
  const std::size_t newest = marks_.size() - 1;
  std::size_t first = marks_.size();
  while (first > ownMarksStart && !openMarks_.contains(marks_[first - 1])) --first;
  if (first + kShortestRunToDelete <= newest) DeletePmarks(first, newest);
}

void VHL_RollbackHandler::DeletePmarks(std::size_t first, std::size_t end) {
  const auto from = marks_.begin() + static_cast<std::ptrdiff_t>(first);
  const auto to = marks_.begin() + static_cast<std::ptrdiff_t>(end);
  const std::span<const MX_PMARK_t> run(from, to);
  DeleteKernelMarks(run);
  for (const MX_PMARK_t mark : run) {
    openMarks_.erase(mark);
    marksUnderExclusion_.erase(mark);
  }
  marks_.erase(from, to);
}

bool VHL_RollbackHandler::RollBackToPmark(MX_PMARK_t mark) {
  if (!IsPmark(mark)) return false;
  SwitchBulletinBoardOff();
  if (!GoToPmark(mark)) return false;
  const auto position = std::ranges::find(marks_, mark);
  if (position != marks_.end()) {
    DeletePmarks(static_cast<std::size_t>(position - marks_.begin()) + 1, marks_.size());
  }
  return true;
}

void VHL_RollbackHandler::DeleteOwnPmarks() {
  if (marks_.empty()) {
    DebugTrace("No pmarks needed for API\n");
  } else if (sharedMarkAdopted_ && marks_.size() == 1) {
    DebugTrace("No pmarks has been created by the API\n");
  } else {
    DeletePmarks(sharedMarkAdopted_ ? 1 : 0, marks_.size());
  }
}

void VHL_RollbackHandler::AdvanceSharedPmark() const {
  MX_PMARK_t current = 0;
  MX_LOGICAL_t isAtMark = MX_LOGICAL_false;
  MX_PARTITION_ask_pmark(targetPartition_, &current, &isAtMark);
  if (current == sharedMark_ && isAtMark) MX_PARTITION_advance_pmark(targetPartition_, &current);
}

void VHL_RollbackHandler::RecordExclusion(MX_PMARK_t mark) {
  if (HeldExclusion() == MX_THREAD_exclusion_none) {
    marksUnderExclusion_.erase(mark);
  } else {
    marksUnderExclusion_.insert(mark);
  }
}

// An exclusion that cannot be cleared stays, and makes Finish record a fatal error.
void VHL_RollbackHandler::ClearExclusion(MX_PMARK_t mark) {
  const MX_THREAD_exclusion_t exclusion = ExclusionSince(mark);
  if (exclusion == MX_THREAD_exclusion_serious) {
    MX_THREAD_clear_exclusion(exclusion);
    RecordExclusion(mark);
  } else if (exclusion != MX_THREAD_exclusion_none) {
    MX_THREAD_tidy();
  }
}

MX_THREAD_exclusion_t VHL_RollbackHandler::ExclusionSince(MX_PMARK_t mark) const {
  if (marksUnderExclusion_.contains(mark)) return MX_THREAD_exclusion_none;
  return HeldExclusion();
}

}  // namespace mendrix
