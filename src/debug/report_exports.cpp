// MND_DEBUG_report_start and MND_DEBUG_report_stop.

#include <algorithm>

#include <mendrix/debug.h>

#include "api/export_frame.h"
#include "api/option_values.h"
#include "api/options_layout.h"
#include "api/trace.h"
#include "debug/report_state.h"
#include "debug/serial_call.h"

namespace mendrix {
namespace {

using StartOptions = MND_DEBUG_report_start_o_t;
using StopOptions = MND_DEBUG_report_stop_o_t;

constexpr std::size_t kLongestFileName = 255;

void check_valid_filename(std::string_view name) {
  const auto isPrintable = [](char character) { return character >= ' ' && character <= '~'; };
  if (!name.empty() && name.size() <= kLongestFileName && name.front() != ' ' &&
      std::ranges::all_of(name, isPrintable)) {
    return;
  }
  DebugTrace(">>> returning from 'check_valid_filename' MND_ERROR_bad_filename\n");
  throw CKWMildErrorException(MND_ERROR_bad_filename);
}

// These two calls are written whole, and without the session settings.
void JournalOwnCall(const char* name, Argument key, int layout, Arguments options) {
  const serial_kernel_call call(
      name, serial_kernel_call::Weight::kFull,
      ArgumentList(std::move(key), std::make_unique<serial_options>(
                                       layout, "Option Structure", "options", std::move(options))));
  call.Write(GetDebugReport()->writer);
}

// The operation of both calls. It lives for one call; the report itself is a RunningReport.
class VHL_DebugReport final : public VHL_API {
 public:
  VHL_DebugReport() : VHL_API(Caller::kApplication, {.chain = MX_THREAD_chain_concurrent}) {}

  int CheckStartOptions(const char* key, const StartOptions* options) {
    check_valid_filename(key);
    if (!options || !ReadOptions(options, start_,
                                 {{&StartOptions::mnd_version, {.from = 2}},
                                  &StartOptions::output_binary_parts})) {
      return MND_ERROR_bad_value;
    }
    if (const int code = OptionValues().Logical(start_.output_binary_parts).Refusal()) return code;
    fileName_ = key;
    return ApplyBehaviourVersion(start_.mnd_version);
  }

  int CheckStopOptions(const StopOptions* options) {
    if (!options || !ReadOptions(options, stop_, {{&StopOptions::mnd_version, {.from = 2}}})) {
      return MND_ERROR_bad_value;
    }
    return ApplyBehaviourVersion(stop_.mnd_version);
  }

  int Run() override { return IsDebugReportActive() ? Stop() : Start(); }

 private:
  int Start() {
    auto report = std::make_unique<RunningReport>();
    if (!report->stream.Open(MX_FILE_KIND_debug_report, MX_FILE_FORMAT_xml, fileName_,
                             ReportStream::Mode::kWrite)) {
      return MND_ERROR_cant_open_file;
    }
    report->binaryParts = start_.output_binary_parts == MX_LOGICAL_true;
    BeginReport(std::move(report));
    JournalOwnCall("MND_DEBUG_report_start", TextArgument("key", EscapeXmlText(fileName_)),
                   start_.o_t_version,
                   ArgumentList(ValueArgument("output_binary_parts", start_.output_binary_parts),
                                ValueArgument("mnd_version", start_.mnd_version)));
    return MND_ERROR_no_errors;
  }

  int Stop() {
    // A call is open only if the application stops the report from inside one of its callbacks.
    JournalCallEnd([](JournalArguments&) {});
    JournalOwnCall("MND_DEBUG_report_stop", nullptr, stop_.o_t_version,
                   ArgumentList(ValueArgument("mnd_version", stop_.mnd_version)));
    EndReport();
    return MND_ERROR_no_errors;
  }

  std::string fileName_;
  StartOptions start_ = MND_DEBUG_report_start_o_defaults;
  StopOptions stop_ = MND_DEBUG_report_stop_o_defaults;
};

int StartReport(const char* key, const StartOptions* options) {
  if (!key || *key == '\0') return MND_ERROR_bad_filename;
  if (IsDebugReportActive()) return MND_ERROR_dbg_rprt_not_stopped;
  VHL_DebugReport operation;
  if (const int code = operation.CheckStartOptions(key, options)) return code;
  return operation.Run();
}

int StopReport(const StopOptions* options) {
  if (!IsDebugReportActive()) return MND_ERROR_dbg_rprt_not_started;
  VHL_DebugReport operation;
  if (const int code = operation.CheckStopOptions(options)) return code;
  return operation.Run();
}

}  // namespace
}  // namespace mendrix

MND_ERROR_t MND_DEBUG_report_start(const char* key, const MND_DEBUG_report_start_o_t* options) {
  return mendrix::RunExport(
      __func__, [&] { return mendrix::StartReport(key, options); },
      mendrix::ReturnedCode::kNotRaised);
}

MND_ERROR_t MND_DEBUG_report_stop(const MND_DEBUG_report_stop_o_t* options) {
  return mendrix::RunExport(
      __func__, [&] { return mendrix::StopReport(options); }, mendrix::ReturnedCode::kNotRaised);
}
