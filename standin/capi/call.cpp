#include "capi/call.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>

#include <vormel/standin.h>

#include "capi/text.h"
#include "model/call_log.h"
#include "model/groups.h"
#include "model/session.h"

namespace standin {
namespace {

// Recursive, because a traversal's callback may call the kernel.
std::recursive_mutex sessionLock;
int callDepth = 0;
std::condition_variable_any chainEnded;

// A call made inside another has been let in already.
bool IsKeptOut() {
  const int holder = TheSession().exclusiveChainThread;
  return callDepth == 0 && holder != 0 && holder != ThisThread().number;
}

// A call made from inside another is part of the outer one's transaction.
class CallScope {
 public:
  explicit CallScope(const char* function) {
    if (callDepth++ > 0) return;
    CallLog& call = RunningCall();
    call.function = function;
    ++call.number;
    call.events.clear();
    call.placement = 0;
  }
  ~CallScope() { --callDepth; }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
};

template <class Work>
std::optional<Refusal> Transact(Work work) {
  try {
    Transaction transaction;
    work();
    if (callDepth == 1) CommitCall();
    transaction.Commit();
    return std::nullopt;
  } catch (const Refusal& refusal) {
    return refusal;
  } catch (const std::bad_alloc&) {
    return Refusal{.code = MX_ERROR_out_of_memory, .severity = MX_SEVERITY_serious};
  } catch (const std::logic_error&) {
    // A fault in the kernel itself. It has been undone like any refusal.
    return Refusal{.code = MX_ERROR_internal_failure};
  }
}

// A group of the culprits that are alive and in the part of the first such; 0 if there are none.
Tag GroupOfCulprits(const std::vector<Tag>& culprits) {
  Tag group = 0;
  const bool failed = Transact([&] {
                        for (Tag culprit : culprits) {
                          const Tag part = PartOf(culprit);
                          if (part && !group) group = CreateGroup(part, MX_CLASS_entity);
                          if (part && part == PartOf(group)) AddToGroup(group, culprit);
                        }
                      }).has_value();
  return failed ? 0 : group;
}

const char* ErrorName(MX_ERROR_t code) {
  switch (code) {
#define NAME_CASE(name, value) \
  case value: return "MX_ERROR_" #name;
    MX_ERROR_CODES(NAME_CASE)
#undef NAME_CASE
    default: return "";
  }
}

MX_ERROR_report_t MakeReport(const char* function, const Refusal& refusal) {
  MX_ERROR_report_t report{};
  FillText(report.function, function);
  FillText(report.code_name, ErrorName(refusal.code));
  report.code = refusal.code;
  report.severity = refusal.severity;
  report.entity = refusal.culprits.empty() ? refusal.entity : GroupOfCulprits(refusal.culprits);
  return report;
}

}  // namespace

void NotifyChainEnded() { chainEnded.notify_all(); }

MX_ERROR_t detail::Call(const char* function, void (*run)(void*), void* work) {
  MX_ERROR_report_t report;
  MX_ERROR_handler_t handler = nullptr;
  {
    std::unique_lock lock(sessionLock);
    chainEnded.wait(lock, [] { return !IsSessionRunning() || !IsKeptOut(); });
    if (!IsSessionRunning()) return MX_ERROR_no_session;
    const CallScope scope(function);
    const std::optional<Refusal> refusal = Transact([&] {
      TheSession().failures.Enter(function);
      run(work);
    });
    if (!refusal) return MX_ERROR_none;
    report = MakeReport(function, *refusal);
    ThisThread().lastError = report;
    handler = ErrorHandlerInForce();
  }
  const MX_ERROR_t code = report.code;
  if (handler) handler(&report);
  return code;
}

std::span<const Tag> InTags(int count, const Tag* tags, MX_CLASS_t wanted) {
  const std::span<const Tag> all = InArray(count, tags);
  for (Tag tag : all) Checked(tag, wanted);
  return all;
}

}  // namespace standin

using namespace standin;

int MX_STANDIN_start(void) {
  const std::lock_guard lock(sessionLock);
  if (IsSessionRunning()) return MX_ERROR_request_refused;
  StartSession();
  return MX_ERROR_none;
}

int MX_STANDIN_stop(void) {
  const std::lock_guard lock(sessionLock);
  if (!IsSessionRunning()) return MX_ERROR_no_session;
  if (callDepth > 0) return MX_ERROR_request_refused;
  StopSession();
  return MX_ERROR_none;
}
