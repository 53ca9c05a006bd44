/*
 * Holds the error record, the name of the running export and the exception policy, separately for
 * each thread. A later failure overwrites an earlier one, and RunExport takes the record out when
 * it raises it, which leaves an empty one behind.
 */
#include "api/error_record.h"

#include <utility>

#include "api/trace.h"

namespace mendrix {
namespace {

constexpr std::size_t kLongestFunctionName = 64;

thread_local ErrorRecord threadRecord{};
// One character more than the longest name, for the terminator: CopyName cuts a name of 70
// characters to 64.
thread_local char functionName[kLongestFunctionName + 1] = "";
thread_local MND_exception_policy_t exceptionPolicy = MND_exception_policy_pass_on;

}  // namespace

CKWErrorException::CKWErrorException(int code, Severity severity) : CKWException(code, severity) {
  SetApiErrorCode(code, severity);
}

void SetApiErrorCode(int code, Severity severity) {
  SetApiErrorCodeFor(code, severity, functionName);
}

void SetApiErrorCodeFor(int code, Severity severity, std::string_view function) {
  // Assigning a whole new record zeroes the fields not named here, so the names must be copied in
  // afterwards.
  threadRecord = {.code = code, .severity = static_cast<int>(severity)};
  CopyName(function, threadRecord.function);
  CopyName(GetErrorName(code), threadRecord.code_name);
  DebugTrace("***setapi-errorcode %d\n", code);
}

void StoreKernelErrorRecord(const ErrorRecord& report) {
  threadRecord = report;
  // Replaces the kernel function's name that came with the report; the other fields stay the
  // kernel's.
  CopyName(functionName, threadRecord.function);
}

ErrorRecord TakeThreadErrorRecord() { return std::exchange(threadRecord, {}); }
const ErrorRecord& GetThreadErrorRecord() { return threadRecord; }
int GetThreadErrorCode() { return threadRecord.code; }
Severity GetThreadErrorSeverity() { return static_cast<Severity>(threadRecord.severity); }

void SetCurrentFunctionName(std::string_view name) { CopyName(name, functionName); }
const char* GetCurrentFunctionName() { return functionName; }

MND_exception_policy_t SetExceptionPolicy(MND_exception_policy_t policy) {
  return std::exchange(exceptionPolicy, policy);
}

MND_exception_policy_t GetExceptionPolicy() { return exceptionPolicy; }

}  // namespace mendrix
