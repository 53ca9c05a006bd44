// The exports that ask about the library or set the thread's policy. They run without the frame.
#include <mendrix/error.h>
#include <mendrix/session.h>

#include "api/error_record.h"
#include "api/export_frame.h"
#include "api/module_info.h"
#include "api/shared_settings.h"
#include "api/version_context.h"

using mendrix::FailWithoutFrame;

MND_ERROR_t MND_SESSION_ask_version(MND_SESSION_version_t* version) {
  if (version == nullptr) return FailWithoutFrame(__func__, MND_ERROR_bad_value);
  mendrix::VHL_ModuleInfo::CopyVersionOut(*version);
  return MND_ERROR_no_errors;
}

MND_ERROR_t MND_SESSION_ask_update_version(int requested, int* in_effect) {
  if (in_effect == nullptr) return FailWithoutFrame(__func__, MND_ERROR_bad_value);
  *in_effect = 0;
  // Sets the session's behaviour for as long as the context lives, and puts it back as it ends,
  // also while calls of other threads work with it.
  const mendrix::SharedSettingsCall call(mendrix::SettingsAtEnd::kPutBack);
  mendrix::VHL_VersionContext context(nullptr);
  const MND_ERROR_t code = ErrorCodeOf(context.ApplyUpdateVersion(requested));
  if (code != MND_ERROR_no_errors) return FailWithoutFrame(__func__, code);
  *in_effect = context.GetVersion();
  return MND_ERROR_no_errors;
}

MND_ERROR_t MND_SESSION_ask_binding(MND_binding_t requested, MND_binding_t* binding) {
  if (requested == MND_binding_reserved) {
    return FailWithoutFrame(__func__, MND_ERROR_not_implemented);
  }
  const MND_binding_t granted = requested == MND_binding_default ? MND_binding_primary : requested;
  if (binding == nullptr || (granted != MND_binding_primary && granted != MND_binding_secondary)) {
    return FailWithoutFrame(__func__, MND_ERROR_bad_value);
  }
  *binding = granted;
  return MND_ERROR_no_errors;
}

MND_ERROR_t MND_ERROR_set_exception_policy(MND_exception_policy_t policy) {
  if (policy != MND_exception_policy_swallow && policy != MND_exception_policy_pass_on) {
    return FailWithoutFrame(__func__, MND_ERROR_bad_value);
  }
  mendrix::SetExceptionPolicy(policy);
  return MND_ERROR_no_errors;
}

MND_ERROR_t MND_ERROR_ask_exception_policy(MND_exception_policy_t* policy) {
  if (policy == nullptr) return FailWithoutFrame(__func__, MND_ERROR_bad_value);
  *policy = mendrix::GetExceptionPolicy();
  return MND_ERROR_no_errors;
}
