/*
 * Saves the kernel's session behaviour, rebuild history and software options, changes them to suit
 * a release, and puts them back. Both guards follow one path: an apply function calls Save, sets
 * applied_ and changes the kernel, and the restoring function acts only if applied_ is set,
 * clearing it first so that a second call does nothing. Save also hands NoteSettingFound a
 * function that can put the found values back without the guard.
 */
#include "api/behaviour_guards.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <vormel/errors.h>

#include "api/recovery.h"
#include "api/shared_settings.h"
#include "api/version_context.h"
#include "kernel/collect.h"

namespace mendrix {
namespace {

constexpr MX_SESSION_behaviour_o_t kBehaviourOptions{.o_t_version = 1};

// A failed query counts as not default, so callers then set the default explicitly.
bool HasDefaultBehaviour() {
  MX_SESSION_behaviour_t behaviour{};
  return MX_SESSION_ask_behaviour(&kBehaviourOptions, &behaviour) == MX_ERROR_none &&
         behaviour.kind == MX_SESSION_behave_default;
}

// Each option takes back a change of the kernel, and so is needed up to the release before it.
struct SoftwareOption {
  MX_SESSION_software_option_t option;
  int neededUpTo;
};

// Lower than the releases it is compared with, so such an option is never switched on, though it
// is still saved, cleared and restored.
constexpr int kNeverNeeded = 0;
// The guard's saved values match this table by index, so both must keep the same order and size.
constexpr std::array<SoftwareOption, SoftwareOptionGuard::kOptionCount> kSoftwareOptions{{
    {4750, kNeverNeeded},
    {4800, Release(25, 0, 0)},
    {4850, Release(25, 1, 0)},
    {4900, Release(26, 0, 0)},
    {5000, Release(26, 1, 0)},
    {5100, Release(27, 0, 0)},
    {5150, Release(27, 1, 0)},
    {5200, Release(28, 0, 0)},
    {5250, kNeverNeeded},
}};

// Must stay in ascending order for the binary search in ApplyForKernelVersion.
constexpr int kReleasesWithOptions[] = {
    Release(22, 0, 0), Release(22, 1, 0), Release(23, 0, 0), Release(23, 1, 0), Release(24, 0, 0),
    Release(24, 1, 0), Release(25, 0, 0), Release(25, 1, 0), Release(26, 0, 0), Release(26, 1, 0),
    Release(27, 0, 0), Release(27, 1, 0), Release(28, 0, 0)};

// What the report names as applied when no options reproduce the release asked for.
constexpr int kReleaseWithoutOptions = Release(29, 1, 0);

bool SetOption(MX_SESSION_software_option_t option, int value) {
  return MX_SESSION_set_software_option(option, value) == MX_ERROR_none;
}

// What a guard puts back, set without reporting to any call.
void SetBehaviourAndHistory(const MX_SESSION_behaviour_t& behaviour,
                            const std::vector<int>& history) {
  // For a kind other than a versioned one the history is emptied before the change, then filled
  // again after it.
  if (behaviour.kind != MX_SESSION_behave_as_version) MX_SESSION_set_rebuild_history(0, nullptr);
  MX_SESSION_behaviour_t granted{};
  MX_SESSION_behaviour_status_t status = MX_SESSION_behaviour_adjusted;
  MX_SESSION_set_behaviour(behaviour, &kBehaviourOptions, &granted, &status);
  MX_SESSION_set_rebuild_history(CountOf(history), history.data());
}

void SetOptions(const std::array<int, SoftwareOptionGuard::kOptionCount>& values) {
  // The options are put back under the default behaviour, as in SoftwareOptionGuard::Restore.
  if (!HasDefaultBehaviour()) {
    SetBehaviourAndHistory({MX_SESSION_behave_default, 0}, {});
  }
  for (std::size_t index = 0; index < values.size(); ++index) {
    SetOption(kSoftwareOptions[index].option, values[index]);
  }
}

}  // namespace

SessionBehaviourGuard::~SessionBehaviourGuard() {
  CleanUp([this] { PutBackSetting([this] { RestoreSaved(); }); });
}

bool SessionBehaviourGuard::Save() {
  // Once applied, the kernel holds the guard's own settings, and reading them again would
  // overwrite the state that was found.
  if (applied_) return true;
  if (MX_SESSION_ask_behaviour(&kBehaviourOptions, &saved_) != MX_ERROR_none) return false;
  // The version has a meaning only for the versioned kind; zero is what is later set and reported
  // for the others.
  if (saved_.kind != MX_SESSION_behave_as_version) saved_.version = 0;
  KernelIntArray history;
  const int code = MX_SESSION_ask_rebuild_history(history.CountOut(), history.DataOut());
  savedHistory_.assign(history.begin(), history.end());
  if (code != MX_ERROR_none) return false;
  // The function captures copies, so it does not depend on the life of the guard.
  NoteSettingFound(SessionSetting::kBehaviour, [behaviour = saved_, history = savedHistory_] {
    SetBehaviourAndHistory(behaviour, history);
  });
  return true;
}

void SessionBehaviourGuard::ApplyVersioned() {
  Save();
  applied_ = true;
  SetBehaviour({MX_SESSION_behave_as_version, context_.GetKernelVersion()}, &savedHistory_);
}

void SessionBehaviourGuard::ApplyDefault() {
  // With the default already in force nothing is saved or marked as applied, and a later restore
  // has nothing to undo on this account.
  if (HasDefaultBehaviour()) return;
  Save();
  applied_ = true;
  // Without a history to refill, the rebuild history stays empty until RestoreSaved.
  SetBehaviour({MX_SESSION_behave_default, 0}, nullptr);
}

void SessionBehaviourGuard::RestoreSaved() {
  if (std::exchange(applied_, false)) SetBehaviour(saved_, &savedHistory_);
}

void SessionBehaviourGuard::SetBehaviour(const MX_SESSION_behaviour_t& behaviour,
                                         const std::vector<int>* history) {
  // Only the default is checked for being in force; a versioned behaviour is set again each time.
  const bool isInForce = behaviour.kind == MX_SESSION_behave_default && HasDefaultBehaviour();
  if (!isInForce) {
    if (behaviour.kind != MX_SESSION_behave_as_version) MX_SESSION_set_rebuild_history(0, nullptr);
    MX_SESSION_behaviour_t granted{};
    // Starts as adjusted, so that a call which fails without writing the status is reported as
    // well.
    MX_SESSION_behaviour_status_t status = MX_SESSION_behaviour_adjusted;
    MX_SESSION_set_behaviour(behaviour, &kBehaviourOptions, &granted, &status);
    if (status != MX_SESSION_behaviour_as_asked) {
      context_.ReportBehaviourChange(behaviour.version, granted.version);
    }
  }
  // Also where the behaviour is in force: the return to the default has emptied the history.
  if (history != nullptr) MX_SESSION_set_rebuild_history(CountOf(*history), history->data());
}

SoftwareOptionGuard::~SoftwareOptionGuard() {
  CleanUp([this] { PutBackSetting([this] { Restore(); }); });
}

bool SoftwareOptionGuard::Save() {
  if (applied_) return true;
  bool succeeded = true;
  for (std::size_t index = 0; index < saved_.size(); ++index) {
    // The remaining options are still asked after a failure, but nothing is noted unless all of
    // them could be read.
    succeeded &= MX_SESSION_ask_software_option(kSoftwareOptions[index].option, &saved_[index]) ==
                 MX_ERROR_none;
  }
  if (!succeeded) return false;
  NoteSettingFound(SessionSetting::kSoftwareOptions, [values = saved_] { SetOptions(values); });
  return true;
}

bool SoftwareOptionGuard::ApplyForKernelVersion() {
  Save();
  const int version = context_.GetKernelVersion();
  // A release outside the table, such as 28.1, is reported before applied_ is set, and no option
  // is touched.
  if (!std::ranges::binary_search(kReleasesWithOptions, version)) {
    context_.ReportBehaviourChange(version, kReleaseWithoutOptions);
    return false;
  }
  applied_ = true;
  bool succeeded = true;
  for (const auto& [option, neededUpTo] : kSoftwareOptions) {
    // For 26.0 this switches on 4900, 5000, 5100, 5150 and 5200. It leaves 4800 and 4850 alone, as
    // they end at 25.0 and 25.1.
    if (version <= neededUpTo) succeeded &= SetOption(option, 1);
  }
  return succeeded;
}

bool SoftwareOptionGuard::ClearAll() {
  Save();
  applied_ = true;
  bool succeeded = true;
  for (const SoftwareOption& each : kSoftwareOptions) succeeded &= SetOption(each.option, 0);
  return succeeded;
}

bool SoftwareOptionGuard::Restore() {
  if (!std::exchange(applied_, false)) return true;
  // This comes before the options, so that they are set under the default behaviour.
  context_.ApplyDefaultSessionBehaviour();
  bool succeeded = true;
  for (std::size_t index = 0; index < saved_.size(); ++index) {
    succeeded &= SetOption(kSoftwareOptions[index].option, saved_[index]);
  }
  return succeeded;
}

}  // namespace mendrix
