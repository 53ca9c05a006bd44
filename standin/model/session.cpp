/*
 * Owns the single session and gives access to its settings, its partitions and the state of the
 * calling thread. Apart from IsSessionRunning, StartSession, StopSession and ThisThread, the
 * functions here use the session without testing for it, so one must be running.
 */
#include "model/session.h"

#include <memory>

#include "model/call_log.h"
#include "model/store.h"

namespace standin {
namespace {

std::unique_ptr<Session> session;

// Threads are numbered on through all sessions, so a number tells which session it dates from.
int lastThreadNumber = 0;
int firstThreadNumberOfSession = 0;

}  // namespace

bool IsSessionRunning() { return session != nullptr; }

void StartSession() {
  ClearStore();
  session = std::make_unique<Session>();
  firstThreadNumberOfSession = lastThreadNumber + 1;
  // CurrentPartition falls back on the first partition, so there must be one from the start.
  CreatePartition();
  session->kernelReport = NewTag();
}

void StopSession() {
  session.reset();
  ClearStore();
}

Session& TheSession() { return *session; }

Settings& SessionSettings() { return session->settings; }

ThreadState& ThisThread() {
  thread_local ThreadState state;
  // If the last number given was 4, a new session starts at 5; a thread that still holds 3 is
  // reset and takes 5. A thread's initial 0 is always too low.
  if (state.number < firstThreadNumberOfSession) {
    state = {};
    state.number = ++lastThreadNumber;
  }
  return state;
}

MX_ERROR_handler_t ErrorHandlerInForce() {
  const MX_ERROR_handler_t own = ThisThread().errorCallbacks.handler;
  return own ? own : session->errorHandler;
}

Tag CurrentPartition() {
  const Tag chosen = ThisThread().currentPartition;
  return session->partitions.contains(chosen) ? chosen : session->partitions.begin()->first;
}

Tag CreatePartition() {
  const Tag tag = NewTag();
  // The second `tag` is the constructor's argument. The constructor draws another tag for the
  // initial mark.
  session->partitions.try_emplace(tag, tag);
  return tag;
}

Partition& PartitionNamed(Tag partition) {
  const auto found = session->partitions.find(partition);
  if (found == session->partitions.end()) detail::RefuseTag(partition);
  return found->second;
}

Partition& ChangeablePartition(Tag partition) {
  Partition& found = PartitionNamed(partition);
  Require(!found.lockHolder || found.lockHolder == ThisThread().number, MX_ERROR_partition_locked);
  return found;
}

Partition* FindPartitionOfMark(Tag mark) {
  for (auto& [tag, partition] : session->partitions) {
    if (partition.HasMark(mark)) return &partition;
  }
  return nullptr;
}

std::vector<Tag> HeldPartitions() {
  std::vector<Tag> held;
  for (const auto& [tag, partition] : session->partitions) {
    // ThisThread numbers from 1, so an unlocked partition, with holder 0, never matches.
    if (partition.lockHolder == ThisThread().number) held.push_back(tag);
  }
  return held;
}

void MoveToPartition(const std::vector<Tag>& entities, Partition& destination) {
  for (Tag tag : entities) {
    const Entity& entity = Read(tag);
    if (entity.header.partition == destination.tag) continue;
    Partition& source = PartitionNamed(entity.header.partition);
    // The clone must precede Admit, which overwrites the partition in the header, and Remember
    // must precede Dismiss.
    source.Remember(entity.Clone());
    source.Dismiss(entity.header);
    destination.Admit(tag);
  }
}

}  // namespace standin
