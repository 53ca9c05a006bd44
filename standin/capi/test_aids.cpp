// The stand-in's own functions for the application's callbacks and for tests.
#include <vormel/standin.h>

#include "capi/call.h"
#include "capi/text.h"
#include "model/identifiers.h"
#include "model/linked_entities.h"
#include "model/session.h"

using namespace standin;

namespace {

std::uint64_t DigestOfSettings() {
  const Settings& settings = SessionSettings();
  const InertSettings& inert = TheSession().inertSettings;
  const ThreadState& thread = ThisThread();
  Description all;
  all.Values(settings.checkArguments, settings.checkContinuity, settings.checkSelfIntersection,
             settings.closeKnots, settings.generalTopology);
  all.Values(inert.behaviour.kind, inert.behaviour.version, inert.cellularGuise,
             inert.bulletinBoard);
  all.Values(inert.smp.thread_format, inert.smp.n_threads, inert.smp.on_single_processor);
  for (int version : inert.rebuildHistory) all.Values(version);
  for (const auto& [option, value] : inert.softwareOptions) all.Values(option, value);
  all.Values(CurrentPartition(), thread.chain, thread.errorCallbacks.handler)
      .Names(HeldPartitions());
  return all.Hash();
}

}  // namespace

MX_ERROR_t MX_STANDIN_set_error_handler(MX_ERROR_handler_t handler) {
  return Call(__func__, [&] { TheSession().errorHandler = handler; });
}

MX_ERROR_t MX_STANDIN_set_file_callbacks(const MX_SESSION_file_callbacks_t* callbacks) {
  return Call(__func__, [&] {
    TheSession().fileCallbacks = callbacks ? *callbacks : MX_SESSION_file_callbacks_t{};
  });
}

MX_ERROR_t MX_STANDIN_set_simplification(MX_LOGICAL_t whether) {
  return Call(__func__,
              [&] { SessionSettings().simplifiesGeometry = whether != MX_LOGICAL_false; });
}

MX_ERROR_t MX_STANDIN_inject_failure(const MX_STANDIN_failure_t* failure) {
  return Call(__func__, [&] { TheSession().failures.Add(In(failure)); });
}

MX_ERROR_t MX_STANDIN_clear_failures(int* n_hit) {
  return Call(__func__, [&] { SetOptional(n_hit, TheSession().failures.Clear()); });
}

MX_ERROR_t MX_STANDIN_ask_last_failed(const char** function) {
  return Call(__func__, [&] { Out(function) = TheSession().failures.LastHit(); });
}

MX_ERROR_t MX_STANDIN_count_calls(const char* function, int* n_calls) {
  return Call(__func__, [&] { Out(n_calls) = TheSession().failures.CallCount(function); });
}

MX_ERROR_t MX_STANDIN_count_entities(MX_CLASS_t entity_class, int* n_entities) {
  return Call(__func__, [&] {
    Out(n_entities) = 0;
    for (const auto& [tag, partition] : TheSession().partitions) {
      *n_entities += static_cast<int>(partition.Entities(entity_class).size());
    }
  });
}

MX_ERROR_t MX_STANDIN_digest_partition(MX_PARTITION_t partition, uint64_t* digest) {
  return Call(__func__, [&] { Out(digest) = Digest(PartitionNamed(partition).AllRecords()); });
}

MX_ERROR_t MX_STANDIN_digest_entity(MX_ENTITY_t entity, uint64_t* digest) {
  return Call(__func__,
              [&] { Out(digest) = Digest(LinkedEntities({Checked(entity, MX_CLASS_entity)})); });
}

MX_ERROR_t MX_STANDIN_digest_settings(uint64_t* digest) {
  return Call(__func__, [&] { Out(digest) = DigestOfSettings(); });
}

MX_ERROR_t MX_STANDIN_ask_journal(char** comments) {
  return Call(__func__, [&] {
    char*& result = Out(comments);
    result = KernelString(TheSession().journal);
  });
}

MX_ERROR_t MX_STANDIN_set_exclusion(MX_THREAD_exclusion_t exclusion) {
  return Call(__func__, [&] { ThisThread().exclusion = exclusion; });
}

MX_ERROR_t MX_STANDIN_set_identifier(MX_ENTITY_t entity, int identifier) {
  return Call(__func__, [&] { SetIdentifier(entity, identifier); });
}
