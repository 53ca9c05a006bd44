// MND_DEBUG_try_error_handler.
#include <mendrix/error.h>

#include "api/export_frame.h"
#include "api/option_values.h"

namespace mendrix {
namespace {

// A target added here also needs its own branch in Provoke, which otherwise answers
// MND_ERROR_bad_value.
constexpr int kErrorTargets[] = {MND_error_target_library, MND_error_target_kernel};
constexpr int kSmpTokens[] = {MX_DEBUG_try_smp_no, MX_DEBUG_try_smp_yes};

// Provokes an error through the application's own function, called directly from the library or by
// way of the kernel's MX_DEBUG_try_error_handler. CheckOptions must come before Run, which works
// only from the members stored there.
class VHL_ErrorProvoker final : public VHL_API {
 public:
  explicit VHL_ErrorProvoker(Caller caller) : VHL_API(caller) {}

  int CheckOptions(MND_DEBUG_try_error_handler_f_t function, MX_POINTER_t context,
                   const MND_DEBUG_try_error_handler_o_t& options) {
    // Tested before the other fields are read, since their layout depends on the version.
    if (options.o_t_version != 1) return MND_ERROR_bad_value;
    options_ = options;
    function_ = function;
    context_ = context;
    // Logged ahead of the checks below, so that arguments they turn down are passed to the journal
    // as well.
    LogOptions();
    OptionValues()
        .Holds(function != nullptr && context != nullptr)
        .Token(options.error_target, kErrorTargets)
        .Logical(options.use_protected)
        .Token(options.smp, kSmpTokens)
        .Logical(options.call_from_one)
        .Logical(options.use_locks)
        .Require();
    if (const int code = ApplyThreadSafetyPolicy(options.thread_safety_policy, MX_ENTITY_null)) {
      return code;
    }
    return ApplyBehaviourVersion(options.mnd_version);
  }

 private:
  int Run() override {
    const int code = Provoke();
    // Only a returned code gets here; an exception from the application's function passes straight
    // through to RunExport.
    if (code != MND_ERROR_no_errors) AttachErrorToDebugReport(code);
    return code;
  }

  int Provoke() const {
    if (options_.error_target == MND_error_target_library) {
      // A function that simply returns counts as success; on this path a failure shows itself only
      // as an exception.
      function_(context_);
      return MND_ERROR_no_errors;
    }
    if (options_.error_target != MND_error_target_kernel) return MND_ERROR_bad_value;
    // The thread safety policy and the library version are not passed on, as CheckOptions has
    // already applied them.
    const MX_DEBUG_try_error_handler_o_t options{.o_t_version = 1,
                                                 .use_protected = options_.use_protected,
                                                 .smp = options_.smp,
                                                 .call_from_one = options_.call_from_one,
                                                 .use_locks = options_.use_locks};
    return MX_DEBUG_try_error_handler(function_, context_, &options);
  }

  void LogOptions() const {
    JournalReceived([this](JournalArguments& arguments) {
      arguments.AddOpaque("MND_DEBUG_try_error_handler_f_t", "provoking_function");
      arguments.AddOpaque("MX_POINTER_t", "context");
      arguments.AddStructure(options_);
    });
  }

  MND_DEBUG_try_error_handler_o_t options_{};
  MND_DEBUG_try_error_handler_f_t function_ = nullptr;
  MX_POINTER_t context_ = nullptr;
};

}  // namespace
}  // namespace mendrix

MND_ERROR_t MND_DEBUG_try_error_handler(MND_DEBUG_try_error_handler_f_t provoking_function,
                                        MX_POINTER_t context,
                                        const MND_DEBUG_try_error_handler_o_t* options) {
  // Only `options` needs the null test here, because the lambda dereferences it; the function and
  // its context are checked in CheckOptions.
  return mendrix::RunOperation<mendrix::VHL_ErrorProvoker>(
      __func__, {options}, [&](auto& operation) {
        return operation.CheckOptions(provoking_function, context, *options);
      });
}
