// The kernel's session settings as the debug report lists them before each call.

#include <vormel/session.h>

#include "debug/serial_call.h"

namespace mendrix {
namespace {

using enum serial_kernel_call::Weight;

// The order here is the order of the calls in the report.
constexpr MX_SESSION_software_option_t kJournalledSoftwareOptions[] = {4201, 4202, 4203, 4204,
                                                                       4205, 4206, 4210};

// The kernel's answer as an argument, or `value` if it gives none.
template <class T>
Argument Asked(const char* name, MX_ERROR_t (*ask)(T*), T value = {}) {
  // The error code is not looked at: a setting that the kernel does not answer is reported with
  // the initial `value`. T comes from the asking function, and through ValueArgument it also
  // decides the journal type.
  ask(&value);
  return ValueArgument(name, value);
}

Argument MultiProcessingOptions() {
  // Zeroed first, so that the fields hold defined values even if the kernel fills in nothing.
  MX_SESSION_smp_r_t settings{};
  MX_SESSION_ask_smp(&settings);
  return std::make_unique<serial_options>(
      1, "Option Structure", "options",
      ArgumentList(ValueArgument("thread_format", settings.thread_format),
                   ValueArgument("n_threads", settings.n_threads),
                   ValueArgument("on_single_processor", settings.on_single_processor)));
}

Argument SoftwareOptionCall(MX_SESSION_software_option_t option) {
  int value = 0;
  MX_SESSION_ask_software_option(option, &value);
  return std::make_unique<serial_kernel_call>(
      "MX_SESSION_set_software_option", kFull,
      ArgumentList(TokenArgument("MX_SESSION_software_option_t", "option", option),
                   ValueArgument("ival", value)));
}

}  // namespace

// The kernel is asked here and not in Write. A serial_api_call therefore carries the settings as
// they stood when it was constructed, however late it is written. The order of the statements is
// the order of the report.
serial_session_flags::serial_session_flags() {
  AddCall("MX_SESSION_set_check_continuity", kFull,
          Asked("whether", MX_SESSION_ask_check_continuity));
  AddCall("MX_SESSION_set_check_self_int", kLight, Asked("whether", MX_SESSION_ask_check_self_int));
  AddCall("MX_SESSION_set_close_knots", kFull, Asked("whether", MX_SESSION_ask_close_knots));
  AddCall("MX_SESSION_set_tag_limit", kLight, Asked("limit", MX_SESSION_ask_tag_limit));
  AddCall("MX_SESSION_set_smp", kFull, MultiProcessingOptions());
  AddCall("MX_SESSION_set_smp_stacksize", kLight, Asked("size", MX_SESSION_ask_smp_stacksize));
  // SoftwareOptionCall returns a finished call, so it is stored directly instead of going through
  // AddCall.
  for (const auto option : kJournalledSoftwareOptions) calls_.push_back(SoftwareOptionCall(option));
  // A call that asks receives nothing and returns the value, hence the null received argument and
  // the answer in the last place.
  AddCall("MX_SESSION_ask_user_field_len", kLight, nullptr,
          Asked("user_field_length", MX_SESSION_ask_user_field_len));
  AddCall("MX_SESSION_set_unicode", kLight, Asked("whether", MX_SESSION_ask_unicode));
  AddCall("MX_SESSION_set_roll_forward", kFull,
          Asked("roll_forward_on", MX_SESSION_is_roll_forward_on));
  AddCall("MX_SESSION_is_rollback_on", kLight, nullptr,
          Asked("rollback_on", MX_SESSION_is_rollback_on));
  // T is fixed as int, so the token is journalled as a plain int. MX_FACET_GEOMETRY_off stands if
  // the kernel gives no answer.
  AddCall("MX_SESSION_set_facet_geometry", kFull,
          Asked<int>("facet_geometry", MX_SESSION_ask_facet_geometry, MX_FACET_GEOMETRY_off));
  AddCall("MX_SESSION_comment", kLight, TextArgument("comment", "intel_nt"));
}

void serial_session_flags::AddCall(const char* function, serial_kernel_call::Weight weight,
                                   Argument received, Argument returned) {
  // ArgumentList leaves out a null argument, so either side may be null and becomes an empty list.
  calls_.push_back(std::make_unique<serial_kernel_call>(
      function, weight, ArgumentList(std::move(received)), ArgumentList(std::move(returned))));
}

bool serial_session_flags::Write(ReportXmlWriter& writer) const {
  bool ok = true;
  // A call that fails does not keep the later ones from being tried.
  for (const Argument& call : calls_) ok &= call->Write(writer);
  return ok;
}

}  // namespace mendrix
