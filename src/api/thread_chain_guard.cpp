/*
 * Runs an operation in a kernel thread chain and leaves the thread's earlier chain as it was found
 * where the kernel allows. started_ stands for a chain of the guard's own, suspended_ for a
 * foreign one stopped to make room. A chain that is merely shared sets neither, so the destructor
 * leaves it running.
 */
#include "api/thread_chain_guard.h"

#include <utility>

#include <vormel/errors.h>

#include "api/recovery.h"
#include "kernel/common/threads.h"

namespace mendrix {
namespace {

bool StopThreadChain() {
  const MX_THREAD_chain_stop_o_t options{.o_t_version = 1};
  return MX_THREAD_chain_stop(&options) == MX_ERROR_none;
}

}  // namespace

ThreadChainGuard::ThreadChainGuard(MX_THREAD_chain_t type) : type_(type) {
  if (type != MX_THREAD_chain_exclusive || MakeWayForOwnChain()) StartChain();
}

ThreadChainGuard::~ThreadChainGuard() {
  // The guard's own chain must end before the suspended one can take its place. Separate CleanUp
  // calls let the restart be tried even if the stop fails.
  CleanUp([this] { StopChain(); });
  CleanUp([this] { RestartSavedChain(); });
}

bool ThreadChainGuard::StartChain() {
  if (!started_) started_ = Start(OwnChain(type_));
  return started_;
}

bool ThreadChainGuard::StopChain() {
  if (!std::exchange(started_, false)) return false;
  StopThreadChain();
  return true;
}

bool ThreadChainGuard::RequireChain() {
  type_ = MX_THREAD_chain_exclusive;
  const std::optional<Chain> running = AskChain();
  if (running == OwnChain(type_)) return true;
  // StopChain runs first: if it stopped a chain, the one found running was the guard's own and may
  // be replaced. A foreign chain is refused here, not suspended as in the constructor.
  const bool isForeign = !StopChain() && running && running->type != MX_THREAD_chain_none;
  return !isForeign && StartChain();
}

ThreadChainGuard::Chain ThreadChainGuard::OwnChain(MX_THREAD_chain_t type) {
  // Chains are compared by all three fields, so an exclusive chain with another length or local
  // level counts as foreign.
  return {.type = type, .length = 0, .localLevel = MX_THREAD_level_local};
}

std::optional<ThreadChainGuard::Chain> ThreadChainGuard::AskChain() {
  Chain chain{.type = MX_THREAD_chain_none, .length = 0, .localLevel = MX_THREAD_level_default};
  int code = ToMXApi::Common::IsThreadInChain(chain.type, chain.length);
  if (code == MX_ERROR_none && chain.type != MX_THREAD_chain_none) {
    code = ToMXApi::Common::AskThreadLocalLevel(chain.localLevel);
  }
  return code == MX_ERROR_none ? std::optional(chain) : std::nullopt;
}

bool ThreadChainGuard::Start(const Chain& chain) {
  const MX_THREAD_chain_start_o_t options{
      .o_t_version = 2, .length = chain.length, .local_level = chain.localLevel};
  return MX_THREAD_chain_start(chain.type, &options) == MX_ERROR_none;
}

// Suspends a foreign chain. False if no chain is needed or none can be started.
bool ThreadChainGuard::MakeWayForOwnChain() {
  const std::optional<Chain> running = AskChain();
  if (!running || running == OwnChain(type_)) return false;
  if (running->type == MX_THREAD_chain_none) return true;
  if (!StopThreadChain()) return false;
  suspended_ = running;
  return true;
}

bool ThreadChainGuard::RestartSavedChain() {
  // The record is dropped only after a successful restart.
  if (suspended_ && Start(*suspended_)) suspended_.reset();
  return !suspended_;
}

}  // namespace mendrix
