/*
 * Starts a kernel session for each test, ends it afterwards, and compares the state at the end
 * with what was noted at the start. The free functions pass their calls through Get and Ask, which
 * report an error code as a test failure and still return a value, so a test runs on after one.
 * Failures that a test injects can hit these helpers too, as they call the kernel themselves.
 */
#include "support/kernel_test.h"

#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
// A kernel answers a request for more memory than there is with its memory error, which tests of
// such requests expect; without this the sanitizer's allocator would end the program there.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace support {

// The count is taken before the session starts and only the difference is checked, so blocks that
// were already there are not held against this test.
KernelTest::KernelTest() : allocations_(AllocationCount()) {
  EXPECT_OK(MX_STANDIN_start());
  AcceptSettings();
}

KernelTest::~KernelTest() {
  // Pending failures go first, or one of them could hit the kernel calls that the checks below
  // make.
  ClearFailures();
  for (MX_PARTITION_t partition : Ask(MX_SESSION_ask_partitions)) {
    EXPECT_EQ(Ask(MX_PARTITION_ask_pmarks, partition).size(), 1u) << "a mark was left open";
  }
  EXPECT_EQ(Get<std::uint64_t>(MX_STANDIN_digest_settings), settings_)
      << "a session setting, or the thread's partition, chain, locks or callbacks, was changed";
  EXPECT_EQ(AllocationCount() - allocations_, 0) << "blocks of kernel memory were leaked";
  EXPECT_OK(MX_STANDIN_stop());
}

void KernelTest::AcceptSettings() { settings_ = Get<std::uint64_t>(MX_STANDIN_digest_settings); }

Mark::Mark() : mark_(Get(MX_PARTITION_make_pmark, CurrentPartition())) {}

// The delete call ends in a count and an array as a query does, so Ask can make it and free the
// array.
Mark::~Mark() { Ask(MX_PMARK_delete, 1, &mark_); }

void Mark::RollBack() const { EXPECT_OK(MX_PMARK_goto(mark_)); }

void Fail(const char* function, MX_ERROR_t code, FailureOptions options) {
  const MX_STANDIN_failure_t failure{.function = function,
                                     .n_to_pass = options.after,
                                     .n_to_fail = options.times,
                                     .code = code,
                                     .severity = options.severity};
  EXPECT_OK(MX_STANDIN_inject_failure(&failure));
}

void FailNthCall(int n, MX_ERROR_t code, MX_SEVERITY_t severity) {
  // The null name stands for any counted call. With n = 3 two calls go through and the third
  // fails; n must be at least 1.
  Fail(nullptr, code, {.severity = severity, .after = n - 1});
}

int ClearFailures() { return Get(MX_STANDIN_clear_failures); }

std::string LastFailed() { return Get<const char*>(MX_STANDIN_ask_last_failed); }

int CallCount(const char* function) { return Get(MX_STANDIN_count_calls, function); }

MX_PARTITION_t CurrentPartition() { return Get(MX_SESSION_ask_curr_partition); }

std::uint64_t Digest() {
  return Get<std::uint64_t>(MX_STANDIN_digest_partition, CurrentPartition());
}

std::uint64_t DigestOf(MX_ENTITY_t entity) {
  return Get<std::uint64_t>(MX_STANDIN_digest_entity, entity);
}

int AllocationCount() { return Get(MX_STANDIN_count_allocations); }

int EntityCount(MX_CLASS_t entityClass) { return Get(MX_STANDIN_count_entities, entityClass); }

std::vector<std::string> Journal() {
  char* const comments = Get<char*>(MX_STANDIN_ask_journal);
  // The stream copies the text, so the kernel's block can be freed before the lines are read. A
  // null answer gives no lines.
  std::istringstream text(comments ? comments : "");
  EXPECT_OK(MX_MEMORY_free(comments));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

bool Exists(MX_ENTITY_t tag) { return Get<MX_LOGICAL_t>(MX_ENTITY_is, tag); }

MX_CLASS_t ClassOf(MX_ENTITY_t tag) {
  // A dead tag must not reach the class query, whose error code would fail the test.
  return Exists(tag) ? Get(MX_ENTITY_ask_class, tag) : MX_CLASS_none;
}

}  // namespace support
