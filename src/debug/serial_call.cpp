#include "debug/serial_call.h"

#include <vormel/session.h>

#include "api/error_record.h"
#include "api/module_info.h"
#include "debug/xml_writer.h"

namespace mendrix {
namespace {

using Content = ReportXmlWriter::Content;

thread_local int functionIndex = 1;

const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::kNone: return "MND_ERROR_none";
    case Severity::kMild: return "MND_ERROR_mild";
    case Severity::kSerious: return "MND_ERROR_serious";
    case Severity::kFatal: return "MND_ERROR_fatal";
  }
  return "unknown";
}

// The arguments are written whatever became of the tags round them.
bool WriteArgumentList(ReportXmlWriter& writer, bool ok, std::string_view element,
                       const Arguments& arguments) {
  const Content content = arguments.empty() ? Content::kEmpty : Content::kFollows;
  ok = ok && writer.OpenElementAndEndTag(element, content);
  for (const Argument& argument : arguments) argument->Write(writer);
  return ok && writer.CloseElement({}, element, content);
}

bool WriteVersion(ReportXmlWriter& writer, std::string_view element,
                  const MX_SESSION_kernel_version_t& version) {
  bool ok = writer.OpenElementAndEndTag(element);
  for (const auto& [name, number] : {std::pair{"MajorRevision", version.major_revision},
                                     std::pair{"MinorRevision", version.minor_revision},
                                     std::pair{"BuildNumber", version.build_number}}) {
    ok &= writer.OpenElementAndEndTag(name);
    ok &= writer.WriteIntText(number);
    ok &= writer.CloseElement({}, name);
  }
  return writer.CloseElement({}, element) && ok;
}

}  // namespace

bool serial_api_error::Write(ReportXmlWriter& writer) const {
  return writer.OpenElement("Error") &&
         writer.WriteStringAttribute("type", SeverityName(severity_)) &&
         writer.WriteStringAttribute("code", GetErrorName(code_)) &&
         writer.EndStartTag(Content::kEmpty);
}

bool serial_kernel_call::Write(ReportXmlWriter& writer) const {
  const bool started = WriteStart(writer);
  return WriteEnd(writer) && started;
}

bool serial_kernel_call::WriteStart(ReportXmlWriter& writer) const {
  const bool opened =
      writer.OpenElement("Function") && writer.WriteStringAttribute("name", name_) &&
      writer.WriteIntAttribute("funcIndex", functionIndex) &&
      writer.WriteBoolAttribute("lightWeight", weight_ == Weight::kLight) && writer.EndStartTag();
  return WriteArgumentList(writer, opened, "ReceivedArguments", received_);
}

bool serial_kernel_call::WriteEnd(ReportXmlWriter& writer) const {
  const bool listed = WriteArgumentList(writer, true, "ReturnedArguments", returned_);
  const bool errorWritten = WriteError(writer);
  if (!listed || !writer.CloseElement({}, "Function")) return false;
  ++functionIndex;
  return errorWritten;
}

bool serial_api_call::WriteStart(ReportXmlWriter& writer) const {
  const bool settingsWritten = settings_.Write(writer);
  return serial_kernel_call::WriteStart(writer) && settingsWritten;
}

bool serial_version_info::Write(ReportXmlWriter& writer) const {
  MX_SESSION_kernel_version_t kernel{};
  MX_SESSION_ask_kernel_version(&kernel);
  const bool libraryWritten =
      WriteVersion(writer, "MendrixVersion",
                   {VHL_ModuleInfo::kMajorRevision, VHL_ModuleInfo::kMinorRevision,
                    VHL_ModuleInfo::kBuildNumber});
  return WriteVersion(writer, "VormelVersion", kernel) && libraryWritten;
}

}  // namespace mendrix
