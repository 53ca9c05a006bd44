// Marks, work partitions, partition locks and the protected call.
#include <deque>

#include <gmock/gmock.h>

#include "api/error_record.h"
#include "api/rollback_handler.h"
#include "api/scoped_mark.h"
#include "kernel/common/threads.h"
#include "kernel/protected_call.h"
#include "support/builders.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::ElementsAre;

// Any change to the partition will do; this one can be looked for afterwards.
MX_ENTITY_t Edit() { return NewPoint({0, 0, 0}); }

// The default argument is evaluated at each call, so inside RunAsExport this counts the marks of
// whichever partition is current there. A partition's count does not start at zero: with one Mark
// set by the test itself, the tests below expect 2.
std::size_t MarkCount(MX_PARTITION_t partition = CurrentPartition()) {
  return Ask(MX_PARTITION_ask_pmarks, partition).size();
}

MX_PARTITION_t PartitionOf(MX_ENTITY_t entity) { return Get(MX_ENTITY_ask_partition, entity); }

using Marks = OperationTest;

// The inner mark takes back only what came after it. The edit made before it stays until the outer
// mark is rolled back.
TEST_F(Marks, AnEditIsKeptUnlessRolledBack) {
  ScopedMark outer;
  const MX_ENTITY_t kept = Edit();
  {
    ScopedMark inner;
    const MX_ENTITY_t undone = Edit();
    // RollBackOnError hands back the code it was given, so the rollback does not hide the failure
    // from the caller.
    EXPECT_EQ(inner.RollBackOnError(MX_ERROR_failed), MX_ERROR_failed);
    EXPECT_FALSE(Exists(undone));
  }
  // Built with false, the object has no mark to return to: RollBack answers false and the edit
  // under the outer mark stays.
  EXPECT_FALSE(ScopedMark(false).RollBack());
  EXPECT_TRUE(Exists(kept));
  EXPECT_TRUE(outer.RollBack());
  EXPECT_FALSE(Exists(kept));
}

// One mark is rolled back to twice. The short-lived mark made after secondTry has to be a
// different one from outer's; if it took outer's over, the second rollback would stop at a state
// that still holds secondTry.
TEST_F(Marks, AMarkThatWasRolledBackToIsNotReusedWhileOpen) {
  ScopedMark outer;
  ScopedMark().Release();
  ASSERT_TRUE(outer.RollBack());
  const MX_ENTITY_t secondTry = Edit();
  ScopedMark().Release();
  ASSERT_TRUE(outer.RollBack());
  EXPECT_FALSE(Exists(secondTry));
}

// Marks are released out of order here: the oldest goes first, and middle must still find its own
// state. Newest was set after the edit, so the rollback passes over it while its object is still
// open, and its destructor runs later on a mark that was rolled away.
TEST_F(Marks, AMarkSurvivesTheReleaseOfAnOlderOne) {
  ScopedMark older;
  ScopedMark middle;
  const MX_ENTITY_t edit = Edit();
  const ScopedMark newest;
  older.Release();
  EXPECT_TRUE(middle.RollBack());
  EXPECT_FALSE(Exists(edit));
}

TEST_F(Marks, ReleasedMarksDoNotPileUp) {
  ScopedMark outer;
  const std::uint64_t before = Digest();
  for (int round = 0; round < 200; ++round) {
    // Taking the marks off the back releases the newest first, an order that the destruction of a
    // standard container does not promise.
    std::deque<ScopedMark> nested(4);
    Edit();
    while (!nested.empty()) nested.pop_back();
    // Releases may be put off, but not without limit: the mark count stays below 20 in each of the
    // 200 rounds.
    ASSERT_LT(MarkCount(), 20u);
  }
  // 200 rounds with 4 marks each release 800 marks. Fewer than 100 deletion calls means that a
  // release cannot cost a call of its own; deletions have to be gathered.
  EXPECT_LT(CallCount("MX_PMARK_delete"), 100);
  EXPECT_TRUE(outer.RollBack());
  EXPECT_EQ(Digest(), before);
}

TEST_F(Marks, ReleasingClearsTheExclusionThatAFailureLeft) {
  {
    // The mark is const and is never released by name, so it is the destructor that has to clear
    // the exclusion.
    const ScopedMark mark;
    MX_STANDIN_set_exclusion(MX_THREAD_exclusion_serious);
  }
  EXPECT_EQ(Get(MX_THREAD_ask_exclusion), MX_THREAD_exclusion_none);
}

TEST_F(Marks, AProtectedCallRollsBackOnlyWhatDidNotReturn) {
  // When the raise comes back, as for a mild error, the lambda returns the code in the ordinary
  // way. Otherwise the return is never reached and ProtectedCall has to supply the result.
  const auto failWith = [](int code, int severity, const char* function = "MX_FACE_repair") {
    MX_ERROR_report_t report{.code = code, .severity = severity};
    CopyName(function, report.function);
    MX_ERROR_raise(&report);
    return code;
  };
  // The last two cases leave isKept out, which makes it false.
  struct Case {
    int code, severity;
    RollBackOn rollBackOn;
    int result;
    bool isKept;
  };
  // The same mild error is run under both policies: it came back as a code, so kJumpOrException
  // keeps the edit and kAnyFailure undoes it. The serious errors lose the edit even under
  // kJumpOrException. MX_ERROR_failed then turns into MND_ERROR_kernel_rte, while
  // MX_ERROR_call_crashed keeps its own code.
  const Case cases[] = {
      {MX_ERROR_failed, MX_SEVERITY_mild, RollBackOn::kJumpOrException, MX_ERROR_failed, true},
      {MX_ERROR_failed, MX_SEVERITY_mild, RollBackOn::kAnyFailure, MX_ERROR_failed, false},
      {MX_ERROR_failed, MX_SEVERITY_serious, RollBackOn::kJumpOrException, MND_ERROR_kernel_rte},
      {MX_ERROR_call_crashed, MX_SEVERITY_serious, RollBackOn::kJumpOrException,
       MX_ERROR_call_crashed}};
  MX_ENTITY_t edit = 0;
  for (const Case& error : cases) {
    const auto call = [&] {
      edit = Edit();
      return failWith(error.code, error.severity);
    };
    EXPECT_EQ(ProtectedCall(call, error.rollBackOn), error.result);
    EXPECT_EQ(Exists(edit), error.isKept) << error.result;
    // No error may stay behind on the thread, or the next case would start with it.
    EXPECT_EQ(GetThreadErrorCode(), 0);
  }

  // The return type is spelled out because a body that only throws would be deduced as void.
  const auto leave = [&]() -> int {
    edit = Edit();
    throw CClientEndogenousException();
  };
  // An exception goes on to the caller instead of becoming a code, but the edit is undone first.
  EXPECT_THROW(ProtectedCall(leave), CClientEndogenousException);
  EXPECT_FALSE(Exists(edit));

  const auto failFatally = [&] { return failWith(MX_ERROR_failed, MX_SEVERITY_fatal); };
  // The inner lambda drops what ProtectedCall returns, so the code of a fatal failure has to get
  // out by another way than the return value.
  EXPECT_EQ(CodeOf([&] { ProtectedCall(failFatally); }), MX_ERROR_failed);
}

// Home is read before the body is made, as members are initialised in the order of declaration.
// Tests compare against it to see whether a call moved the body or changed the current partition.
class Partitions : public KernelTest {
 protected:
  const MX_PARTITION_t home = CurrentPartition();
  const MX_BODY_t body = Block();
};

// No mark of the application lies in the body's partition, so the call works right there: it makes
// that partition current and light, then puts back both the current partition and the ordinary
// type.
TEST_F(Partitions, AFreshPartitionIsWorkedInAndMadeLightMeanwhile) {
  const MX_PARTITION_t other = Get(MX_PARTITION_create_empty);
  ASSERT_OK(MX_BODY_change_partition(body, other));
  const auto work = [&] {
    EXPECT_EQ(CurrentPartition(), other);
    EXPECT_TRUE(GetCurrentRollbackHandler()->IsWorkPartitionLight());
    return 0;
  };
  EXPECT_OK(RunAsExport(work, {.target = body, .useWorkPartition = true}));
  EXPECT_EQ(CurrentPartition(), home);
  EXPECT_EQ(Get(MX_PARTITION_ask_type, other), MX_PARTITION_type_ordinary);
}

TEST_F(Partitions, TheApplicationsMarksOutliveLongWork) {
  const Mark applications;
  const std::uint64_t before = Digest();
  const auto work = [] {
    for (int round = 0; round < 250; ++round) {
      const MX_ENTITY_t kept = Edit();
      ScopedMark mark;
      const MX_ENTITY_t undone = Edit();
      // This mark is newer than the undone edit, so the rollback below also has to get past a mark
      // already released.
      ScopedMark().Release();
      mark.RollBack();
      EXPECT_TRUE(Exists(kept) && !Exists(undone)) << round;
    }
    EXPECT_LE(MarkCount(), 4u);
    return 0;
  };
  EXPECT_OK(RunAsExport(work, {.target = body}));
  // The work's own marks are gone, and the application's is still there to restore the digest
  // taken just after it was set.
  EXPECT_EQ(MarkCount(), 2u);
  applications.RollBack();
  EXPECT_EQ(Digest(), before);
}

// Here the application's mark lies in the body's partition, so the body is moved out for the work
// and back afterwards, and the extra partition disappears.
TEST_F(Partitions, ABodyAmongMarksIsWorkedOnInAPartitionOfItsOwn) {
  const Mark applications;
  const auto work = [&] {
    const MX_PARTITION_t own = CurrentPartition();
    EXPECT_NE(own, home);
    EXPECT_EQ(PartitionOf(body), own);
    // With this mark set, the body is among marks again, now in the work partition. The nested
    // operation must stay there all the same and not move the body a second time; a 1 from its
    // lambda would travel up to EXPECT_OK.
    const ScopedMark mark;
    const auto nested = [&] { return CurrentPartition() == own ? 0 : 1; };
    return RunAsNestedOperation(nested, {.target = body, .useWorkPartition = true});
  };
  EXPECT_OK(RunAsExport(work, {.target = body, .useWorkPartition = true}));
  EXPECT_EQ(PartitionOf(body), home);
  EXPECT_THAT(Ask(MX_SESSION_ask_partitions), ElementsAre(home));
}

// A refused move is no failure of the call: the work runs in home, where scoped marks still work,
// and no empty partition is left over.
TEST_F(Partitions, ABodyThatCannotBeMovedIsWorkedOnWhereItIs) {
  const Mark applications;
  Fail("MX_BODY_change_partition", MX_ERROR_request_refused);
  const auto work = [&] { return CurrentPartition() == home && ScopedMark().Exists() ? 0 : 1; };
  EXPECT_OK(RunAsExport(work, {.target = body, .useWorkPartition = true}));
  EXPECT_THAT(Ask(MX_SESSION_ask_partitions), ElementsAre(home));
}

TEST_F(Partitions, ABodyThatCannotBeMovedBackKeepsItsPartition) {
  const Mark applications;
  // With after = 1 the move out succeeds and the move back is the one refused.
  Fail("MX_BODY_change_partition", MX_ERROR_request_refused, {.after = 1});
  RunAsExport([] { return 0; }, {.target = body, .useWorkPartition = true});
  EXPECT_EQ(Journal().back(), "returned MND_ERROR_kernel_serious");
  ASSERT_TRUE(Exists(body));
  // The body stays alive in the work partition, even though the current partition is home again.
  EXPECT_NE(PartitionOf(body), home);
  EXPECT_EQ(CurrentPartition(), home);
}

// Unlike the serious exclusion above, a fatal one outlasts the release of the mark, and the call
// reports it as an error of its own.
TEST_F(Partitions, AnExclusionLeftOnTheThreadIsRaised) {
  RunAsExport([] {
    const ScopedMark mark;
    return MX_STANDIN_set_exclusion(MX_THREAD_exclusion_fatal);
  });
  EXPECT_EQ(Journal().back(), "returned MND_ERROR_internal_error");
  // The exclusion belongs to the thread and would otherwise reach into later tests.
  MX_THREAD_clear_exclusion(MX_THREAD_exclusion_fatal);
}

TEST_F(Partitions, NoMarkIsLeftWhenTheKernelFailsForGoodWhileMarksAreTidied) {
  // Whichever asking of the exclusion or deletion of marks fails, in the work or in the finish of
  // the nested operation or of the call.
  for (const char* function : {"MX_THREAD_ask_exclusion", "MX_PMARK_delete"}) {
    // Each value lets that many calls succeed before the failure strikes, which moves it step by
    // step through the whole run.
    for (int after = 0; after < 8; ++after) {
      SCOPED_TRACE(testing::Message() << function << " after " << after);
      const std::size_t before = MarkCount();
      Fail(function, MX_ERROR_failed, {.severity = MX_SEVERITY_fatal, .after = after});
      RunAsExport(
          [&] {
            return RunAsNestedOperation([] {
              const ScopedMark mark;
              Edit();
              return 0;
            });
          },
          {.target = body});
      // A failure that was set up but never reached must not strike the count below or the next
      // round.
      ClearFailures();
      EXPECT_EQ(MarkCount(), before);
    }
  }
}

TEST_F(Partitions, ASharedMarkMustBeTheNewestOfTheTargetsPartition) {
  const MX_BODY_t elsewhere = Block();
  ASSERT_OK(MX_BODY_change_partition(elsewhere, Get(MX_PARTITION_create_empty)));
  // The work does nothing, so the check of the options alone decides the code.
  const auto codeFor = [](MX_PMARK_t mark, MX_ENTITY_t target) {
    return RunAsExport([] { return 0; }, {.target = target, .sharedMark = mark});
  };
  // The partition's initial mark is refused even before the test has set any other.
  EXPECT_EQ(codeFor(Get(MX_PARTITION_ask_initial_pmark, home), body), MND_ERROR_unsuitable_pmark);
  const Mark older;
  const Mark newest;
  EXPECT_EQ(codeFor(body, body), MND_ERROR_wrong_entity);
  EXPECT_EQ(codeFor(older.Tag(), body), MND_ERROR_unsuitable_pmark);
  EXPECT_EQ(codeFor(newest.Tag(), elsewhere), MND_ERROR_unsuitable_pmark);
  EXPECT_EQ(codeFor(newest.Tag(), 0), MND_ERROR_unsuitable_entity);
  EXPECT_OK(codeFor(newest.Tag(), body));
}

// The nested operation is not given the shared mark in its own options; it takes it over from the
// call around it. Both uses roll back to the same mark, so the first must leave it usable for the
// second.
TEST_F(Partitions, ASharedMarkServesInPlaceOfNewOnes) {
  const Mark shared;
  const auto useMark = [&] {
    ScopedMark mark;
    EXPECT_EQ(mark.Tag(), shared.Tag());
    const MX_ENTITY_t undone = Edit();
    return mark.RollBack() && !Exists(undone) ? 0 : 1;
  };
  // The two operands may run in either order. The sum is 0 only if both succeed.
  const auto work = [&] { return useMark() + RunAsNestedOperation(useMark, {.target = body}); };
  EXPECT_OK(RunAsExport(work, {.target = body, .sharedMark = shared.Tag()}));
  EXPECT_EQ(MarkCount(), 2u);
}

TEST_F(Partitions, TheWorkPartitionIsLockedAndTheApplicationKeepsItsLocks) {
  const Mark applications;
  std::vector<MX_PARTITION_t> held;
  std::vector<MX_PARTITION_t> unavailable;
  ASSERT_OK(ToMXApi::Common::LockPartitions({&home, 1}, MX_THREAD_lock_all, MX_THREAD_wait_no, held,
                                            unavailable));
  const auto work = [&] {
    ToMXApi::Common::AskThreadPartitions(held);
    // The thread holds home from before and the work partition in addition. They differ because
    // the application's mark makes the body move.
    EXPECT_THAT(held, testing::UnorderedElementsAre(home, PartitionOf(body)));
    EXPECT_EQ(PartitionOf(Edit()), PartitionOf(body));
    return 0;
  };
  const CallOptions options{.target = body, .useWorkPartition = true, .holdsPartition = true};
  EXPECT_OK(RunAsExport(work, options));

  // A locked partition has a result code of its own; another failure of the lock gives the general
  // one below.
  Fail("MX_THREAD_lock_partitions", MX_ERROR_partition_locked);
  EXPECT_EQ(RunAsExport(work, options), MND_ERROR_thread_safety_conflic);
  Fail("MX_THREAD_lock_partitions", MX_ERROR_failed);
  EXPECT_EQ(RunAsExport(work, options), 9330);

  EXPECT_THAT(Ask(MX_SESSION_ask_partitions), ElementsAre(home));
  // The list goes in with what the work last wrote, two partitions, and comes out with home alone:
  // the lock taken before the calls was still held.
  ASSERT_OK(ToMXApi::Common::UnlockPartitions(held));
  EXPECT_THAT(held, ElementsAre(home));
}

}  // namespace
}  // namespace mendrix
