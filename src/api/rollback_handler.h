// The partition in which an operation works, and its rollback marks there. Repair code does not
// use this directly but through ScopedMark (api/scoped_mark.h).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include <vormel/thread.h>

#include "api/partition_lock.h"

namespace mendrix {

class VHL_API;

// Marks are cheap to use by the thousand: a released one is moved forward to serve as the next,
// and those left over are deleted in batches. The end of the handler deletes all its marks and
// puts the partitions back as they were.
class VHL_RollbackHandler {
 public:
  explicit VHL_RollbackHandler(VHL_API& owner) : owner_(owner) {}
  VHL_RollbackHandler(const VHL_RollbackHandler&) = delete;
  VHL_RollbackHandler& operator=(const VHL_RollbackHandler&) = delete;
  ~VHL_RollbackHandler();

  // Chooses the working partition and makes it current. Throws a mild error if it cannot.
  void Start(bool useWorkPartition, MX_PMARK_t sharedMark);

  // Gives a mark at the present state, or 0 and false. Without `keep`, the next mark may be this
  // one moved forward.
  bool MakePmark(MX_PMARK_t& mark, bool keep = true);
  // Ends the use of a mark, leaving the model as it is. `clearExclusion` also lifts the exclusion
  // that a kernel failure since the mark has left on the thread. False for mark 0.
  bool ReleasePmark(MX_PMARK_t mark, bool clearExclusion = true);
  // Undoes everything since the mark, which stays usable; later marks are gone.
  bool RollBackToPmark(MX_PMARK_t mark);

  // For VHL_API::PrepareRollback. If a body cannot be moved, the work partition is given up and the
  // work is done where the bodies are; false only if that fails too.
  bool MoveBodiesToWorkPartition(MX_BODY_t body);
  bool MoveBodiesToWorkPartitionForSew(std::span<const MX_BODY_t> bodies);

  bool IsInWorkPartition() const { return workPartition_ != 0; }
  // Whether the working partition is light and has no marks but a shared one.
  bool IsWorkPartitionLight() const;
  bool HasLeftWorkPartition() const { return leftWorkPartition_; }

  // The marks made and not yet released.
  std::size_t OpenMarkCount() const { return openMarks_.size(); }

 private:
  // rollback_partitions.cpp
  int StartWork(bool useWorkPartition);
  void SwitchBulletinBoardOff();
  int CheckTarget() const;
  bool EnterWorkPartition();
  bool EnterTargetPartition();
  bool GiveUpWorkPartition();
  bool MoveBodiesBack() const;
  int LockPartitions();
  bool IsPartitionFresh(MX_PARTITION_t partition) const;
  MX_PARTITION_t WorkingPartition() const {
    return IsInWorkPartition() ? workPartition_ : targetPartition_;
  }
  void Finish();
  void LeaveWorkPartition();
  void LeaveTargetPartition();

  // rollback_marks.cpp
  void SetUpStartMark();
  void AdoptSharedPmark(MX_PMARK_t mark);
  bool MayAdvanceNewestPmark() const;
  MX_PMARK_t MakeNewPmark();
  void RotateBasePmark();
  void DeleteReleasedRun(MX_PMARK_t released);
  void DeletePmarks(std::size_t first, std::size_t end);
  void DeleteOwnPmarks();
  void AdvanceSharedPmark() const;
  void RecordExclusion(MX_PMARK_t mark);
  void ClearExclusion(MX_PMARK_t mark);
  // The exclusion that the thread holds now and did not hold at the mark, if any.
  MX_THREAD_exclusion_t ExclusionSince(MX_PMARK_t mark) const;

  VHL_API& owner_;
  std::optional<int> savedBulletinStatus_;

  MX_PARTITION_t startPartition_ = 0;   // current when the operation started
  MX_PARTITION_t targetPartition_ = 0;  // where the target entity lives; 0 until started
  MX_PARTITION_t workPartition_ = 0;    // made for this operation, if any
  std::optional<int> savedTargetType_;  // set while the target partition is made light
  bool leftWorkPartition_ = false;
  std::optional<PartitionLock> lock_;

  MX_PMARK_t sharedMark_ = 0;  // the caller's; if adopted, it is the first of marks_
  bool sharedMarkAdopted_ = false;
  MX_PMARK_t baseMark_ = 0;  // parts the application's history from the marks that come and go
  int marksSinceBase_ = 0;
  std::vector<MX_PMARK_t> marks_;         // oldest first
  std::map<MX_PMARK_t, bool> openMarks_;  // with whether each is to be kept where it is
  std::set<MX_PMARK_t> marksUnderExclusion_;
  bool keepLastMark_ = true;
};

// The handler of the thread's innermost operation; null where none runs.
VHL_RollbackHandler* GetCurrentRollbackHandler();

}  // namespace mendrix
