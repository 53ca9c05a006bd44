#include "model/call_log.h"

#include "model/linked_entities.h"
#include "model/session.h"
#include "model/store.h"

namespace standin {
namespace {

// The partition that a changed entity was in before the call; 0 for one that the call made.
Tag EarlierPartition(const Change& change) {
  return change.record ? change.record->header.partition : 0;
}

// Where the call has worked: topology decides before anything else that it changed.
Tag HomePartition(const CallLog& call) {
  if (call.placement) return call.placement;
  Tag home = 0;
  for (const Change& change : call.changes) {
    const Tag partition = EarlierPartition(change);
    if (!partition) continue;
    if (IsKindOf(change.record->header.entityClass, MX_CLASS_topol) && IsLive(change.tag)) {
      return partition;
    }
    if (!home) home = partition;
  }
  return home ? home : CurrentPartition();
}

// Entities that name each other must roll back together, so whatever the call has linked to the
// home partition's entities joins them there.
void GatherLinkedEntities(const std::vector<Change>& changes, Partition& home) {
  std::vector<Tag> seeds;
  for (const Change& change : changes) {
    const Entity* entity = Find(change.tag);
    if (entity && entity->header.partition == home.tag) seeds.push_back(change.tag);
  }
  MoveToPartition(LinkedEntities(seeds), home);
}

}  // namespace

void CommitCall() {
  CallLog& call = RunningCall();
  // Attribute definitions belong to the session, not to a partition.
  std::erase_if(call.changes, [](const Change& change) { return Is(change.tag, MX_CLASS_attdef); });
  if (call.changes.empty()) return;

  Partition& home = ChangeablePartition(HomePartition(call));
  bool changedOtherPartitions = false;
  for (Change& change : call.changes) {
    if (change.kind == Change::Kind::kCreated) {
      if (IsLive(change.tag)) home.Admit(change.tag);
    } else if (const Tag earlier = EarlierPartition(change)) {
      changedOtherPartitions |= earlier != home.tag;
      Partition& partition = earlier == home.tag ? home : PartitionNamed(earlier);
      if (change.kind == Change::Kind::kWritten) {
        partition.Remember(std::move(change.record));
      } else {
        partition.Dismiss(change.record->header);
      }
    }
  }
  if (changedOtherPartitions && !call.placement) GatherLinkedEntities(call.changes, home);
  call.changes.clear();
  // A later write saves its earlier value afresh, and so has changes to show.
  ++call.epoch;
}

}  // namespace standin
