// The kernel thread chain in which an operation runs.
#pragma once

#include <optional>

#include <vormel/thread.h>

namespace mendrix {

// Starts a chain and stops it at the end. For an exclusive chain, one of the library's own kind
// that the thread already runs is shared, and any other is suspended meanwhile.
class ThreadChainGuard {
 public:
  explicit ThreadChainGuard(MX_THREAD_chain_t type);
  ThreadChainGuard(const ThreadChainGuard&) = delete;
  ThreadChainGuard& operator=(const ThreadChainGuard&) = delete;
  ~ThreadChainGuard();

  // Whether the guard runs a chain of its own.
  bool IsStarted() const { return started_; }
  // Answers IsStarted().
  bool StartChain();
  // False if the guard had no chain to stop.
  bool StopChain();
  // Makes sure that the thread runs the library's exclusive chain. False if another is in the way.
  bool RequireChain();

 private:
  struct Chain {
    MX_THREAD_chain_t type;
    int length;
    MX_THREAD_level_t localLevel;
    bool operator==(const Chain&) const = default;
  };

  static Chain OwnChain(MX_THREAD_chain_t type);
  static std::optional<Chain> AskChain();
  static bool Start(const Chain& chain);
  bool MakeWayForOwnChain();
  bool RestartSavedChain();

  MX_THREAD_chain_t type_;
  bool started_ = false;
  std::optional<Chain> suspended_;
};

}  // namespace mendrix
