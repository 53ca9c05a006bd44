// The thread's error record: the failure that the running export will raise to the kernel.
#pragma once

#include <cstddef>
#include <string_view>

#include <vormel/thread.h>

#include "api/exceptions.h"

namespace mendrix {

// Laid out as the kernel's error report, so that it is filled from one and raised as one.
using ErrorRecord = MX_ERROR_report_t;

// Overwrites the record, in the name of the running export or of the given function.
void SetApiErrorCode(int code, Severity severity);
void SetApiErrorCodeFor(int code, Severity severity, std::string_view function);

// Overwrites the record with the kernel's report, in the name of the running export.
void StoreKernelErrorRecord(const ErrorRecord& report);

// Returns the record and leaves a zeroed one.
ErrorRecord TakeThreadErrorRecord();
const ErrorRecord& GetThreadErrorRecord();
int GetThreadErrorCode();
Severity GetThreadErrorSeverity();

// The name of an MND_ERROR_t, or "" for a code without one.
const char* GetErrorName(int code);

// The name of the export running on this thread, of at most 64 characters.
void SetCurrentFunctionName(std::string_view name);
const char* GetCurrentFunctionName();

// The thread's policy for exceptions out of the application's error handler. Setting returns the
// previous one.
MND_exception_policy_t SetExceptionPolicy(MND_exception_policy_t policy);
MND_exception_policy_t GetExceptionPolicy();

// Copies as much of `name` as fits into a fixed, terminated text field.
template <std::size_t kSize>
void CopyName(std::string_view name, char (&field)[kSize]) {
  field[name.copy(field, kSize - 1)] = '\0';
}

}  // namespace mendrix
