/*
 * Gives C callers control over partitions and the marks to which a partition can be rolled back.
 * Functions that only ask look a partition up with PartitionNamed, while those that alter it go
 * through ChangeablePartition. A mark is named by its tag alone, so its partition is found first
 * and then does the work. Which partition is current is kept for each thread, whereas the
 * partitions themselves belong to the session.
 */
#include <algorithm>
#include <set>

#include <vormel/partition.h>

#include "capi/call.h"
#include "model/linked_entities.h"
#include "model/session.h"

using namespace standin;

namespace {

Partition& PartitionOfMark(MX_PMARK_t mark) {
  Partition* const partition = FindPartitionOfMark(mark);
  // RefuseTag must not return, since the pointer is dereferenced next.
  if (!partition) detail::RefuseTag(mark);
  return *partition;
}

// An unknown mark and the initial mark of a partition both give false, which lets the caller
// report them instead of failing.
bool IsDeletable(MX_PMARK_t mark) {
  const Partition* const partition = FindPartitionOfMark(mark);
  return partition && ChangeablePartition(partition->tag).InitialMark() != mark;
}

}  // namespace

MX_ERROR_t MX_SESSION_ask_curr_partition(MX_PARTITION_t* partition) {
  return Call(__func__, [&] { Out(partition) = CurrentPartition(); });
}

MX_ERROR_t MX_PARTITION_set_current(MX_PARTITION_t partition) {
  return Call(__func__, [&] { ThisThread().currentPartition = PartitionNamed(partition).tag; });
}

MX_ERROR_t MX_SESSION_ask_partitions(int* n_partitions, MX_PARTITION_t** partitions) {
  return Call(__func__, [&] {
    std::vector<Tag> tags;
    for (const auto& [tag, partition] : TheSession().partitions) tags.push_back(tag);
    HandOut(tags, n_partitions, partitions);
  });
}

MX_ERROR_t MX_PARTITION_is(MX_PARTITION_t tag, MX_LOGICAL_t* is_partition) {
  return Call(__func__, [&] { Out(is_partition) = TheSession().partitions.contains(tag); });
}

MX_ERROR_t MX_PARTITION_create_empty(MX_PARTITION_t* partition) {
  return Call(__func__, [&] {
    // The result is bound before the partition is made. In a single assignment the right side
    // would run first, and an error from Out would leave a partition that the caller cannot name.
    MX_PARTITION_t& result = Out(partition);
    result = CreatePartition();
  });
}

MX_ERROR_t MX_PARTITION_delete(MX_PARTITION_t partition) {
  return Call(__func__, [&] {
    auto& partitions = TheSession().partitions;
    Partition& doomed = ChangeablePartition(partition);
    // Neither this thread's current partition nor the first one of the session can be deleted.
    Require(partition != CurrentPartition() && partition != partitions.begin()->first,
            MX_ERROR_request_refused);
    // The other marks go first, then the partition returns to its initial mark. The erase comes
    // last because doomed refers to the entry that it removes.
    for (Tag mark : doomed.Marks()) {
      if (mark != doomed.InitialMark()) doomed.DeleteMark(mark);
    }
    doomed.GoToMark(doomed.InitialMark());
    partitions.erase(partition);
  });
}

MX_ERROR_t MX_PARTITION_ask_type(MX_PARTITION_t partition, MX_PARTITION_type_t* type) {
  return Call(__func__, [&] { Out(type) = PartitionNamed(partition).type; });
}

MX_ERROR_t MX_PARTITION_set_type(MX_PARTITION_t partition, MX_PARTITION_type_t type) {
  return Call(__func__, [&] {
    // The token arrives from C as a plain value, so anything but the two known types is refused
    // before it is stored.
    Require(type == MX_PARTITION_type_ordinary || type == MX_PARTITION_type_light,
            MX_ERROR_bad_token);
    ChangeablePartition(partition).type = type;
  });
}

MX_ERROR_t MX_PARTITION_ask_bodies(MX_PARTITION_t partition, int* n_bodies, MX_BODY_t** bodies) {
  return Call(__func__, [&] {
    HandOut(PartitionNamed(partition).Entities(MX_CLASS_body), n_bodies, bodies);
  });
}

MX_ERROR_t MX_BODY_change_partition(MX_BODY_t body, MX_PARTITION_t partition) {
  return Call(__func__, [&] {
    // The result is not used: the call is there so that the partition which loses the body is
    // checked like the one that gains it.
    ChangeablePartition(Read(Checked(body, MX_CLASS_body)).header.partition);
    // The body does not move alone; whatever LinkedEntities finds for it goes along in the same
    // step.
    MoveToPartition(LinkedEntities({body}), ChangeablePartition(partition));
  });
}

MX_ERROR_t MX_PARTITION_make_pmark(MX_PARTITION_t partition, MX_PMARK_t* mark) {
  return Call(__func__, [&] {
    MX_PMARK_t& result = Out(mark);
    result = ChangeablePartition(partition).MakeMark();
  });
}

MX_ERROR_t MX_PARTITION_advance_pmark(MX_PARTITION_t partition, MX_PMARK_t* mark) {
  return Call(__func__, [&] {
    MX_PMARK_t& result = Out(mark);
    ChangeablePartition(partition).AdvanceMark();
    // Read after the advance, so the caller gets the mark that is current then.
    result = PartitionNamed(partition).CurrentMark();
  });
}

MX_ERROR_t MX_PARTITION_ask_pmark(MX_PARTITION_t partition, MX_PMARK_t* mark,
                                  MX_LOGICAL_t* is_at_mark) {
  return Call(__func__, [&] {
    Out(mark) = PartitionNamed(partition).CurrentMark();
    SetOptional(is_at_mark, PartitionNamed(partition).IsAtMark());
  });
}

MX_ERROR_t MX_PARTITION_ask_initial_pmark(MX_PARTITION_t partition, MX_PMARK_t* mark) {
  return Call(__func__, [&] { Out(mark) = PartitionNamed(partition).InitialMark(); });
}

MX_ERROR_t MX_PARTITION_ask_pmarks(MX_PARTITION_t partition, int* n_marks, MX_PMARK_t** marks) {
  return Call(__func__, [&] { HandOut(PartitionNamed(partition).Marks(), n_marks, marks); });
}

MX_ERROR_t MX_PMARK_is(MX_PMARK_t tag, MX_LOGICAL_t* is_mark) {
  // A tag that is no mark gives false here, not an error.
  return Call(__func__, [&] { Out(is_mark) = FindPartitionOfMark(tag) != nullptr; });
}

MX_ERROR_t MX_PMARK_ask_partition(MX_PMARK_t mark, MX_PARTITION_t* partition) {
  return Call(__func__, [&] { Out(partition) = PartitionOfMark(mark).tag; });
}

MX_ERROR_t MX_PMARK_ask_preceding(MX_PMARK_t mark, MX_PMARK_t* preceding) {
  return Call(__func__, [&] { Out(preceding) = PartitionOfMark(mark).MarkBefore(mark); });
}

MX_ERROR_t MX_PMARK_ask_following(MX_PMARK_t mark, int* n_marks, MX_PMARK_t** following) {
  return Call(__func__, [&] {
    const Partition& partition = PartitionOfMark(mark);
    std::vector<Tag> marks = partition.Marks();
    // Several marks can follow the same one. If 11 and 12 both come after 10, and 13 after 12,
    // then asking for 10 keeps 11 and 12 but drops 13, whose predecessor is 12.
    std::erase_if(marks, [&](Tag other) { return partition.MarkBefore(other) != mark; });
    HandOut(marks, n_marks, following);
  });
}

MX_ERROR_t MX_PMARK_goto(MX_PMARK_t mark) {
  return Call(__func__, [&] { ChangeablePartition(PartitionOfMark(mark).tag).GoToMark(mark); });
}

MX_ERROR_t MX_PMARK_delete(int n_marks, const MX_PMARK_t* marks, int* n_kept, MX_PMARK_t** kept) {
  return Call(__func__, [&] {
    // Called for its check alone, before any mark is deleted.
    Out(n_kept);
    std::set<Tag> doomed;  // oldest first, so that no mark's values are passed on twice
    std::vector<Tag> refused;
    // The whole list is sorted out before the first deletion. A mark given twice is then deleted
    // once; if it were deleted straight away, its second mention would be unknown and end up among
    // the refused. Those keep the order in which they were given.
    for (Tag mark : InArray(n_marks, marks)) {
      if (IsDeletable(mark)) {
        doomed.insert(mark);
      } else {
        refused.push_back(mark);
      }
    }
    for (Tag mark : doomed) PartitionOfMark(mark).DeleteMark(mark);
    HandOut(refused, n_kept, kept);
  });
}

MX_ERROR_t MX_PMARK_ask_entities(MX_PMARK_t mark, const MX_PMARK_ask_entities_o_t* options,
                                 int* n_deleted, MX_ENTITY_t** deleted, int* n_changed,
                                 MX_ENTITY_t** changed, int* n_created, MX_ENTITY_t** created) {
  return Call(__func__, [&] {
    const MX_PMARK_ask_entities_o_t& wanted = In(options);
    // A wanted list needs a place for its count. An unwanted one may have a null count and is then
    // skipped, or else it is handed out empty.
    Require((n_deleted || !wanted.want_deleted) && (n_changed || !wanted.want_changed) &&
                (n_created || !wanted.want_created),
            MX_ERROR_bad_argument);
    // The changes are gathered in one go, before any output is written, so the three lists
    // describe the same state.
    const ChangesSinceMark changes = PartitionOfMark(mark).ChangesSince(mark, wanted.entity_class);
    const auto handOut = [](bool isWanted, const std::vector<Tag>& tags, int* count, Tag** array) {
      if (count) HandOut(isWanted ? tags : std::vector<Tag>(), count, array);
    };
    handOut(wanted.want_deleted, changes.deleted, n_deleted, deleted);
    handOut(wanted.want_changed, changes.changed, n_changed, changed);
    handOut(wanted.want_created, changes.created, n_created, created);
  });
}

MX_ERROR_t MX_PARTITION_set_guard(MX_PARTITION_t partition, int level) {
  return Call(__func__, [&] { ChangeablePartition(partition).SetGuard(level); });
}

MX_ERROR_t MX_PARTITION_goto_guard(MX_PARTITION_t partition, int level) {
  return Call(__func__, [&] { ChangeablePartition(partition).GoToGuard(level); });
}
