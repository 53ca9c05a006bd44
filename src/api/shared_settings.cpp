#include "api/shared_settings.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

#include <vormel/thread.h>

#include "api/recovery.h"
#include "kernel/codes.h"
#include "kernel/common/threads.h"

namespace mendrix {
namespace {

struct Sharing {
  std::mutex mutex;
  std::condition_variable putBack;
  int calls = 0;
  bool overlapped = false;
  // Calls that are putting settings back with no other call running, for the new ones to wait for.
  int puttingBack = 0;
  // The first value found of each setting since the calls began.
  std::map<SessionSetting, std::function<void()>> found;
  // The kernel version whose behaviour the calls outside chains work with, and how many they are.
  int behaviourOutsideChains = 0;
  int callsOutsideChains = 0;
};

Sharing& TheSharing() {
  static Sharing sharing;
  return sharing;
}

// The calls that the thread has open, one inside another.
thread_local int openCalls = 0;
thread_local bool sharesBehaviour = false;
thread_local SettingsAtEnd settingsAtEnd = SettingsAtEnd::kLeftToOthers;

// Counts the holder as putting settings back while it lives.
class PuttingBack {
 public:
  explicit PuttingBack(Sharing& sharing) : sharing_(sharing) { ++sharing.puttingBack; }
  PuttingBack(const PuttingBack&) = delete;
  PuttingBack& operator=(const PuttingBack&) = delete;
  ~PuttingBack() {
    {
      const std::lock_guard lock(sharing_.mutex);
      --sharing_.puttingBack;
    }
    sharing_.putBack.notify_all();
  }

 private:
  Sharing& sharing_;
};

// Another thread's calls wait for this one's kernel calls.
bool IsInExclusiveChain() {
  MX_THREAD_chain_t type = MX_THREAD_chain_none;
  int length = 0;
  return ToMXApi::Common::IsThreadInChain(type, length) == MX_ERROR_none &&
         type == MX_THREAD_chain_exclusive;
}

// Counts the thread's calls among those that run at once.
void JoinRunningCalls() {
  Sharing& sharing = TheSharing();
  std::unique_lock lock(sharing.mutex);
  if (sharing.puttingBack > 0) {
    lock.unlock();
    const bool mayWait = !IsInExclusiveChain();
    lock.lock();
    if (mayWait) sharing.putBack.wait(lock, [&] { return sharing.puttingBack == 0; });
  }
  if (++sharing.calls > 1) sharing.overlapped = true;
}

}  // namespace

SharedSettingsCall::SharedSettingsCall(SettingsAtEnd atEnd) : enclosing_(settingsAtEnd) {
  if (openCalls == 0) JoinRunningCalls();
  ++openCalls;
  settingsAtEnd = atEnd;
}

SharedSettingsCall::~SharedSettingsCall() {
  settingsAtEnd = enclosing_;
  if (--openCalls > 0) return;
  Sharing& sharing = TheSharing();
  std::map<SessionSetting, std::function<void()>> found;
  std::unique_lock lock(sharing.mutex);
  if (std::exchange(sharesBehaviour, false)) --sharing.callsOutsideChains;
  if (--sharing.calls > 0) return;
  if (sharing.overlapped) found.swap(sharing.found);
  sharing.found.clear();
  sharing.overlapped = false;
  if (found.empty()) return;
  const PuttingBack puttingBack(sharing);
  lock.unlock();
  for (const auto& [setting, putBack] : found) CleanUp([&] { putBack(); });
}

void NoteSettingFound(SessionSetting setting, std::function<void()> putBack) {
  Sharing& sharing = TheSharing();
  const std::lock_guard lock(sharing.mutex);
  if (openCalls > 0) sharing.found.try_emplace(setting, std::move(putBack));
}

bool ShareBehaviourOutsideChain(int kernelVersion) {
  if (openCalls == 0 || sharesBehaviour) return true;
  Sharing& sharing = TheSharing();
  const std::lock_guard lock(sharing.mutex);
  if (sharing.callsOutsideChains > 0 && sharing.behaviourOutsideChains != kernelVersion) {
    return false;
  }
  sharing.behaviourOutsideChains = kernelVersion;
  ++sharing.callsOutsideChains;
  sharesBehaviour = true;
  return true;
}

void PutBackSetting(FunctionRef<void()> putBack) {
  Sharing& sharing = TheSharing();
  std::unique_lock lock(sharing.mutex);
  if (openCalls > 0 && sharing.calls > 1) {
    lock.unlock();
    if (settingsAtEnd == SettingsAtEnd::kPutBack || IsInExclusiveChain()) putBack();
    return;
  }
  // A call that begins meanwhile must find what is put back.
  const PuttingBack puttingBack(sharing);
  lock.unlock();
  putBack();
}

}  // namespace mendrix
