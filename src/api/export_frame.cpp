/*
 * Runs an export's body and turns its outcome into a code. RunExport sets the name, RunBody opens
 * the report and calls the body, and RecordThrownBody sorts out what was thrown. The failure
 * travels in the thread's error record and is raised only after the body has been unwound. The
 * debug report is written by the outermost export alone, whereas the error record is written at
 * any depth.
 */
#include "api/export_frame.h"

#include <algorithm>
#include <string>

#include <vormel/session.h>
#include <vormel/thread.h>

#include "api/error_record.h"
#include "api/recovery.h"
#include "api/trace.h"
#include "kernel/common/threads.h"

namespace mendrix {
namespace {

// An application's callback may call one export inside another, which then gets its name back.
class ScopedFunctionName {
 public:
  explicit ScopedFunctionName(const char* name) { SetCurrentFunctionName(name); }
  ScopedFunctionName(const ScopedFunctionName&) = delete;
  ScopedFunctionName& operator=(const ScopedFunctionName&) = delete;
  ~ScopedFunctionName() { SetCurrentFunctionName(enclosing_); }

 private:
  // A copy, made before the constructor's body overwrites the thread's buffer; a pointer to that
  // buffer would show the new name.
  const std::string enclosing_ = GetCurrentFunctionName();
};

// The open call of the debug report is the outermost export's.
bool OwnsJournalledCall() { return GetCurrentApi() == nullptr; }

void EndJournalledCall(int code) {
  // The operation built by RunOperation is gone once the body has ended, so one that is still
  // current belongs to an enclosing export.
  if (!OwnsJournalledCall()) return;
  if (code == MND_ERROR_no_errors) {
    JournalCallEnd([](JournalArguments&) {});
  } else {
    LogErrorToDebugReport(code, Severity::kMild);
  }
}

enum class DebugReport { kGoesOn, kEnds };

int RecordException(int code, Severity severity, DebugReport report) {
  if (OwnsJournalledCall()) {
    if (report == DebugReport::kEnds) {
      LogFatalErrorToDebugReport(code, severity);
    } else {
      LogErrorToDebugReport(code, severity);
    }
  }
  // Needed even for an exception that recorded itself when made, since clean-up during unwinding
  // may have overwritten the record.
  SetApiErrorCode(code, severity);
  return code;
}

// Inside the handler of a body that threw: records the exception and gives the export's code. The
// application's own exception is recorded with `code`, as far as the body got, and passes on.
int RecordThrownBody(int code) {
  if (const CKWErrorException* error = HandledAs<CKWErrorException>()) {
    const bool isFatal = error->GetSeverity() == Severity::kFatal;
    return RecordException(error->Code(), error->GetSeverity(),
                           isFatal ? DebugReport::kEnds : DebugReport::kGoesOn);
  }
  if (HandledAs<CClientEndogenousException>()) {
    DebugTrace("Client exception received!\nTidy up then re-throw\n");
    MX_THREAD_tidy();
    RecordException(code, Severity::kSerious, DebugReport::kEnds);
    throw;
  }
  DebugTrace(
      "Unexpected non-internal and non-client exception caught!\n"
      "Bring to attention of a developer\n");
  MX_THREAD_tidy();
  return RecordException(MND_ERROR_fatal_error, Severity::kFatal, DebugReport::kEnds);
}

int RunBody(const char* name, FunctionRef<int()> body, ReturnedCode returnedCode) {
  // Declared outside the lambda for the handler's use: it stays 0 if the body throws, and holds
  // the body's result if a later step does.
  int code = MND_ERROR_no_errors;
  return TryOrElse(
      [&] {
        MX_REPORT_t report = MX_REPORT_null;
        OpenLibraryReport(report);
        MX_SESSION_comment(name);
        code = body();
        // A code that matches the record was stored when it arose, perhaps as serious, and must
        // not be overwritten as mild. With an empty record, a returned MND_ERROR_bad_value differs
        // from 0 and is recorded here.
        const bool isUnrecorded = code != MND_ERROR_no_errors && code != GetThreadErrorCode();
        if (isUnrecorded && returnedCode == ReturnedCode::kRaised) {
          SetApiErrorCode(code, Severity::kMild);
        }
        EndJournalledCall(code);
        CloseLibraryReport(report);
        return code;
      },
      [&] { return RecordThrownBody(code); });
}

}  // namespace

MND_ERROR_t RunExport(const char* name, FunctionRef<int()> body, ReturnedCode returnedCode) {
  const ScopedFunctionName functionName(name);
  const int code = RunBody(name, body, returnedCode);
  // Taken out before raising, so that an export called from the application's handler starts with
  // an empty record. The record, not `code`, decides whether anything is raised.
  const ErrorRecord error = TakeThreadErrorRecord();
  if (error.code != MND_ERROR_no_errors) ToMXApi::Common::RaiseError(error);
  MX_SESSION_comment(("returned " + std::string(error.code_name)).c_str());
  return code;
}

void RequirePointers(std::initializer_list<const void*> pointers) {
  if (std::ranges::find(pointers, nullptr) != pointers.end()) {
    throw CKWMildErrorException(MND_ERROR_bad_value);
  }
}

MND_ERROR_t FailWithoutFrame(const char* name, MND_ERROR_t code) {
  // The name is passed explicitly because no ScopedFunctionName was set, so the thread's buffer
  // does not hold it.
  SetApiErrorCodeFor(code, Severity::kMild, name);
  ToMXApi::Common::RaiseError(TakeThreadErrorRecord());
  return code;
}

}  // namespace mendrix
