// The Function elements of the debug report, and the version numbers at its top.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/exceptions.h"
#include "debug/serial_object.h"

namespace mendrix {

class serial_api_error : public serial_object {
 public:
  serial_api_error(int code, Severity severity) : code_(code), severity_(severity) {}

  bool Write(ReportXmlWriter& writer) const override;

 private:
  int code_;
  Severity severity_;
};

// One call. Its start and its end may be written apart, even from different records. Each call
// that is ended takes the thread's next function index, which no new report resets.
class serial_kernel_call : public serial_object {
 public:
  // A light call is one that a replay of the report may leave out.
  enum class Weight { kFull, kLight };

  serial_kernel_call(std::string name, Weight weight, Arguments received = {},
                     Arguments returned = {}, std::optional<serial_api_error> error = {})
      : name_(std::move(name)),
        weight_(weight),
        received_(std::move(received)),
        returned_(std::move(returned)),
        error_(error) {}

  bool Write(ReportXmlWriter& writer) const override;
  virtual bool WriteStart(ReportXmlWriter& writer) const;
  bool WriteEnd(ReportXmlWriter& writer) const;

 private:
  bool WriteError(ReportXmlWriter& writer) const { return !error_ || error_->Write(writer); }

  std::string name_;
  Weight weight_;
  Arguments received_;
  Arguments returned_;
  std::optional<serial_api_error> error_;
};

// The kernel's session settings at the time of construction, as the calls that would set them.
class serial_session_flags : public serial_object {
 public:
  serial_session_flags();

  bool Write(ReportXmlWriter& writer) const override;

 private:
  void AddCall(const char* function, serial_kernel_call::Weight weight, Argument received,
               Argument returned = {});

  Arguments calls_;
};

// A call of an exported function, which the session settings precede.
class serial_api_call : public serial_kernel_call {
 public:
  serial_api_call(std::string name, Arguments received)
      : serial_kernel_call(std::move(name), Weight::kFull, std::move(received)) {}

  bool WriteStart(ReportXmlWriter& writer) const override;

 private:
  serial_session_flags settings_;
};

// The versions of the library and of the kernel.
class serial_version_info : public serial_object {
 public:
  bool Write(ReportXmlWriter& writer) const override;
};

}  // namespace mendrix
