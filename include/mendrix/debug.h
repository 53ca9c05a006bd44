// The debug report: an XML journal of the calls that one thread makes, with their arguments, their
// errors, the kernel's settings and the parts concerned. It is enough to replay a failure.
#pragma once

#include <mendrix/base.h>

typedef struct MND_DEBUG_report_start_o_t {
  int o_t_version;
  int mnd_version;
  // Embed parts in the kernel's binary form, not as text. Default: false.
  MX_LOGICAL_t output_binary_parts;
} MND_DEBUG_report_start_o_t;

#define MND_DEBUG_report_start_o_defaults \
  { .o_t_version = 2, .mnd_version = 0, .output_binary_parts = MX_LOGICAL_false }

// Starts this thread's report in the file `key`: 1 to 255 printable ASCII characters, the first
// not a blank. The file is written through the kernel's file callbacks if the application has
// registered any. A null or empty key (MND_ERROR_bad_filename) and a report that is running
// already (MND_ERROR_dbg_rprt_not_stopped) are only returned, not raised to the application's
// error handler; every other refusal, a long or unprintable key among them, is also raised.
MND_API MND_ERROR_t MND_DEBUG_report_start(const char* key,
                                           const MND_DEBUG_report_start_o_t* options);

typedef struct MND_DEBUG_report_stop_o_t {
  int o_t_version;
  int mnd_version;
} MND_DEBUG_report_stop_o_t;

#define MND_DEBUG_report_stop_o_defaults \
  { .o_t_version = 2, .mnd_version = 0 }

// Ends this thread's report. So does a call that is left by the application's exception, or that
// fails with MND_ERROR_fatal_error. With no report running it returns
// MND_ERROR_dbg_rprt_not_started, which is not raised.
MND_API MND_ERROR_t MND_DEBUG_report_stop(const MND_DEBUG_report_stop_o_t* options);
