// Behaviour versions, and the kernel settings that an operation holds while it runs.
#include <gmock/gmock.h>

#include <mendrix/session.h>
#include <vormel/booleans.h>
#include <vormel/check.h>
#include <vormel/geom_defects.h>
#include <vormel/lofting.h>

#include "api/kernel_option_defaults.h"
#include "api/library_report.h"
#include "api/session_guards.h"
#include "api/versioned_setting.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::FieldsAre;
using ::testing::IsEmpty;

using Behaviour = KernelTest;

// Used both to set and to ask the kernel's behaviour.
constexpr MX_SESSION_behaviour_o_t kBehaviourOptions{.o_t_version = 1};

// Runs the checks as the work of an export at the given version. The flag matters because checks
// in a callback that was never called would pass unnoticed.
void During(int version, FunctionRef<void()> look) {
  bool ran = false;
  const auto work = [&] {
    look();
    ran = true;
    return 0;
  };
  EXPECT_OK(RunAsExport(work, {.version = version}));
  EXPECT_TRUE(ran);
}

// Asks eleven options, 4750 to 5250 in steps of 50, and returns those that are on in ascending
// order, so callers can compare with ElementsAre.
std::vector<int> SoftwareOptionsOn() {
  std::vector<int> options;
  for (int option = 4750; option <= 5250; option += 50) {
    if (Get(MX_SESSION_ask_software_option, option) != 0) options.push_back(option);
  }
  return options;
}

MX_SESSION_behaviour_t KernelBehaviour() {
  return Get<MX_SESSION_behaviour_t>(MX_SESSION_ask_behaviour, &kBehaviourOptions);
}

std::vector<std::vector<int>> ReportedPairs(int type) {
  std::vector<std::vector<int>> pairs;
  // Keeps the first integer array of each record of this type, in the order the records are read.
  // A record without one makes at(0) throw and fails the test.
  for (const auto& record : ReadReportRecordsOfType(Get(MND_REPORT_identify), type)) {
    pairs.push_back(record.ints.at(0));
  }
  return pairs;
}

TEST_F(Behaviour, ARequestMapsToTheLatestKnownRelease) {
  struct Case {
    int requested, inEffect, code;
  };
  // A request falls back to the nearest known release below it: 330105 gives 330104 and 169999
  // gives 160100. Gaps such as 170000 to 259999 have no such fallback and give 9316, while 5,
  // 1000000 and a negative number give 9315.
  const Case cases[] = {{0, 380101},       {330105, 330104},  {169999, 160100},  {260001, 260001},
                        {380199, 380101},  {130000, 130000},  {170000, 0, 9316}, {259999, 0, 9316},
                        {380200, 0, 9316}, {120000, 0, 9316}, {5, 0, 9315},      {1000000, 0, 9315},
                        {-330101, 0, 9315}};
  for (const auto& [requested, inEffect, code] : cases) {
    // Starts at -1 so that the 0 expected after a refusal is seen to be written by the call.
    int answer = -1;
    EXPECT_EQ(MND_SESSION_ask_update_version(requested, &answer), code) << requested;
    EXPECT_EQ(answer, inEffect) << requested;
  }
  // Asking what a version maps to leaves no record, in contrast to running an export with it.
  EXPECT_THAT(ReportedPairs(MND_REPORT_record_version_change), IsEmpty());
}

TEST_F(Behaviour, NestedOperationsFollowTheExportWhichAloneReportsAChange) {
  During(0, [] { EXPECT_EQ(BehaviourInEffect(), 380101); });
  During(330105, [] {
    const auto look = [] {
      EXPECT_TRUE(BehaviourAtLeast(Release(33, 1, 4)));
      EXPECT_FALSE(BehaviourAtLeast(Release(33, 1, 5)));
      return 0;
    };
    // The nested request for 270005 has no effect: the checks inside still find 33.1.4, which the
    // outer 330105 was mapped to.
    EXPECT_OK(RunAsNestedOperation(look, {.version = 270005}));
  });
  // One pair, requested and in effect, for two operations. The export at version 0 adds none.
  EXPECT_THAT(ReportedPairs(MND_REPORT_record_version_change),
              ElementsAre(ElementsAre(330105, 330104)));
}

TEST_F(Behaviour, TheKernelIsSetToTheReleaseAndPutBack) {
  MX_SESSION_behaviour_t granted{};
  MX_SESSION_behaviour_status_t status = 0;
  const int history[] = {290000, 300000};
  // Gives the session settings that differ from what the export should see, so that the checks
  // below can tell a setting that was changed from one that was left alone.
  ASSERT_OK(MX_SESSION_set_behaviour({MX_SESSION_behave_as_version, 300000}, &kBehaviourOptions,
                                     &granted, &status));
  ASSERT_OK(MX_SESSION_set_rebuild_history(2, history));
  ASSERT_OK(MX_SESSION_set_software_option(4750, 1));
  ASSERT_OK(MX_SESSION_set_cellular_guise(MX_CELLULAR_GUISE_on));
  ASSERT_OK(MX_SESSION_set_check_arguments(false));
  ASSERT_OK(MX_BB_set_status(MX_BB_status_on));
  AcceptSettings();

  // At 320001 the kernel behaves as 320000, and option 4750, switched on above, is off. Only the
  // rebuild history is expected to stay as the caller set it.
  During(320001, [] {
    EXPECT_THAT(KernelBehaviour(), FieldsAre(MX_SESSION_behave_as_version, 320000));
    EXPECT_THAT(SoftwareOptionsOn(), IsEmpty());
    EXPECT_THAT(Ask(MX_SESSION_ask_rebuild_history), ElementsAre(290000, 300000));
    EXPECT_EQ(Get(MX_SESSION_ask_cellular_guise), MX_CELLULAR_GUISE_off);
    EXPECT_TRUE(Get<MX_LOGICAL_t>(MX_SESSION_ask_check_arguments));
    EXPECT_EQ(Get(MX_BB_ask_status), MX_BB_status_off);
    // Changes a setting from within the work, so the export has to deal with more than the
    // settings it changed itself.
    MX_SESSION_set_check_continuity(!Get<MX_LOGICAL_t>(MX_SESSION_ask_check_continuity));
  });
  // For this release the kernel runs under its default behaviour and the difference is made up by
  // software options. Only 4750 was on beforehand, so the other six come from the export.
  During(160100, [] {
    EXPECT_EQ(KernelBehaviour().kind, MX_SESSION_behave_default);
    EXPECT_THAT(SoftwareOptionsOn(), ElementsAre(4750, 4850, 4900, 5000, 5100, 5150, 5200));
  });
  During(280000, [] { EXPECT_THAT(SoftwareOptionsOn(), ElementsAre(4750, 5200)); });
  EXPECT_THAT(ReportedPairs(MND_REPORT_record_behaviour_change), IsEmpty());
}

TEST_F(Behaviour, TheRebuildHistorySurvivesUnderTheDefaultBehaviour) {
  // The check stands after the export, with empty work, because what counts here is the history
  // left to the caller.
  const int history[] = {290000};
  ASSERT_OK(MX_SESSION_set_rebuild_history(1, history));
  AcceptSettings();
  During(0, [] {});
  EXPECT_THAT(Ask(MX_SESSION_ask_rebuild_history), ElementsAre(290000));
}

TEST_F(Behaviour, ABehaviourThatTheKernelRefusesIsReported) {
  Fail("MX_SESSION_set_behaviour", MX_ERROR_request_refused);
  // During also expects success, so a refused behaviour neither fails the export nor keeps its
  // work from running. The pair then holds the requested version and 0.
  During(330101, [] {});
  EXPECT_THAT(ReportedPairs(MND_REPORT_record_behaviour_change),
              ElementsAre(ElementsAre(330101, 0)));
}

TEST_F(Behaviour, AForeignThreadChainIsSuspendedAndTheLibrarysOwnShared) {
  // The 7 is the length that the chain query must give again once the export has returned.
  const MX_THREAD_chain_start_o_t foreign{2, 7, MX_THREAD_level_default};
  const auto chain = [] {
    std::pair<int, int> typeAndLength;
    EXPECT_OK(MX_THREAD_is_in_chain(&typeAndLength.first, &typeAndLength.second));
    return typeAndLength;
  };
  ASSERT_OK(MX_THREAD_chain_start(MX_THREAD_chain_concurrent, &foreign));
  During(0, [&] {
    // Counted inside the export, after its own chain has begun, so that only a start made by the
    // nested operation would change the number.
    const int starts = CallCount("MX_THREAD_chain_start");
    EXPECT_OK(RunAsNestedOperation([] { return 0; }));
    EXPECT_EQ(CallCount("MX_THREAD_chain_start"), starts);
    // Inside, the caller's concurrent chain of length 7 is out of sight and an exclusive one of
    // length 0 is in force.
    EXPECT_THAT(chain(), FieldsAre(MX_THREAD_chain_exclusive, 0));
  });
  EXPECT_THAT(chain(), FieldsAre(MX_THREAD_chain_concurrent, 7));

  // If the caller's chain cannot be stopped, the export gives a conflict. The failure is used up
  // by then, so the stop below succeeds and ends the chain that this test started.
  Fail("MX_THREAD_chain_stop", MX_ERROR_request_refused);
  EXPECT_EQ(RunAsExport([] { return 0; }), MND_ERROR_thread_safety_conflic);
  const MX_THREAD_chain_stop_o_t stop{1};
  EXPECT_OK(MX_THREAD_chain_stop(&stop));
}

TEST_F(Behaviour, KernelOptionsFollowTheRelease) {
  struct Case {
    int version, local, boolean, loft, check, geomCheck;
  };
  // Release 13.0 ran on kernel 22.0 and 16.1 on 25.1; the checks go by the library's release.
  const Case cases[] = {
      {130000, 24332, 24940, 22524, 23662, 0},     {160100, 24339, 24945, 22525, 23663, 0},
      {270000, 25592, 24948, 22527, 23663, 0},     {280000, 25594, 25750, 22529, 23664, 0},
      {300102, 24330, 24941, 22523, 23665, 24721}, {0, 24330, 24941, 22523, 23667, 24721}};
  for (const Case& expected : cases) {
    SCOPED_TRACE(expected.version);
    During(expected.version, [&] {
      using namespace KernelOptionDefaults;
      MX_boolean_match_o_t match{};
      // The match options hang off the boolean options by pointer, and FillBooleanOptions is
      // expected to fill them too.
      MX_BODY_boolean_2_o_t boolean{.match = &match};
      MX_BODY_make_lofted_body_o_t loft{};
      MX_FACE_check_o_t check{};
      MX_GEOM_check_o_t geomCheck{};
      FillBooleanOptions(boolean);
      FillLoftOptions(loft);
      FillFaceCheckOptions(check);
      FillGeomCheckOptions(geomCheck);
      // The roles are turned round: the row is the value and the matchers hold what the kernel
      // options came to. The fields are matched in the order of Case, so the two orders must
      // agree, and the wildcard skips the version.
      EXPECT_THAT(expected, FieldsAre(testing::_, GetBehaviourToken(), boolean.behaviour,
                                      loft.behaviour, check.behaviour, geomCheck.detail));
      EXPECT_EQ(match.behaviour, 23391);
    });
  }
}

TEST(VersionedSetting, SelectsTheNearestEntryOnItsSide) {
  // An entry here holds from its release onwards, and the default 0 holds before the first one. In
  // upTo an entry holds up to and including its release, and the default comes after the last. So
  // 250000 selects 1 from the first and 2 from the second.
  VersionedInt from(0, {{2, Release(26, 0, 0)}, {1, Release(24, 0, 0)}});
  const VersionedEnum upTo(0, {{2, Release(26, 0, 0)}, {1, Release(24, 0, 0)}});
  struct Case {
    int version, from, upTo;
  };
  for (const Case& expected : {Case{230000, 0, 1}, Case{240000, 1, 1}, Case{250000, 1, 2},
                               Case{270000, 2, 0}, Case{kCurrentBehaviour, 2, 0}}) {
    EXPECT_EQ(from.Select(expected.version).value, expected.from) << expected.version;
    EXPECT_EQ(upTo.Select(expected.version).value, expected.upTo) << expected.version;
  }
  // Release 24.0.0 already has an entry, so a second one is refused.
  EXPECT_FALSE(from.AddValue(9, 24, 0, 0));
  // A release is written with two digits for each of its lower numbers, as in 330104, so 100 does
  // not fit.
  EXPECT_FALSE(from.AddValue(9, 1, 100, 0));
  EXPECT_TRUE(from.AddValueAtVersion(3, kCurrentBehaviour));
  EXPECT_EQ(from.Select(kCurrentBehaviour).value, 3);
  // The entry added at kCurrentBehaviour does not reach 380101, which still selects the value 2
  // entered at 260000.
  EXPECT_THAT(from.Select(380101), FieldsAre(2, 260000));
}

}  // namespace
}  // namespace mendrix
