// What every Mendrix call shares: linkage, result codes and the tokens common to all options.
//
// Every options structure begins with o_t_version, the layout that the caller filled in, and
// mnd_version, the behaviour wanted: 0 for the current one, or a release written as
// (major * 100 + minor) * 100 + build to reproduce what that release did.
#pragma once

#include <vormel/types.h>

#if defined(__GNUC__)
#define MND_VISIBLE __attribute__((visibility("default")))
#else
#define MND_VISIBLE
#endif

// Marks an exported function: C linkage, visible outside the library.
#ifdef __cplusplus
#define MND_API extern "C" MND_VISIBLE
#else
#define MND_API MND_VISIBLE
#endif

// The result of a call. A code that is not listed here is the kernel's, passed on unchanged.
// Every failure is also raised to the application's kernel error handler, but for the few that
// the debug report's calls only return (debug.h).
typedef int MND_ERROR_t;
enum {
  MND_ERROR_no_errors = 0,
  MND_ERROR_has_parent = 28,
  MND_ERROR_unsuitable_entity = 914,
  MND_ERROR_not_on_surface = 915,
  MND_ERROR_bad_sharing = 921,
  MND_ERROR_bad_tolerance = 1043,
  MND_ERROR_wrong_entity = 9001,
  MND_ERROR_rollback_not_started = 9002,
  MND_ERROR_kernel_rte = 9003,
  MND_ERROR_kernel_mild = 9004,
  MND_ERROR_kernel_serious = 9005,
  MND_ERROR_kernel_fatal = 9006,
  MND_ERROR_run_time_error = 9007,
  MND_ERROR_fatal_error = 9008,
  MND_ERROR_not_implemented = 9009,
  MND_ERROR_insufficient_memory = 9010,
  MND_ERROR_bad_value = 9011,
  MND_ERROR_compound_body = 9012,
  MND_ERROR_cant_remove_discontinuity = 9101,
  MND_ERROR_cant_remove_selfintersection = 9102,
  MND_ERROR_geom_heal_failure = 9103,
  MND_ERROR_valid_geom = 9104,
  MND_ERROR_cant_simplify = 9201,
  MND_ERROR_cant_clean_body = 9301,
  MND_ERROR_internal_error = 9302,
  MND_ERROR_bad_filename = 9310,
  MND_ERROR_cant_open_file = 9311,
  MND_ERROR_dbg_rprt_not_started = 9312,
  MND_ERROR_dbg_rprt_not_stopped = 9313,
  MND_ERROR_cant_create_report = 9314,
  MND_ERROR_invalid_version = 9315,
  MND_ERROR_unsupported_version = 9316,
  MND_ERROR_find_gashes_failure = 9317,
  MND_ERROR_remove_gashes_failure = 9318,
  MND_ERROR_incompatible_bdry_conds = 9319,
  MND_ERROR_bad_derivative = 9320,
  MND_ERROR_bad_bdry_cond = 9321,
  MND_ERROR_insufficient_points = 9322,
  MND_ERROR_coincident_points = 9323,
  MND_ERROR_bad_position = 9324,
  MND_ERROR_repeated_knots = 9325,
  MND_ERROR_bad_knots = 9326,
  MND_ERROR_unsuitable_pmark = 9327,
  MND_ERROR_not_in_same_partition = 9328,
  MND_ERROR_failed_to_facet = 9329,
  MND_ERROR_cant_lock_partitions = 9330,   // Raised with an empty name.
  MND_ERROR_thread_safety_conflic = 9331,  // Cut short to fit an error report.
  MND_ERROR_cant_generate_test_points = 9401
};

// How a call protects itself against other threads.
typedef int MND_thread_safety_t;
enum {
  MND_thread_safety_chain = 10910,          // Runs as a kernel thread chain. The default.
  MND_thread_safety_held_partition = 10911  // The calling thread has locked the partition.
};
