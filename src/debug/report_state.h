// The report that is running on this thread. It is only a file: it holds no kernel callback, chain
// or setting and is not an operation, so the calls that it journals run as they would without it.
#pragma once

#include <memory>

#include "debug/report_stream.h"
#include "debug/xml_writer.h"

namespace mendrix {

struct RunningReport {
  ReportStream stream;
  ReportXmlWriter writer{stream};
  bool binaryParts = false;
  bool callIsOpen = false;  // a Function element has been started and not ended
};

// Null while none runs.
RunningReport* GetDebugReport();

// Makes `report`, whose file is open, the thread's report, and writes its heading.
void BeginReport(std::unique_ptr<RunningReport> report);

// Writes the end of the thread's report and closes its file.
void EndReport();

bool IsBinaryPartsOutput();

}  // namespace mendrix
