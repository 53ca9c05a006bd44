// The debug report as an application meets it.

#include <thread>

#include <gmock/gmock.h>

#include <vormel/session.h>

#include "support/report_fixture.h"

namespace {

using ::testing::HasSubstr;

// A journalled call whose work is one kernel call.
MND_ERROR_t CallLibrary(MND_thread_safety_t policy = MND_thread_safety_chain, int version = 0) {
  const MND_DEBUG_try_error_handler_o_t options{.o_t_version = 1,
                                                .mnd_version = version,
                                                .error_target = MND_error_target_library,
                                                .thread_safety_policy = policy};
  double precision = 0;
  return MND_DEBUG_try_error_handler(
      [](void* context) { MX_SESSION_ask_angle_precision(static_cast<double*>(context)); },
      &precision, &options);
}

// Function indices never restart on a thread, so only a new one gives known numbers.
template <class Work>
void OnNewThread(Work work) {
  std::thread(work).join();
}

TEST_F(ReportTest, BeginsWithTheVersionsAndItsOwnStart) {
  OnNewThread([&] {
    ASSERT_OK(Start({.o_t_version = 2, .output_binary_parts = MX_LOGICAL_true}));
    ASSERT_OK(Stop());
  });
  const std::string text = Text();
  EXPECT_TRUE(text.starts_with("\n<MendrixFaultReport version=\"1.0\" xmlns=\""));
  EXPECT_THAT(text, HasSubstr(R"( Sample_Schema.xsd">
  <Description/>
  <MendrixVersion>
    <MajorRevision>38
    </MajorRevision>
    <MinorRevision>1
    </MinorRevision>
    <BuildNumber>125
    </BuildNumber>
  </MendrixVersion>
  <VormelVersion>
)"));
  EXPECT_THAT(text, HasSubstr(R"(
  </VormelVersion>
  <Function name="MND_DEBUG_report_start" funcIndex="1" lightWeight="0">
    <ReceivedArguments>
      <Argument type="string" name="key">)" +
                              path + R"(
      </Argument>
      <Argument type="Option Structure" name="options">
        <Argument type="int" name="o_t_version">2
        </Argument>
        <Argument type="LOGICAL" name="output_binary_parts">T
        </Argument>
        <Argument type="int" name="mnd_version">0
        </Argument>
      </Argument>
    </ReceivedArguments>
    <ReturnedArguments/>
  </Function>
)"));
}

TEST_F(ReportTest, EndsEveryCallOnceWhateverItsOutcome) {
  OnNewThread([&] {
    ASSERT_OK(Start());
    EXPECT_OK(CallLibrary());
    EXPECT_EQ(CallLibrary(/*policy=*/7), MND_ERROR_bad_value);
    EXPECT_EQ(CallLibrary(MND_thread_safety_chain, /*version=*/5), MND_ERROR_invalid_version);
    support::Fail("MX_SESSION_ask_angle_precision", MX_ERROR_call_crashed,
                  {.severity = MX_SEVERITY_serious});
    EXPECT_EQ(CallLibrary(), MX_ERROR_call_crashed);
    EXPECT_OK(CallLibrary());
    ASSERT_OK(Stop());
  });
  const std::string calls = All("Function") + "[@name='MND_DEBUG_try_error_handler']";
  EXPECT_EQ(Count(calls), 5);
  EXPECT_EQ(Count(All("Function") + All("Function")), 0);
  EXPECT_EQ(Query("string(" + calls + "[1]/@funcIndex)"), "21");
  EXPECT_EQ(Query("string(" + All("Function") + "[last()]/@funcIndex)"), "102");
  EXPECT_EQ(Count(All("Error")), 3);
  EXPECT_EQ(Query("string(" + calls + "[2]" + All("Error") + "/@code)"), "MND_ERROR_bad_value");
  EXPECT_EQ(Query("string(" + calls + "[3]" + All("Error") + "/@type)"), "MND_ERROR_mild");
}

TEST_F(ReportTest, ListsTheSessionSettingsBeforeEachCall) {
  const auto selfIntersection = support::Get<MX_LOGICAL_t>(MX_SESSION_ask_check_self_int);
  ASSERT_OK(Start());
  ASSERT_OK(MX_SESSION_set_check_self_int(!selfIntersection));
  EXPECT_OK(CallLibrary());
  ASSERT_OK(MX_SESSION_set_check_self_int(selfIntersection));
  ASSERT_OK(Stop());

  // The name, weight and received values of a call; the start of the report is call 0.
  const auto call = [&](int index) {
    const std::string function = All("Function") + "[" + std::to_string(index + 1) + "]";
    return Query("normalize-space(concat(" + function + "/@name, ' ', " + function +
                 "/@lightWeight, ' ', " + function + "/*[1]))");
  };
  EXPECT_EQ(call(2),
            std::string("MX_SESSION_set_check_self_int 1 ") + (selfIntersection ? "F" : "T"));
  EXPECT_EQ(call(13), "MX_SESSION_set_software_option 0 4210 0");
  EXPECT_EQ(call(17), "MX_SESSION_is_rollback_on 1");
  EXPECT_EQ(call(19), "MX_SESSION_comment 1 intel_nt");
}

TEST_F(ReportTest, RefusesBadStartsAndStopsAndLeavesNothingBehind) {
  const MND_DEBUG_report_start_o_t options = MND_DEBUG_report_start_o_defaults;
  const std::string tooLong(256, 'a');
  for (const char* key : {static_cast<const char*>(nullptr), "", " a", "a\tb", tooLong.c_str()}) {
    EXPECT_EQ(MND_DEBUG_report_start(key, &options), MND_ERROR_bad_filename);
  }
  EXPECT_EQ(MND_DEBUG_report_start(path.c_str(), nullptr), MND_ERROR_bad_value);
  EXPECT_EQ(Start({.o_t_version = 3}), MND_ERROR_bad_value);
  EXPECT_EQ(Start({.o_t_version = 2, .mnd_version = 170000}), MND_ERROR_unsupported_version);
  EXPECT_EQ(MND_DEBUG_report_start((path + "/none").c_str(), &options), MND_ERROR_cant_open_file);
  EXPECT_EQ(Stop(), MND_ERROR_dbg_rprt_not_started);

  // The first layout has its flag where the second has the behaviour version.
  ASSERT_OK(Start({.o_t_version = 1, .mnd_version = MX_LOGICAL_true}));
  EXPECT_EQ(Start(), MND_ERROR_dbg_rprt_not_stopped);
  EXPECT_EQ(MND_DEBUG_report_stop(nullptr), MND_ERROR_bad_value);
  ASSERT_OK(Stop());
  EXPECT_EQ(Query("normalize-space(//*[@name='output_binary_parts'])"), "T");
  EXPECT_EQ(Query("normalize-space(//*[@name='o_t_version'])"), "2");
  EXPECT_EQ(Query("normalize-space(//*[@name='mnd_version'])"), "0");
}

TEST_F(ReportTest, RunningReportHoldsNoKernelState) {
  const auto settings = [] { return support::Get<std::uint64_t>(MX_STANDIN_digest_settings); };
  const std::uint64_t before = settings();
  ASSERT_OK(Start({.o_t_version = 2, .mnd_version = 260001}));
  EXPECT_EQ(settings(), before);
  ASSERT_OK(Stop());
}

TEST_F(ReportTest, EscapesTheFileName) {
  path += "<&>";
  ASSERT_OK(Start());
  ASSERT_OK(Stop());
  EXPECT_EQ(Query("normalize-space(//*[@name='key'])"), path);
}

TEST_F(ReportTest, ForeignExceptionEndsTheReport) {
  ASSERT_OK(Start());
  const MND_DEBUG_try_error_handler_o_t options{.o_t_version = 1,
                                                .error_target = MND_error_target_library,
                                                .thread_safety_policy = MND_thread_safety_chain};
  EXPECT_THROW(MND_DEBUG_try_error_handler([](void*) { throw CClientEndogenousException(); }, this,
                                           &options),
               CClientEndogenousException);
  EXPECT_EQ(Stop(), MND_ERROR_dbg_rprt_not_started);
  EXPECT_EQ(Query("string(" + All("Error") + "/@type)"), "MND_ERROR_serious");
}

TEST_F(ReportTest, GoesThroughTheApplicationsFileCallbacks) {
  constexpr int kStream = 42;
  static std::string stored;
  static MX_FILE_CLOSE_t closedWith;
  const MX_SESSION_file_callbacks_t callbacks{
      .open_for_write = [](const int*, const int*, const char*, const int*, const char*, const int*,
                           int* stream, int*) { *stream = kStream; },
      .close =
          [](const int*, const int* stream, const MX_FILE_CLOSE_t* action, int*) {
            if (*stream == kStream) closedWith = *action;
          },
      .write =
          [](const int*, const int* stream, const int* count, const char* bytes, int*) {
            if (*stream == kStream) stored.append(bytes, *count);
          }};
  ASSERT_OK(MX_STANDIN_set_file_callbacks(&callbacks));
  ASSERT_OK(Start());
  EXPECT_OK(CallLibrary());
  ASSERT_OK(Stop());
  ASSERT_OK(MX_STANDIN_set_file_callbacks(nullptr));

  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(closedWith, MX_FILE_CLOSE_keep);
  std::ofstream(path) << stored;
  EXPECT_EQ(Count(All("Function")), 22);
}

TEST_F(ReportTest, FileThatCannotBeWrittenFailsNoCall) {
  const MND_DEBUG_report_start_o_t options = MND_DEBUG_report_start_o_defaults;
  ASSERT_OK(MND_DEBUG_report_start("/dev/full", &options));
  EXPECT_OK(CallLibrary());
  EXPECT_OK(Stop());
}

}  // namespace
