// The state of the session and of each thread in it, apart from the entities. All of it is guarded
// by the session lock.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <vormel/session.h>
#include <vormel/thread.h>

#include "model/failure_plan.h"
#include "model/partition.h"
#include "model/report.h"
#include "model/settings.h"

namespace standin {

// Settings that read back as they were set and have no other effect.
struct InertSettings {
  MX_SESSION_behaviour_t behaviour{MX_SESSION_behave_default, 0};
  std::vector<int> rebuildHistory;
  std::map<MX_SESSION_software_option_t, int> softwareOptions;  // those that are not 0
  MX_CELLULAR_GUISE_t cellularGuise = MX_CELLULAR_GUISE_off;
  MX_SESSION_smp_r_t smp{MX_SMP_FORMAT_disabled, 0, MX_LOGICAL_false};
  MX_BB_status_t bulletinBoard = MX_BB_status_off;
};

struct Session {
  Settings settings;
  InertSettings inertSettings;
  std::map<Tag, Partition> partitions;
  std::map<std::string, Tag> attributeDefinitions;
  std::map<MX_REPORT_t, Report> reports;
  MX_REPORT_t kernelReport = 0;  // each thread has its own under this one tag
  std::string journal;
  MX_ERROR_handler_t errorHandler = nullptr;
  MX_SESSION_file_callbacks_t fileCallbacks{};
  FailurePlan failures;
  int exclusiveChainThread = 0;  // the thread whose exclusive chain keeps the others waiting
};

struct ThreadState {
  int number = 0;
  Tag currentPartition = 0;
  Tag partitionBeforeLocking = 0;
  MX_THREAD_error_cbs_t errorCallbacks{};
  std::optional<MX_ERROR_report_t> lastError;
  MX_THREAD_chain_t chain = MX_THREAD_chain_none;
  int chainLength = 0;
  MX_THREAD_level_t localLevel = MX_THREAD_level_default;
  MX_THREAD_exclusion_t exclusion = MX_THREAD_exclusion_none;
  Report kernelReport;
};

bool IsSessionRunning();
void StartSession();
void StopSession();

Session& TheSession();

// Starts afresh in each session.
ThreadState& ThisThread();

// The thread's own callback if it has one, else the application's, else null.
MX_ERROR_handler_t ErrorHandlerInForce();

// The session's first partition, unless the thread has chosen another that still exists.
Tag CurrentPartition();

Tag CreatePartition();

// Refuses a tag that names no partition.
Partition& PartitionNamed(Tag partition);

// Also refuses a partition that another thread has locked.
Partition& ChangeablePartition(Tag partition);

// Null for a tag that names no mark.
Partition* FindPartitionOfMark(Tag mark);

// The partitions that the calling thread has locked.
std::vector<Tag> HeldPartitions();

// Moves entities that no unfinished call has changed. Each partition can roll its side back.
void MoveToPartition(const std::vector<Tag>& entities, Partition& destination);

}  // namespace standin
