// The export frame, recovery from kernel errors, and the small exports.
#include <functional>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>

#include <mendrix/debug.h>
#include <mendrix/error.h>
#include <mendrix/report.h>
#include <mendrix/session.h>

#include "api/error_record.h"
#include "api/export_frame.h"
#include "api/options_layout.h"
#include "api/recovery.h"
#include "api/scoped_mark.h"
#include "kernel/collect.h"
#include "kernel/scoped_setting.h"
#include "kernel/unexpected.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Has an application's error handler, which notes what it is given and can be made to throw.
class Export : public KernelTest {
 protected:
  // The report is noted before inHandler runs, so it is kept even if that throws. The handler
  // captures nothing and reaches the test only through the static members.
  Export() {
    MX_STANDIN_set_error_handler([](MX_ERROR_report_t* report) -> MX_ERROR_t {
      raised.push_back(*report);
      if (inHandler) inHandler();
      return MX_ERROR_none;
    });
    AcceptSettings();
  }
  // The static members outlive each test object, so reports or a throwing handler left here would
  // carry over into the next test on this thread.
  ~Export() override {
    raised.clear();
    inHandler = nullptr;
  }

  // Expects exactly one report since the last check and then clears the list, so that calls can
  // follow one another in a test. A wrong count returns before raised[0] is touched.
  static void ExpectRaised(const char* function, int code, int severity) {
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_STREQ(raised[0].function, function);
    EXPECT_EQ(raised[0].code, code);
    EXPECT_EQ(raised[0].severity, severity);
    raised.clear();
  }

  // Thread-local, so a handler called on another thread notes its reports there and runs that
  // thread's inHandler.
  static inline thread_local std::vector<MX_ERROR_report_t> raised;
  static inline thread_local std::function<void()> inHandler;
};

constexpr MND_DEBUG_try_error_handler_o_t kTryOptions = MND_DEBUG_try_error_handler_o_defaults;

// The exported function takes a plain function and a context pointer, so the work travels as the
// context and a lambda without captures calls it. Any result of the work is dropped, so a code
// from Try comes from the export and not from the work's return value.
int Try(std::function<void()> work, const MND_DEBUG_try_error_handler_o_t& options = kTryOptions) {
  const auto call = [](void* context) { (*static_cast<std::function<void()>*>(context))(); };
  return MND_DEBUG_try_error_handler(call, &work, &options);
}

// Any kernel call will do to inject a failure into.
int AskPrecision() {
  double precision = 0;
  return MX_SESSION_ask_precision(&precision);
}

// A report as the kernel would give it for a function, handed to the callback in force.
int ReportError(const char* function, int code, int severity) {
  MX_ERROR_report_t report{.code = code, .severity = severity};
  CopyName(function, report.function);
  MX_ERROR_raise(&report);
  // Reached only if the callback returns. The code is then handed back as a kernel function would
  // do it.
  return code;
}

// The members are filled when the object is made, so a Snapshot stands for the moment of its
// construction and two of them compare the session at two moments.
struct Snapshot {
  std::uint64_t settings = Get<std::uint64_t>(MX_STANDIN_digest_settings);
  std::vector<int> marks = Ask(MX_PARTITION_ask_pmarks, CurrentPartition());
  int allocations = AllocationCount();
  bool operator==(const Snapshot&) const = default;
};

TEST_F(Export, SuccessIsJournalledAndRaisesNothing) {
  bool ran = false;
  EXPECT_OK(Try([&] { ran = true; }));
  EXPECT_TRUE(ran);
  // The second entry ends after the blank because a success has no code name to show.
  EXPECT_THAT(Journal(), ElementsAre("MND_DEBUG_try_error_handler", "returned "));
  EXPECT_THAT(raised, IsEmpty());
}

TEST_F(Export, KernelErrorsOfEveryKindLeaveTheSessionAsItWas) {
  struct Case {
    const char* function;
    int code;
    int severity;
    int raisedSeverity;
    bool unwindsOuterWork;
  };
  // The severity raised need not be the one reported. A serious MX_ERROR_failed is raised as mild
  // from MX_FACE_change but as serious from MX_FACE_repair, and a mild out-of-memory error is
  // raised as serious. The last five rows also end the outer work, whatever their severity.
  const Case cases[] = {
      {"MX_FACE_repair", MX_ERROR_failed, MX_SEVERITY_mild, MX_SEVERITY_mild, false},
      {"MX_FACE_change", MX_ERROR_failed, MX_SEVERITY_serious, MX_SEVERITY_mild, false},
      {"MX_FACE_repair", MX_ERROR_failed, MX_SEVERITY_serious, MX_SEVERITY_serious, false},
      {"MX_FACE_change", MX_ERROR_out_of_memory, MX_SEVERITY_mild, MX_SEVERITY_serious, true},
      {"MX_FACE_change", MX_ERROR_call_crashed, MX_SEVERITY_serious, MX_SEVERITY_serious, true},
      {"MX_FACE_change", MX_ERROR_operation_abandoned, MX_SEVERITY_mild, MX_SEVERITY_mild, true},
      {"MX_FACE_change", MX_ERROR_unrecoverable, MX_SEVERITY_serious, MX_SEVERITY_serious, true},
      {"MX_FACE_change", MX_ERROR_failed, MX_SEVERITY_fatal, MX_SEVERITY_fatal, true}};
  const Snapshot before;
  for (const Case& error : cases) {
    SCOPED_TRACE(testing::Message()
                 << error.function << ' ' << error.code << ' ' << error.severity);
    // Holds a mark, a session flag, a thread setting and kernel memory at the moment of the error,
    // so that each has to be released on the way out.
    const auto innerWork = [&] {
      const ScopedMark mark;
      const ScopedSessionFlag general(SessionFlag::kGeneralTopology, true);
      const SmpSessionGuard oneThread;
      const KernelByteArray memory(64, 0);
      return ReportError(error.function, error.code, error.severity);
    };
    bool wentOn = false;
    const auto outerWork = [&] {
      const ScopedMark mark;
      const int code = RunAsNestedOperation(innerWork, {.version = Release(26, 0, 0)});
      // Reached only when the nested operation returns its code. An error that unwinds the outer
      // work skips this line.
      wentOn = true;
      return code;
    };
    EXPECT_EQ(RunAsExport(outerWork), error.code);
    EXPECT_EQ(wentOn, !error.unwindsOuterWork);
    // One report under the outer export's name, although the error passed through two operations.
    ExpectRaised("MND_TEST_call", error.code, error.raisedSeverity);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(GetCurrentRecoveryPoint(), kNoRecoveryPoint);
    // A later export must succeed, which shows that the error is not carried over.
    EXPECT_OK(Try([] {}));
  }
}

// The memory set aside for running out outlasts the operations within the one that set it aside,
// and goes with that one.
TEST_F(Export, NestedOperationsKeepTheMemorySetAsideByTheOuterOne) {
  const int before = AllocationCount();
  EXPECT_OK(RunAsExport([&] {
    const int inside = AllocationCount();
    EXPECT_GT(inside, before);
    // Twice, since a nested operation that released the memory would be noticed by the next one
    // too.
    for (int k = 0; k < 2; ++k) {
      EXPECT_OK(RunAsNestedOperation([&] {
        EXPECT_EQ(AllocationCount(), inside);
        return 0;
      }));
      EXPECT_EQ(AllocationCount(), inside) << "after nested operation " << k;
    }
    return 0;
  }));
  EXPECT_EQ(AllocationCount(), before);
}

TEST_F(Export, AFatalErrorUnwindsAnyDepthOfOperations) {
  Fail("MX_SESSION_ask_precision", MX_ERROR_failed, {.severity = MX_SEVERITY_fatal});
  // A std::function, because the lambda has to call itself by name.
  const std::function<int(int)> nest = [&](int depth) {
    // The fallback would return 0 and let every level go on to its ADD_FAILURE, so the test also
    // shows that TryOrElse does not recover from a fatal error.
    if (depth == 0) return TryOrElse(AskPrecision, [] { return 0; });
    RunAsNestedOperation([&] { return nest(depth - 1); });
    ADD_FAILURE() << "went on at depth " << depth;
    return 0;
  };
  EXPECT_EQ(Try([&] { nest(20); }), MX_ERROR_failed);
  EXPECT_EQ(Journal().back(), "returned MX_ERROR_failed");
  ExpectRaised("MND_DEBUG_try_error_handler", MX_ERROR_failed, MX_SEVERITY_fatal);
}

TEST_F(Export, AFatalErrorInADestructorIsNotLost) {
  Fail("MX_SESSION_ask_precision", MX_ERROR_failed, {.severity = MX_SEVERITY_fatal});
  // The work does nothing but this clean-up, so the code can only come from the call inside it.
  EXPECT_EQ(Try([] { CleanUp([] { AskPrecision(); }); }), MX_ERROR_failed);
  ExpectRaised("MND_DEBUG_try_error_handler", MX_ERROR_failed, MX_SEVERITY_fatal);
  EXPECT_OK(Try([] {}));
}

TEST_F(Export, OutsideExecutionEvenAFatalErrorIsOnlyACode) {
  Fail("MX_THREAD_ask_partitions", MX_ERROR_failed, {.severity = MX_SEVERITY_fatal});
  // Holding a partition makes the frame ask the kernel about partitions before the work. That
  // failure comes back as a thread safety conflict, not as the kernel's own code and not as a
  // jump.
  EXPECT_EQ(RunAsExport([] { return 0; }, {.holdsPartition = true}),
            MND_ERROR_thread_safety_conflic);
  EXPECT_STREQ(raised.at(0).code_name, "MND_ERROR_thread_safety_conflic");
}

TEST_F(Export, AFailureOfAnyKernelCallInTheFrameIsSurvived) {
  // A failed rollback is turned into a code, so that the plain runs below would not pass with it.
  const auto work = [] { return ScopedMark().RollBack() ? MX_ERROR_none : MX_ERROR_no_mark; };
  // A first run before counting keeps calls made only once out of the number.
  ASSERT_OK(RunAsExport(work));
  const int callsBefore = CallCount();
  ASSERT_OK(RunAsExport(work));
  const int callCount = CallCount() - callsBefore;
  const int allocations = AllocationCount();
  // Fails each kernel call of the frame in turn, from the first to the last that a good run makes.
  for (int call = 1; call <= callCount; ++call) {
    SCOPED_TRACE(call);
    FailNthCall(call, MX_ERROR_failed, MX_SEVERITY_fatal);
    // The result is not checked, as it depends on which call failed. What counts is that no
    // current export, recovery point or allocation is left behind.
    RunAsExport(work);
    EXPECT_EQ(ClearFailures(), 1);
    EXPECT_EQ(GetCurrentApi(), nullptr);
    EXPECT_EQ(GetCurrentRecoveryPoint(), kNoRecoveryPoint);
    EXPECT_EQ(AllocationCount(), allocations);
    // The call that failed may be the very one that puts the session back.
    MX_STANDIN_stop();
    MX_STANDIN_start();
    ASSERT_OK(RunAsExport(work));
  }
  AcceptSettings();
}

TEST_F(Export, ExceptionsBecomeCodes) {
  // An exception of the library's own keeps its code, and its class gives the severity.
  EXPECT_EQ(Try([] { throw CKWSeriousErrorException(MND_ERROR_cant_simplify); }),
            MND_ERROR_cant_simplify);
  ExpectRaised("MND_DEBUG_try_error_handler", MND_ERROR_cant_simplify, MX_SEVERITY_serious);

  // The kernel's code does not get through here: a dead tag thrown by ThrowIfFailed comes out as a
  // run-time error.
  EXPECT_EQ(Try([] { ThrowIfFailed(MX_ERROR_dead_tag); }), MND_ERROR_run_time_error);
  ExpectRaised("MND_DEBUG_try_error_handler", MND_ERROR_run_time_error, MX_SEVERITY_serious);

  // Thrown outside the work, so the outermost layer has to catch it, and it counts as fatal. The
  // lambda names its return type because it has no return statement to deduce int from.
  EXPECT_EQ(RunExport("MND_an_export_whose_name_is_longer_than_a_report_holds",
                      []() -> int { throw std::runtime_error("outside the work"); }),
            MND_ERROR_fatal_error);
  // The report holds the first 31 characters of the name.
  ExpectRaised("MND_an_export_whose_name_is_lon", MND_ERROR_fatal_error, MX_SEVERITY_fatal);
}

TEST_F(Export, TheApplicationsExceptionPassesThrough) {
  const Snapshot before;
  const auto work = [] {
    // Gives the exception something to undo on its way out, which the comparison of snapshots then
    // checks.
    const ScopedMark mark;
    throw CClientEndogenousException();
  };
  EXPECT_THROW(Try(work), CClientEndogenousException);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_THAT(raised, IsEmpty());
  EXPECT_OK(Try([] {}));
}

TEST_F(Export, AnErrorThatTheWorkRecoversFromIsNotRaised) {
  // The fallback deals with the mild error inside the work, so the export succeeds and the
  // application's handler hears nothing.
  EXPECT_OK(
      Try([] { TryOrElse([] { throw CKWMildErrorException(MND_ERROR_bad_value); }, [] {}); }));
  EXPECT_THAT(raised, IsEmpty());
}

TEST_F(Export, RefusedOptionsAreRaisedAndNothingRuns) {
  using Options = MND_DEBUG_try_error_handler_o_t;
  struct Case {
    int Options::*field;
    int value;
    int code;
  };
  // Each row spoils one field of the default options. Version 5 and version 170000 are refused
  // with different codes, and the held-partition policy is a known value, so it gives a conflict
  // and not a bad value.
  const Case cases[] = {{&Options::o_t_version, 2, MND_ERROR_bad_value},
                        {&Options::mnd_version, 5, MND_ERROR_invalid_version},
                        {&Options::mnd_version, 170000, MND_ERROR_unsupported_version},
                        {&Options::error_target, 0, MND_ERROR_bad_value},
                        {&Options::thread_safety_policy, 0, MND_ERROR_bad_value},
                        {&Options::thread_safety_policy, MND_thread_safety_held_partition,
                         MND_ERROR_thread_safety_conflic}};
  for (const auto& [field, value, code] : cases) {
    Options options = kTryOptions;
    options.*field = value;
    // The work fails the test if it runs at all, so the options must be refused before it is
    // called.
    EXPECT_EQ(Try([] { ADD_FAILURE(); }, options), code);
    ExpectRaised("MND_DEBUG_try_error_handler", code, MX_SEVERITY_mild);
  }
}

TEST_F(Export, TheKernelCanCallTheProvokingFunction) {
  auto options = kTryOptions;
  options.error_target = MND_error_target_kernel;
  Fail("MX_SESSION_ask_precision", MX_ERROR_unrecoverable, {.severity = MX_SEVERITY_serious});
  EXPECT_EQ(Try(AskPrecision, options), MX_ERROR_unrecoverable);
  // With the kernel as target, the call goes through the kernel's function of the same purpose
  // exactly once.
  EXPECT_EQ(CallCount("MX_DEBUG_try_error_handler"), 1);
}

TEST_F(Export, AMildOrSeriousErrorGoesBackToTheProvokingFunction) {
  for (const int severity : {MX_SEVERITY_mild, MX_SEVERITY_serious}) {
    SCOPED_TRACE(severity);
    Fail("MX_SESSION_ask_precision", MX_ERROR_failed, {.severity = severity});
    int seen = MX_ERROR_none;
    // The work sees the code as the plain result of its kernel call and ignores it, so the export
    // itself succeeds. Compare the fatal case, where the call does not return.
    EXPECT_OK(Try([&] { seen = AskPrecision(); }));
    EXPECT_EQ(seen, MX_ERROR_failed);
    EXPECT_THAT(raised, IsEmpty());
  }
}

TEST_F(Export, TheDebugReportOnlyReturnsItsOwnRefusals) {
  const MND_DEBUG_report_start_o_t start = MND_DEBUG_report_start_o_defaults;
  // The same code can come back by two routes. An empty name and a stop without a start are only
  // returned, while the name with a leading blank is also raised to the handler.
  EXPECT_EQ(MND_DEBUG_report_start("", &start), MND_ERROR_bad_filename);
  EXPECT_THAT(raised, IsEmpty());
  const MND_DEBUG_report_stop_o_t stop = MND_DEBUG_report_stop_o_defaults;
  EXPECT_EQ(MND_DEBUG_report_stop(&stop), MND_ERROR_dbg_rprt_not_started);
  EXPECT_THAT(raised, IsEmpty());
  EXPECT_EQ(MND_DEBUG_report_start(" leading blank", &start), MND_ERROR_bad_filename);
  ExpectRaised("MND_DEBUG_report_start", MND_ERROR_bad_filename, MX_SEVERITY_mild);
}

TEST_F(Export, RefusesBehaviourOfALaterRelease) {
  // A later patch of the current release is accepted and mapped down to 38.1.1, whereas 39.1.1 is
  // refused.
  EXPECT_EQ(Get(MND_SESSION_ask_update_version, Release(38, 1, 99)), Release(38, 1, 1));
  for (const int later : {Release(39, 1, 1), 999999}) {
    int inEffect = -1;
    EXPECT_EQ(MND_SESSION_ask_update_version(later, &inEffect), MND_ERROR_unsupported_version);
    // The answer is set to 0 on refusal, no longer the -1 it held before the call.
    EXPECT_EQ(inEffect, 0);
    ExpectRaised("MND_SESSION_ask_update_version", MND_ERROR_unsupported_version, MX_SEVERITY_mild);
  }
}

TEST_F(Export, NullPointersAreBadValues) {
  // Only its address is used, so that the calls below have a context that is not null.
  int context = 0;
  const int codes[] = {MND_SESSION_ask_version(nullptr),
                       MND_SESSION_ask_update_version(0, nullptr),
                       MND_SESSION_ask_binding(MND_binding_default, nullptr),
                       MND_ERROR_ask_exception_policy(nullptr),
                       MND_REPORT_identify(nullptr),
                       MND_ENTITY_track_r_f(nullptr),
                       MND_DEBUG_try_error_handler(nullptr, &context, &kTryOptions),
                       MND_DEBUG_try_error_handler([](void*) {}, nullptr, &kTryOptions),
                       MND_DEBUG_try_error_handler([](void*) {}, &context, nullptr)};
  EXPECT_THAT(codes, testing::Each(MND_ERROR_bad_value));
  // One report for each call, so none of the refusals is merely returned.
  EXPECT_EQ(raised.size(), std::size(codes));
}

TEST_F(Export, EachThreadHasItsOwnExceptionPolicy) {
  const auto throwForeign = [] { throw std::runtime_error("from the handler"); };
  // The policy and the handler are set on this thread only. It is joined before the checks below,
  // which find the first thread's policy unchanged.
  std::thread([&] {
    ASSERT_OK(MND_ERROR_set_exception_policy(MND_exception_policy_swallow));
    inHandler = throwForeign;
    // The handler throws, but under this policy the exception goes no further and the caller still
    // gets the code.
    EXPECT_EQ(MND_REPORT_identify(nullptr), MND_ERROR_bad_value);
    EXPECT_EQ(MND_ERROR_set_exception_policy(10502), MND_ERROR_bad_value);
    // The refused value 10502 has not replaced the policy set before.
    EXPECT_EQ(Get(MND_ERROR_ask_exception_policy), MND_exception_policy_swallow);
    inHandler = [] { throw CClientEndogenousException(); };
    // The application's own exception type passes even under the swallowing policy.
    EXPECT_THROW(MND_REPORT_identify(nullptr), CClientEndogenousException);
  }).join();

  EXPECT_EQ(Get(MND_ERROR_ask_exception_policy), MND_exception_policy_pass_on);
  inHandler = throwForeign;
  EXPECT_THROW(MND_REPORT_identify(nullptr), std::runtime_error);
  // The refusal is raised to the handler as well, so under the pass-on policy its exception
  // replaces the returned code.
  EXPECT_THROW(MND_ERROR_set_exception_policy(10502), std::runtime_error);
}

TEST_F(Export, AnswersForItsVersionAndBinding) {
  const auto version = Get<MND_SESSION_version_t>(MND_SESSION_ask_version);
  EXPECT_THAT(version, testing::FieldsAre(38, 1, 125, 2026, 2, 24));

  // The answer can differ from the request: 23480 is answered with 23481, while 23482 is answered
  // with itself.
  EXPECT_EQ(Get(MND_SESSION_ask_binding, 23480), 23481);
  EXPECT_EQ(Get(MND_SESSION_ask_binding, 23482), 23482);
  int binding = -1;
  EXPECT_EQ(MND_SESSION_ask_binding(23483, &binding), MND_ERROR_not_implemented);
  ExpectRaised("MND_SESSION_ask_binding", MND_ERROR_not_implemented, MX_SEVERITY_mild);
  EXPECT_EQ(MND_SESSION_ask_binding(23484, &binding), MND_ERROR_bad_value);
  // Both refusals leave the answer untouched, unlike MND_SESSION_ask_update_version, which sets it
  // to 0.
  EXPECT_EQ(binding, -1);
}

TEST_F(Export, IdentifiesItsReportClosed) {
  Fail("MX_REPORT_create", MX_ERROR_failed);
  MX_REPORT_t report = MX_REPORT_null;
  EXPECT_EQ(MND_REPORT_identify(&report), MND_ERROR_cant_create_report);

  // The injected failure is used up, so this call can create the report that the first one could
  // not.
  ASSERT_OK(MND_REPORT_identify(&report));
  EXPECT_EQ(report, Get(MX_REPORT_find, "KRL/MNDREPORT"));
  EXPECT_FALSE(Get<MX_LOGICAL_t>(MX_REPORT_is_open, report));
}

TEST_F(Export, FreesATrackingResultOnce) {
  // One size serves for all four blocks. They come from the kernel's allocator, as a result that
  // the function is to free.
  const auto allocate = [] {
    return Get<void*>(MX_MEMORY_alloc, sizeof(MX_TOPOL_track_record_r_t));
  };
  MX_TOPOL_track_r_t result{1, static_cast<MX_TOPOL_track_record_r_t*>(allocate()),
                            static_cast<int*>(allocate()), static_cast<int*>(allocate()),
                            static_cast<int*>(allocate())};
  EXPECT_OK(MND_ENTITY_track_r_f(&result));
  EXPECT_THAT(result, testing::FieldsAre(0, nullptr, nullptr, nullptr, nullptr));
  // The first call has set the count to 0 and the pointers to null, so the second finds nothing
  // left to free.
  EXPECT_OK(MND_ENTITY_track_r_f(&result));
}

TEST(OptionsLayout, OlderLayoutsAreReadWhereTheirFieldsLie) {
  struct Newest {
    int o_t_version, version;
    MX_LOGICAL_t flag;
    double tolerance;
    int policy;
  };
  // The oldest layout has a field in slot 1 that is ignored, and no flag. With 4-byte ints its
  // tolerance lies at offset 8, where Newest has the flag, so copying by the newest offsets would
  // go wrong.
  struct First {
    int o_t_version, ignored;
    double tolerance;
  };
  const auto read = [](const void* given) {
    // Starts from defaults, and a field that the given layout does not have keeps its default.
    Newest copy{.o_t_version = 3, .version = 0, .flag = 1, .tolerance = 1e-6, .policy = 7};
    const bool known = ReadOptions(static_cast<const Newest*>(given), copy,
                                   {{&Newest::version, {.from = 2, .slot = 1}},
                                    {&Newest::flag, {.from = 2}},
                                    &Newest::tolerance,
                                    {&Newest::policy, {.from = 3}}});
    return known ? std::optional(copy) : std::nullopt;
  };
  using testing::FieldsAre, testing::Optional;
  const First first{1, 99, 0.5};
  // The 99 in the ignored slot does not become the version, which stays 0. Only the tolerance 0.5
  // is taken over.
  EXPECT_THAT(read(&first), Optional(FieldsAre(3, 0, 1, 0.5, 7)));
  Newest given{2, 330101, 0, 0.25, 9};
  // The policy 9 is in memory but belongs to layout 3, so a caller declaring layout 2 gets the
  // default 7.
  EXPECT_THAT(read(&given), Optional(FieldsAre(3, 330101, 0, 0.25, 7)));
  given.o_t_version = 3;
  EXPECT_THAT(read(&given), Optional(FieldsAre(3, 330101, 0, 0.25, 9)));
  // Only a single int is passed, so an unknown layout must be refused before anything behind its
  // number is read.
  for (const int unknown : {0, 4}) EXPECT_FALSE(read(&unknown));
}

TEST(Recovery, JumpKeepsItsErrorWhenACleanUpOnTheWayRecordsAnother) {
  struct FailingGuard {
    ~FailingGuard() {
      // Runs while the jump unwinds the stack and records a fatal error, which is more severe than
      // the one that caused the jump.
      CleanUp([] { SetApiErrorCode(MND_ERROR_internal_error, Severity::kFatal); });
    }
  };
  EXPECT_FALSE(RunUnderRecoveryPoint([] {
    const FailingGuard guard;
    // Recorded before the throw, since the jump itself names only the recovery point to go to.
    SetApiErrorCode(MX_ERROR_out_of_memory, Severity::kSerious);
    throw RecoveryJump{kOutermostRecoveryPoint};
  }));
  // The first error wins even over a more severe later one: out of memory stays, with its serious
  // severity.
  const ErrorRecord error = TakeThreadErrorRecord();
  EXPECT_EQ(error.code, MX_ERROR_out_of_memory);
  EXPECT_EQ(error.severity, MX_SEVERITY_serious);
}

}  // namespace
}  // namespace mendrix
