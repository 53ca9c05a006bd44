// The calling thread's errors, chain and partition locks.
#pragma once

#include <set>
#include <span>
#include <vector>

#include <vormel/thread.h>

namespace mendrix::ToMXApi::Common {

// All 0 if the thread has no last error. If the query fails, only `entity` is reset.
int AskThreadLastError(int& code, int& severity, MX_ENTITY_t* entity = nullptr);

// Hands the error to the application's handler. An exception out of the handler is passed on or
// swallowed as the thread's exception policy says; the application's own is always passed on.
void RaiseError(MX_ERROR_report_t error);

// These two reset nothing.
int AskThreadLocalLevel(MX_THREAD_level_t& level);
int IsThreadInChain(MX_THREAD_chain_t& type, int& length);

// The partitions that the thread holds.
int AskThreadPartitions(std::vector<MX_PARTITION_t>& partitions);
// Unlocks all of them and says which they were.
int UnlockPartitions(std::vector<MX_PARTITION_t>& partitions);
// Appends to both outputs. MX_ERROR_unsuitable_entity if the kernel succeeds without locking.
int LockPartitions(std::span<const MX_PARTITION_t> partitions, MX_THREAD_lock_t lock,
                   MX_THREAD_wait_t wait, std::vector<MX_PARTITION_t>& locked,
                   std::vector<MX_PARTITION_t>& unavailable);

// Empty on failure.
int AskEntityPartitions(std::span<const MX_ENTITY_t> entities,
                        std::set<MX_PARTITION_t>& partitions);

// Entity 0 stands for the session's current partition. False on failure.
int IsPartitionHeldByThread(MX_ENTITY_t entity, bool& isHeld);
int AreEntitiesInHeldPartitions(std::span<const MX_ENTITY_t> entities, bool& areHeld);

}  // namespace mendrix::ToMXApi::Common
