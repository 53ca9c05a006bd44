#include "debug/report_state.h"

#include "debug/serial_call.h"

namespace mendrix {
namespace {

thread_local std::unique_ptr<RunningReport> runningReport;

}  // namespace

RunningReport* GetDebugReport() { return runningReport.get(); }

void BeginReport(std::unique_ptr<RunningReport> report) {
  runningReport = std::move(report);
  ReportXmlWriter& writer = runningReport->writer;
  writer.WriteRootStart();
  writer.WriteDescription();
  serial_version_info().Write(writer);
}

void EndReport() {
  // Taken first, so that the report ends even if one of the application's callbacks throws.
  const std::unique_ptr<RunningReport> report = std::move(runningReport);
  ResetPartNumbering();
  report->writer.WriteRootEnd();
  report->stream.Close(MX_FILE_CLOSE_keep);
}

bool IsBinaryPartsOutput() { return runningReport && runningReport->binaryParts; }

}  // namespace mendrix
