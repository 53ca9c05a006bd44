/*
 * Writes each exported call into the thread's running report as a start with the received
 * arguments and an end with the returned ones or an error. The callIsOpen flag pairs the two: a
 * start sets it, and whichever end comes first clears it, so a later end finds nothing to do.
 * Arguments are gathered only once a report is known to want them.
 */
#include "debug/journal.h"

#include <cctype>

#include "api/error_record.h"
#include "debug/part_references.h"
#include "debug/report_state.h"
#include "debug/serial_call.h"

namespace mendrix {
namespace {

// "GEOM" gives "MX_CLASS_geom".
std::string ClassNameOfType(std::string_view type) {
  std::string name = "MX_CLASS_";
  // The letter is unsigned because std::tolower is undefined for negative values other than EOF.
  for (const unsigned char letter : type) name += static_cast<char>(std::tolower(letter));
  return name;
}

Arguments Filled(JournalFill fill, Embed embed) {
  JournalArguments arguments(embed);
  fill(arguments);
  return arguments.Take();
}

bool IsCallOpen() { return GetDebugReport() && GetDebugReport()->callIsOpen; }

// Shared by the normal and the failing end. The answer tells whether there was an open call to
// close.
bool EndOpenCall(Arguments returned, std::optional<serial_api_error> error) {
  if (!IsCallOpen()) return false;
  RunningReport& report = *GetDebugReport();
  report.callIsOpen = false;
  serial_kernel_call({}, serial_kernel_call::Weight::kLight, {}, std::move(returned), error)
      .WriteEnd(report.writer);
  return true;
}

}  // namespace

void JournalArguments::AddBody(MX_BODY_t body) {
  if (ClassOrZero(body) == MX_CLASS_body) AddEntity("BODY", "body", body);
}

void JournalArguments::AddEntity(const char* type, const char* name, MX_ENTITY_t entity) {
  Add(PartArgument(type, name,
                   entity == MX_ENTITY_null ? serial_qv_part(embed_, 0, 0, ClassNameOfType(type))
                                            : ArgumentReference(entity, embed_)));
}

void JournalArguments::AddEntities(const char* type, const char* name,
                                   std::span<const MX_ENTITY_t> entities) {
  Add(PartArray(type, name, entities, ArgumentReference, embed_));
}

void JournalArguments::AddInt(const char* type, const char* name, int value) {
  Add(TokenArgument(type, name, value));
}

void JournalArguments::AddDouble(const char* name, double value) {
  Add(ValueArgument(name, value));
}

void JournalArguments::AddLogical(const char* name, bool value) {
  Add(ValueArgument(name, MX_LOGICAL_t{value}));
}

void JournalArguments::AddOpaque(const char* type, const char* name) {
  Add(CompoundArgument(type, name));
}

bool IsDebugReportActive() { return GetDebugReport() != nullptr; }

void JournalCallStart(JournalFill fill) {
  // A call that starts while another is open is not journalled, so the report shows only the
  // outermost one.
  if (!IsDebugReportActive() || IsCallOpen()) return;
  // Filling comes before the flag is set, so a fill that throws leaves no call marked as open.
  const serial_api_call call(GetCurrentFunctionName(), Filled(fill, Embed::kYes));
  GetDebugReport()->callIsOpen = true;
  call.WriteStart(GetDebugReport()->writer);
}

void JournalCallEnd(JournalFill fill) {
  if (IsCallOpen()) EndOpenCall(Filled(fill, Embed::kNo), std::nullopt);
}

bool LogErrorToDebugReport(int code, Severity severity) {
  return EndOpenCall({}, serial_api_error(code, severity));
}

void LogFatalErrorToDebugReport(int code, Severity severity) {
  // The open call must be ended first, while the report's writer is still there. The report is
  // closed even when no call was open.
  LogErrorToDebugReport(code, severity);
  if (IsDebugReportActive()) EndReport();
}

}  // namespace mendrix
