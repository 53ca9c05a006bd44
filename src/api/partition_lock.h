// The locks that keep other threads out of an operation's partitions.
#pragma once

#include <span>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

class VHL_API;

// Deletes marks in one kernel call, leaving the model alone. A failure is not reported.
void DeleteKernelMarks(std::span<const MX_PMARK_t> marks);

class PartitionLock {
 public:
  struct Partitions {
    MX_PARTITION_t working;
    MX_PARTITION_t target;
    MX_PARTITION_t start;  // made current in place of a partition that is locked
    bool workingHasSharedMark;
  };

  explicit PartitionLock(const Partitions& partitions) : partitions_(partitions) {}

  // Locks those of the working and the target partition that the thread does not hold yet, and
  // ends the owner's thread chain, which the locks replace. Gives the thread-safety conflict if
  // another thread holds one, MND_ERROR_cant_lock_partitions for any other failure.
  int Lock(VHL_API& owner);

  // Undoes Lock; the thread keeps the partitions that it held before. False if any step fails.
  bool Unlock();

 private:
  void MarkPresentState(MX_PARTITION_t partition, bool mayAdvance);
  void MoveCurrentPartitionOff(const std::vector<MX_PARTITION_t>& toLock);
  bool ReleaseLocks();

  Partitions partitions_;
  std::vector<MX_PARTITION_t> heldBefore_;
  std::vector<MX_PARTITION_t> locked_;
  std::vector<MX_PMARK_t> marksMade_;
  MX_PARTITION_t currentBefore_ = 0;
  MX_PARTITION_t sparePartition_ = 0;
};

}  // namespace mendrix
