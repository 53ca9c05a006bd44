// The state of the calling thread: errors, chains, exclusions and partition locks.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

// An error, in 116 bytes. Each text has at most 31 characters and a terminator.
typedef struct MX_ERROR_report_t {
  char function[32];
  MX_ERROR_t code;
  char code_name[32];
  int severity;         // an MX_SEVERITY_t
  int argument_number;  // of the argument at fault, from 1; 0 if none is named
  char argument_name[32];
  int argument_index;  // within an array argument
  MX_ENTITY_t entity;  // the entity at fault, or a group of them, or the null tag
} MX_ERROR_report_t;

// Runs before the failing function returns. It may call the kernel, and may leave by a C++
// exception; its result is not read.
typedef MX_ERROR_t (*MX_ERROR_handler_t)(MX_ERROR_report_t* report);

typedef struct MX_THREAD_error_cbs_t {
  MX_ERROR_handler_t handler;  // null leaves errors to the application's handler
} MX_THREAD_error_cbs_t;

MX_ERROR_t MX_THREAD_ask_error_cbs(MX_THREAD_error_cbs_t* callbacks);
MX_ERROR_t MX_THREAD_register_error_cbs(MX_THREAD_error_cbs_t callbacks);

// The report is zeroed if the thread has had no error since the last was cleared.
MX_ERROR_t MX_THREAD_ask_last_error(MX_LOGICAL_t* was_error, MX_ERROR_report_t* report);

// `was_error` may be null.
MX_ERROR_t MX_THREAD_clear_last_error(MX_LOGICAL_t* was_error);

// Makes the report the thread's last error and hands it to the error handler in force.
MX_ERROR_t MX_ERROR_raise(const MX_ERROR_report_t* report);

// To be called after an exception has passed through the kernel.
MX_ERROR_t MX_THREAD_tidy(void);

typedef int MX_DEBUG_try_smp_t;
enum { MX_DEBUG_try_smp_no = 0, MX_DEBUG_try_smp_yes = 1 };

typedef struct MX_DEBUG_try_error_handler_o_t {
  int o_t_version;
  MX_LOGICAL_t use_protected;  // call from code that may change the model
  MX_DEBUG_try_smp_t smp;      // call from the kernel's own threads
  MX_LOGICAL_t call_from_one;  // from just one of them
  MX_LOGICAL_t use_locks;      // while they hold locks
} MX_DEBUG_try_error_handler_o_t;

typedef void (*MX_DEBUG_try_error_handler_f_t)(MX_POINTER_t context);

// Calls the function from inside the kernel, so that it can provoke an error there.
MX_ERROR_t MX_DEBUG_try_error_handler(MX_DEBUG_try_error_handler_f_t function, MX_POINTER_t context,
                                      const MX_DEBUG_try_error_handler_o_t* options);

// Chains: a run of calls that the kernel treats as one with regard to other threads.

typedef int MX_THREAD_chain_t;
enum {
  MX_THREAD_chain_concurrent = 24920,  // needs no protection from other threads
  MX_THREAD_chain_exclusive = 24921,
  MX_THREAD_chain_none = 24922
};

typedef int MX_THREAD_level_t;
enum { MX_THREAD_level_default = 26150, MX_THREAD_level_local = 26151 };

typedef struct MX_THREAD_chain_start_o_t {
  int o_t_version;
  int length;  // the number of calls; 0 for no limit
  MX_THREAD_level_t local_level;
} MX_THREAD_chain_start_o_t;

typedef struct MX_THREAD_chain_stop_o_t {
  int o_t_version;
} MX_THREAD_chain_stop_o_t;

typedef struct MX_THREAD_ask_local_level_o_t {
  int o_t_version;
} MX_THREAD_ask_local_level_o_t;

// Chains do not nest: starting is refused inside one, and stopping outside.
MX_ERROR_t MX_THREAD_chain_start(MX_THREAD_chain_t type, const MX_THREAD_chain_start_o_t* options);
MX_ERROR_t MX_THREAD_chain_stop(const MX_THREAD_chain_stop_o_t* options);

// The type and length with which the chain was started.
MX_ERROR_t MX_THREAD_is_in_chain(MX_THREAD_chain_t* type, int* length);
MX_ERROR_t MX_THREAD_ask_local_level(const MX_THREAD_ask_local_level_o_t* options,
                                     MX_THREAD_level_t* level);

// Exclusions: after a failure the kernel may keep other threads out until this one has recovered.

typedef int MX_THREAD_exclusion_t;
enum {
  MX_THREAD_exclusion_none = 24560,
  MX_THREAD_exclusion_serious = 24561,
  MX_THREAD_exclusion_fatal = 24562
};

MX_ERROR_t MX_THREAD_ask_exclusion(MX_THREAD_exclusion_t* exclusion);

// Gives up the exclusion if it is the one that the thread holds.
MX_ERROR_t MX_THREAD_clear_exclusion(MX_THREAD_exclusion_t exclusion);

// Partition locks: no other thread can change a locked partition.

typedef int MX_THREAD_lock_t;
enum { MX_THREAD_lock_all = 26660 };  // all the partitions or none

typedef int MX_THREAD_wait_t;
enum { MX_THREAD_wait_no = 26671 };  // a conflict is an error

typedef int MX_THREAD_lock_status_t;
enum { MX_THREAD_lock_done = 26680, MX_THREAD_lock_failed = 26681 };

typedef struct MX_THREAD_lock_partitions_o_t {
  int o_t_version;
  MX_LOGICAL_t want_locked;
  MX_LOGICAL_t want_unavailable;
} MX_THREAD_lock_partitions_o_t;

typedef struct MX_THREAD_lock_partitions_r_t {
  MX_THREAD_lock_status_t status;
  int n_locked;
  MX_PARTITION_t* locked;
  int n_unavailable;
  MX_PARTITION_t* unavailable;
} MX_THREAD_lock_partitions_r_t;

// Adds the partitions to those that the thread holds, and makes the first its current one until
// it unlocks. MX_ERROR_partition_locked if another thread holds one.
MX_ERROR_t MX_THREAD_lock_partitions(int n_partitions, const MX_PARTITION_t* partitions,
                                     MX_THREAD_lock_t lock, MX_THREAD_wait_t wait,
                                     const MX_THREAD_lock_partitions_o_t* options,
                                     MX_THREAD_lock_partitions_r_t* result);
MX_ERROR_t MX_THREAD_lock_partitions_r_f(MX_THREAD_lock_partitions_r_t* result);

typedef struct MX_THREAD_partitions_o_t {
  int o_t_version;
} MX_THREAD_partitions_o_t;

// Unlocks, and gives, all the partitions that the thread holds.
MX_ERROR_t MX_THREAD_unlock_partitions(const MX_THREAD_partitions_o_t* options, int* n_partitions,
                                       MX_PARTITION_t** partitions);
MX_ERROR_t MX_THREAD_ask_partitions(const MX_THREAD_partitions_o_t* options, int* n_partitions,
                                    MX_PARTITION_t** partitions);

MX_END_DECLS
