/*
 * Gives the text of an error code, through a switch whose cases are written by a macro.
 * SetApiErrorCodeFor copies the text into the thread's record, from which RunExport takes it for
 * its closing comment in the kernel's journal.
 */
#include <vormel/errors.h>

#include "api/error_record.h"

namespace mendrix {

const char* GetErrorName(int code) {
// The # operator takes the argument as spelt, so text and case label cannot drift apart:
// NAME(MND_ERROR_bad_value) returns "MND_ERROR_bad_value".
#define NAME(error) \
  case error: return #error

  // Two entries of equal value would not compile, so a code has one name at most.
  switch (code) {
    NAME(MND_ERROR_no_errors);
    NAME(MND_ERROR_has_parent);
    NAME(MND_ERROR_unsuitable_entity);
    NAME(MND_ERROR_not_on_surface);
    NAME(MND_ERROR_bad_sharing);
    // The one kernel code in the list; the others fall to the default.
    NAME(MX_ERROR_aborted);
    NAME(MND_ERROR_bad_tolerance);
    NAME(MND_ERROR_wrong_entity);
    NAME(MND_ERROR_rollback_not_started);
    NAME(MND_ERROR_kernel_rte);
    NAME(MND_ERROR_kernel_mild);
    NAME(MND_ERROR_kernel_serious);
    NAME(MND_ERROR_kernel_fatal);
    NAME(MND_ERROR_run_time_error);
    NAME(MND_ERROR_fatal_error);
    NAME(MND_ERROR_not_implemented);
    NAME(MND_ERROR_insufficient_memory);
    NAME(MND_ERROR_bad_value);
    NAME(MND_ERROR_compound_body);
    NAME(MND_ERROR_cant_remove_discontinuity);
    NAME(MND_ERROR_cant_remove_selfintersection);
    NAME(MND_ERROR_geom_heal_failure);
    NAME(MND_ERROR_valid_geom);
    NAME(MND_ERROR_cant_simplify);
    NAME(MND_ERROR_cant_clean_body);
    NAME(MND_ERROR_internal_error);
    NAME(MND_ERROR_bad_filename);
    NAME(MND_ERROR_cant_open_file);
    NAME(MND_ERROR_dbg_rprt_not_started);
    NAME(MND_ERROR_dbg_rprt_not_stopped);
    NAME(MND_ERROR_cant_create_report);
    NAME(MND_ERROR_invalid_version);
    NAME(MND_ERROR_unsupported_version);
    NAME(MND_ERROR_find_gashes_failure);
    NAME(MND_ERROR_remove_gashes_failure);
    NAME(MND_ERROR_incompatible_bdry_conds);
    NAME(MND_ERROR_bad_derivative);
    NAME(MND_ERROR_bad_bdry_cond);
    NAME(MND_ERROR_insufficient_points);
    NAME(MND_ERROR_coincident_points);
    NAME(MND_ERROR_bad_position);
    NAME(MND_ERROR_repeated_knots);
    NAME(MND_ERROR_bad_knots);
    NAME(MND_ERROR_unsuitable_pmark);
    NAME(MND_ERROR_not_in_same_partition);
    NAME(MND_ERROR_failed_to_facet);
    NAME(MND_ERROR_thread_safety_conflic);
    NAME(MND_ERROR_cant_generate_test_points);
    // Empty text rather than null, because callers build a std::string_view from the result, which
    // needs a real string.
    default: return "";
  }
#undef NAME
}

}  // namespace mendrix
