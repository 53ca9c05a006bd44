// How the calls of the library that run at once on several threads share the kernel's session
// settings, which belong to the whole session.
//
// A call that runs in its own exclusive chain has the kernel to itself, and its guards save and
// restore around its work. A call under the held-partition policy gives its chain up, and the calls
// of other threads then save what it set and restore what they saved, which can leave the session
// changed. So the guards also note, before they first change a setting, the value they found; the
// first note of each setting while calls overlap stands for the application's value, and the last
// call to end puts all of those back. Until then, a guard of a call's whole life that runs outside
// an exclusive chain leaves the setting as the other calls still need it.
#pragma once

#include <functional>

#include "api/function_ref.h"

namespace mendrix {

// In the order in which the last call puts them back: the software options can be set only under
// the default behaviour, and so go before it.
enum class SessionSetting {
  kCheckArguments,
  kCheckContinuity,
  kCheckSelfIntersection,
  kCloseKnots,
  kGeneralTopology,
  kCellularGuise,
  kMultiProcessing,
  kBulletinBoard,
  kSoftwareOptions,
  kBehaviour,  // with the rebuild history
};

// What the guards of a call do with the settings when it ends while calls of other threads run.
enum class SettingsAtEnd {
  kLeftToOthers,  // put back only inside an exclusive chain; else left as the others need them
  kPutBack,       // put back at once: the call sets them only while it asks, and has no chain
};

// Held for the whole life of each outermost operation, and by the exports that change settings
// without one. Waits while the calls before it are putting the settings back, unless the thread
// runs an exclusive chain, which that work would wait for.
class SharedSettingsCall {
 public:
  explicit SharedSettingsCall(SettingsAtEnd atEnd = SettingsAtEnd::kLeftToOthers);
  SharedSettingsCall(const SharedSettingsCall&) = delete;
  SharedSettingsCall& operator=(const SharedSettingsCall&) = delete;
  // If the calls overlapped and this is the last, puts back every setting noted meanwhile.
  ~SharedSettingsCall();

 private:
  SettingsAtEnd enclosing_;  // that of the call that this one runs in, if any
};

// Notes that `setting` held a value that `putBack` sets again, before a guard changes it. Only the
// first note of a setting counts until the calls that overlap have all ended.
void NoteSettingFound(SessionSetting setting, std::function<void()> putBack);

// Joins the calls that work outside a chain of their own, and so at once, with the behaviour of
// `kernelVersion`, until the thread's call ends. False, joining nothing, if such calls of other
// threads work with another.
bool ShareBehaviourOutsideChain(int kernelVersion);

// The restoring step of a guard that holds a setting for a call's whole life: runs `putBack`,
// unless calls of other threads still run, this thread has no exclusive chain and its call leaves
// the settings to the others.
void PutBackSetting(FunctionRef<void()> putBack);

}  // namespace mendrix
