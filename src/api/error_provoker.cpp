// MND_DEBUG_try_error_handler.
#include <mendrix/error.h>

#include "api/export_frame.h"

namespace mendrix {
namespace {

class VHL_ErrorProvoker final : public VHL_API {
 public:
  explicit VHL_ErrorProvoker(Caller caller) : VHL_API(caller) {}

  int CheckOptions(MND_DEBUG_try_error_handler_f_t function, MX_POINTER_t context,
                   const MND_DEBUG_try_error_handler_o_t& options) {
    if (options.o_t_version != 1) return MND_ERROR_bad_value;
    options_ = options;
    function_ = function;
    context_ = context;
    LogOptions();
    if (function == nullptr || context == nullptr) throw CKWMildErrorException(MND_ERROR_bad_value);
    if (const int code = ApplyThreadSafetyPolicy(options.thread_safety_policy, MX_ENTITY_null)) {
      return code;
    }
    return ApplyBehaviourVersion(options.mnd_version);
  }

 private:
  int Run() override {
    const int code = Provoke();
    if (code != MND_ERROR_no_errors) AttachErrorToDebugReport(code);
    return code;
  }

  int Provoke() const {
    if (options_.error_target == MND_error_target_library) {
      function_(context_);
      return MND_ERROR_no_errors;
    }
    if (options_.error_target != MND_error_target_kernel) return MND_ERROR_bad_value;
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
  return mendrix::RunOperation<mendrix::VHL_ErrorProvoker>(
      __func__, {options}, [&](auto& operation) {
        return operation.CheckOptions(provoking_function, context, *options);
      });
}
