#include <vormel/thread.h>

#include "capi/call.h"
#include "model/session.h"

using namespace standin;

static_assert(sizeof(MX_ERROR_report_t) == 116);

MX_ERROR_t MX_THREAD_ask_error_cbs(MX_THREAD_error_cbs_t* callbacks) {
  return Call(__func__, [&] { Out(callbacks) = ThisThread().errorCallbacks; });
}

MX_ERROR_t MX_THREAD_register_error_cbs(MX_THREAD_error_cbs_t callbacks) {
  return Call(__func__, [&] { ThisThread().errorCallbacks = callbacks; });
}

MX_ERROR_t MX_THREAD_ask_last_error(MX_LOGICAL_t* was_error, MX_ERROR_report_t* report) {
  return Call(__func__, [&] {
    Out(was_error) = ThisThread().lastError.has_value();
    Out(report) = ThisThread().lastError.value_or(MX_ERROR_report_t{});
  });
}

MX_ERROR_t MX_THREAD_clear_last_error(MX_LOGICAL_t* was_error) {
  return Call(__func__, [&] {
    SetOptional(was_error, ThisThread().lastError.has_value());
    ThisThread().lastError.reset();
  });
}

MX_ERROR_t MX_ERROR_raise(const MX_ERROR_report_t* report) {
  MX_ERROR_handler_t handler = nullptr;
  const MX_ERROR_t code = Call(__func__, [&] {
    ThisThread().lastError = In(report);
    handler = ErrorHandlerInForce();
  });
  if (handler) {
    MX_ERROR_report_t writable = *report;
    handler(&writable);
  }
  return code;
}

// The frame has left nothing to tidy by the time that a callback can throw.
MX_ERROR_t MX_THREAD_tidy(void) {
  return Call(__func__, [] {});
}

MX_ERROR_t MX_DEBUG_try_error_handler(MX_DEBUG_try_error_handler_f_t function, MX_POINTER_t context,
                                      const MX_DEBUG_try_error_handler_o_t* options) {
  const MX_ERROR_t code =
      Call(__func__, [&] { Require(function && options, MX_ERROR_bad_argument); });
  if (code == MX_ERROR_none) function(context);
  return code;
}

MX_ERROR_t MX_THREAD_chain_start(MX_THREAD_chain_t type, const MX_THREAD_chain_start_o_t* options) {
  return Call(__func__, [&] {
    ThreadState& thread = ThisThread();
    Require(type == MX_THREAD_chain_concurrent || type == MX_THREAD_chain_exclusive,
            MX_ERROR_bad_token);
    Require(In(options).length >= 0, MX_ERROR_bad_argument);
    Require(thread.chain == MX_THREAD_chain_none, MX_ERROR_request_refused);
    thread.chain = type;
    thread.chainLength = options->length;
    thread.localLevel = options->local_level;
    if (type == MX_THREAD_chain_exclusive) TheSession().exclusiveChainThread = thread.number;
  });
}

MX_ERROR_t MX_THREAD_chain_stop(const MX_THREAD_chain_stop_o_t*) {
  return Call(__func__, [&] {
    ThreadState& thread = ThisThread();
    Require(thread.chain != MX_THREAD_chain_none, MX_ERROR_request_refused);
    thread.chain = MX_THREAD_chain_none;
    thread.chainLength = 0;
    thread.localLevel = MX_THREAD_level_default;
    if (TheSession().exclusiveChainThread == thread.number) {
      TheSession().exclusiveChainThread = 0;
      NotifyChainEnded();
    }
  });
}

MX_ERROR_t MX_THREAD_is_in_chain(MX_THREAD_chain_t* type, int* length) {
  return Call(__func__, [&] {
    Out(type) = ThisThread().chain;
    SetOptional(length, ThisThread().chainLength);
  });
}

MX_ERROR_t MX_THREAD_ask_local_level(const MX_THREAD_ask_local_level_o_t*,
                                     MX_THREAD_level_t* level) {
  return Call(__func__, [&] { Out(level) = ThisThread().localLevel; });
}

MX_ERROR_t MX_THREAD_ask_exclusion(MX_THREAD_exclusion_t* exclusion) {
  return Call(__func__, [&] { Out(exclusion) = ThisThread().exclusion; });
}

MX_ERROR_t MX_THREAD_clear_exclusion(MX_THREAD_exclusion_t exclusion) {
  return Call(__func__, [&] {
    if (ThisThread().exclusion == exclusion) ThisThread().exclusion = MX_THREAD_exclusion_none;
  });
}

MX_ERROR_t MX_THREAD_lock_partitions(int n_partitions, const MX_PARTITION_t* partitions,
                                     MX_THREAD_lock_t lock, MX_THREAD_wait_t wait,
                                     const MX_THREAD_lock_partitions_o_t* options,
                                     MX_THREAD_lock_partitions_r_t* result) {
  return Call(__func__, [&] {
    Out(result) = {};
    result->status = MX_THREAD_lock_failed;
    Require(lock == MX_THREAD_lock_all && wait == MX_THREAD_wait_no, MX_ERROR_bad_token);
    const bool wantsLocked = In(options).want_locked;
    const std::span<const Tag> wanted = InArray(n_partitions, partitions);
    for (Tag partition : wanted) ChangeablePartition(partition);

    ThreadState& thread = ThisThread();
    if (!wanted.empty()) {
      if (!thread.partitionBeforeLocking) thread.partitionBeforeLocking = CurrentPartition();
      thread.currentPartition = wanted.front();
    }
    for (Tag partition : wanted) PartitionNamed(partition).lockHolder = thread.number;
    result->status = MX_THREAD_lock_done;
    if (wantsLocked) HandOut(wanted, &result->n_locked, &result->locked);
  });
}

MX_ERROR_t MX_THREAD_lock_partitions_r_f(MX_THREAD_lock_partitions_r_t* result) {
  return Call(__func__, [&] {
    Out(result).n_locked = 0;
    result->n_unavailable = 0;
    Release(result->locked, result->unavailable);
  });
}

MX_ERROR_t MX_THREAD_unlock_partitions(const MX_THREAD_partitions_o_t*, int* n_partitions,
                                       MX_PARTITION_t** partitions) {
  return Call(__func__, [&] {
    const std::vector<Tag> held = HeldPartitions();
    HandOut(held, n_partitions, partitions);
    for (Tag partition : held) PartitionNamed(partition).lockHolder = 0;
    ThreadState& thread = ThisThread();
    if (thread.partitionBeforeLocking) thread.currentPartition = thread.partitionBeforeLocking;
    thread.partitionBeforeLocking = 0;
  });
}

MX_ERROR_t MX_THREAD_ask_partitions(const MX_THREAD_partitions_o_t*, int* n_partitions,
                                    MX_PARTITION_t** partitions) {
  return Call(__func__, [&] { HandOut(HeldPartitions(), n_partitions, partitions); });
}
