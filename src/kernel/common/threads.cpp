/*
 * Reports and raises kernel errors, and asks, locks and unlocks the partitions that a thread
 * holds. The questions whether something is held run in two steps: the entities are turned into a
 * set of partitions, and AreAllHeld compares that set with the one the kernel gives for the
 * thread. Lists from the kernel are copied into the caller's containers.
 */
#include "kernel/common/threads.h"

#include <algorithm>

#include <vormel/entity.h>
#include <vormel/partition.h>

#include "api/error_record.h"
#include "api/recovery.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/kernel_result.h"

namespace mendrix::ToMXApi::Common {
namespace {

constexpr MX_THREAD_partitions_o_t kPartitionsOptions{.o_t_version = 1};

// Writes `areHeld` only on success, so callers set it to false beforehand. An empty set of
// partitions counts as held.
int AreAllHeld(const std::set<MX_PARTITION_t>& partitions, bool& areHeld) {
  std::set<MX_PARTITION_t> held;
  if (const int code = Collect(MX_THREAD_ask_partitions, &kPartitionsOptions, held)) return code;
  // Needs both ranges sorted alike, which the two sets ensure.
  areHeld = std::ranges::includes(held, partitions);
  return MX_ERROR_none;
}

}  // namespace

int AskThreadLastError(int& code, int& severity, MX_ENTITY_t* entity) {
  // Cleared before the query, so the entity is null even if the query fails, when code and
  // severity keep their old values.
  if (entity != nullptr) *entity = MX_ENTITY_null;
  MX_LOGICAL_t wasError = MX_LOGICAL_false;
  MX_ERROR_report_t report{};
  if (const int failure = MX_THREAD_ask_last_error(&wasError, &report)) return failure;
  // Without an error the report is zeroed, so the outputs do not depend on what the kernel may
  // have left in it.
  if (!wasError) report = {};
  code = report.code;
  severity = report.severity;
  if (entity != nullptr) *entity = report.entity;
  return MX_ERROR_none;
}

// Takes the report by value, since the kernel is given a pointer to it that is not const.
void RaiseError(MX_ERROR_report_t error) {
  TryOrElse([&] { MX_ERROR_raise(&error); },
            [] {
              // Tidies the thread before deciding, so this happens whether the exception goes on
              // or ends here. The bare `throw` passes on the exception being handled, so this
              // function must run inside a handler. Other exceptions are swallowed unless the
              // policy is to pass them on.
              MX_THREAD_tidy();
              if (HandledAs<CClientEndogenousException>() ||
                  GetExceptionPolicy() == MND_exception_policy_pass_on) {
                throw;
              }
            });
}

int AskThreadLocalLevel(MX_THREAD_level_t& level) {
  const MX_THREAD_ask_local_level_o_t options{.o_t_version = 1};
  return MX_THREAD_ask_local_level(&options, &level);
}

int IsThreadInChain(MX_THREAD_chain_t& type, int& length) {
  return MX_THREAD_is_in_chain(&type, &length);
}

int AskThreadPartitions(std::vector<MX_PARTITION_t>& partitions) {
  return Collect(MX_THREAD_ask_partitions, &kPartitionsOptions, partitions);
}

// The vector is only an output: it receives the list the kernel returns and does not choose what
// to unlock.
int UnlockPartitions(std::vector<MX_PARTITION_t>& partitions) {
  return Collect(MX_THREAD_unlock_partitions, &kPartitionsOptions, partitions);
}

int LockPartitions(std::span<const MX_PARTITION_t> partitions, MX_THREAD_lock_t lock,
                   MX_THREAD_wait_t wait, std::vector<MX_PARTITION_t>& locked,
                   std::vector<MX_PARTITION_t>& unavailable) {
  const MX_THREAD_lock_partitions_o_t options{
      .o_t_version = 1, .want_locked = true, .want_unavailable = true};
  KernelResult<MX_THREAD_lock_partitions_r_t, MX_THREAD_lock_partitions_r_f> result;
  const int code = MX_THREAD_lock_partitions(CountOf(partitions), partitions.data(), lock, wait,
                                             &options, &result);
  if (code != MX_ERROR_none) return code;
  // The call can succeed without the lock being done, so the status is tested as well. Both lists
  // then stay as they were; otherwise they are appended to.
  if (result.status != MX_THREAD_lock_done) return MX_ERROR_unsuitable_entity;
  AddAll(locked, std::span(result.locked, result.n_locked));
  AddAll(unavailable, std::span(result.unavailable, result.n_unavailable));
  return MX_ERROR_none;
}

int AskEntityPartitions(std::span<const MX_ENTITY_t> entities,
                        std::set<MX_PARTITION_t>& partitions) {
  const int code = AskValueOfAll(MX_ENTITY_ask_partition, entities, partitions);
  // A failure part of the way may leave some partitions collected, and a partial set could wrongly
  // pass for held.
  if (code != MX_ERROR_none) partitions.clear();
  return code;
}

int IsPartitionHeldByThread(MX_ENTITY_t entity, bool& isHeld) {
  isHeld = false;
  MX_PARTITION_t partition = 0;
  // The null entity stands for the session's current partition.
  const int code = entity != MX_ENTITY_null ? MX_ENTITY_ask_partition(entity, &partition)
                                            : MX_SESSION_ask_curr_partition(&partition);
  return code != MX_ERROR_none ? code : AreAllHeld({partition}, isHeld);
}

int AreEntitiesInHeldPartitions(std::span<const MX_ENTITY_t> entities, bool& areHeld) {
  areHeld = false;
  std::set<MX_PARTITION_t> partitions;
  if (const int code = AskEntityPartitions(entities, partitions)) return code;
  return AreAllHeld(partitions, areHeld);
}

}  // namespace mendrix::ToMXApi::Common
