#include "kernel/scoped_setting.h"

#include <array>

#include "api/recovery.h"
#include "api/shared_settings.h"
#include "kernel/codes.h"
#include "kernel/common/session.h"

namespace mendrix {
namespace {

struct Access {
  int (*ask)(bool&);
  int (*set)(bool);
  SessionSetting setting;
};

const Access& AccessTo(SessionFlag flag) {
  using namespace ToMXApi::Common;
  // In the order of SessionFlag.
  static constexpr std::array kAccess{
      Access{AskSessionCheckContinuity, SetSessionCheckContinuity,
             SessionSetting::kCheckContinuity},
      Access{AskSessionCheckSelfInt, SetSessionCheckSelfInt,
             SessionSetting::kCheckSelfIntersection},
      Access{AskSessionCloseKnots, SetSessionCloseKnots, SessionSetting::kCloseKnots},
      Access{AskSessionGeneralTopology, SetSessionGeneralTopology,
             SessionSetting::kGeneralTopology}};
  return kAccess[static_cast<std::size_t>(flag)];
}

}  // namespace

ScopedSessionFlag::ScopedSessionFlag(SessionFlag flag, bool value, bool wanted) : flag_(flag) {
  if (!wanted) return;
  code_ = AccessTo(flag).ask(saved_);
  if (code_ != MX_ERROR_none || saved_ == value) return;
  NoteSettingFound(AccessTo(flag).setting,
                   [set = AccessTo(flag).set, saved = saved_] { set(saved); });
  code_ = AccessTo(flag).set(value);
  changed_ = code_ == MX_ERROR_none;
}

int ScopedSessionFlag::Restore() {
  if (!changed_) return code_;
  const int code = AccessTo(flag_).set(saved_);
  changed_ = code != MX_ERROR_none;
  return code;
}

ScopedSessionFlag::~ScopedSessionFlag() {
  if (changed_) CleanUp([this] { AccessTo(flag_).set(saved_); });
}

}  // namespace mendrix
