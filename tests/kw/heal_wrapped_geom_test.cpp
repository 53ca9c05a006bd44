/*
 * Pins down the order, the commits and the result code of HealWrappedGeom, first with scripted
 * wrappers and then with real B-curves. A scripted wrapper answers its steps from preset fields
 * and logs them, and the GeomHealSteps specializations send the smoothing and closing steps to the
 * same log, so a test can compare a whole run with an expected sequence. The B-curve tests check
 * that a healed curve is free of faults and stays within tolerance of the one it came from.
 */
#include "core/kw/heal_wrapped_geom.h"

#include <gmock/gmock.h>

#include "bcurve_fixtures.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"

namespace mendrix {

// Answers each step as told, and records what was run.
struct ScriptedWrapper {
  // With these defaults a run finds nothing to do, so a test sets only the answers that it is
  // about.
  StepResult ends = StepResult::kNothingDone;
  StepResult discontinuities = StepResult::kNothingDone;
  StepResult crossings = StepResult::kNothingDone;
  StepResult closing = StepResult::kNothingDone;
  StepResult rebuild = StepResult::kNothingDone;
  StepResult repair = StepResult::kNothingDone;
  bool commits = true;
  bool reloads = true;
  // Stays as set for the whole run, so a test can see whether the healing retries once or without
  // end.
  bool faultyAfterCommit = false;
  std::vector<std::string> log;

  StepResult RepairEnds(double, double, bool) { return Run("ends", ends); }
  StepResult CureSelfIntersections(double) { return Run("crossings", crossings); }
  StepResult Rebuild(double) { return Run("rebuild", rebuild); }
  StepResult Repair(double) { return Run("repair", repair); }
  bool Commit() {
    log.push_back("commit");
    return commits;
  }
  // Neither this nor HasFaults is logged: the expected sequences list steps and commits only.
  bool RefreshData() { return reloads; }
  bool HasFaults() { return faultyAfterCommit; }
  StepResult Run(const char* step, StepResult result) {
    log.push_back(step);
    return result;
  }
};

// As an SP-curve's wrapper: no end step, and a closing that is a test only.
struct ScriptedSPWrapper : ScriptedWrapper {};

// C++ requires a specialization to be declared before its first use, so both have to stand above
// the first call of HealWrappedGeom on these types.
template <>
struct GeomHealSteps<ScriptedWrapper> {
  static constexpr bool kHasEndStep = true;
  static constexpr bool kClosingCanChange = true;
  static StepResult SmoothDiscontinuities(ScriptedWrapper& wrapper, double, double) {
    return wrapper.Run("discontinuities", wrapper.discontinuities);
  }
  static StepResult CloseEnds(ScriptedWrapper& wrapper, double) {
    return wrapper.Run("closing", wrapper.closing);
  }
};

// Inherits the two steps and hides only the constants, which drop the end step and mark closing as
// unable to change anything.
template <>
struct GeomHealSteps<ScriptedSPWrapper> : GeomHealSteps<ScriptedWrapper> {
  static constexpr bool kHasEndStep = false;
  static constexpr bool kClosingCanChange = false;
};

namespace {

using namespace support;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

template <class Wrapper>
int Heal(Wrapper& wrapper, bool closeEnds = true) {
  return HealWrappedGeom(wrapper, true, true, closeEnds, 0.1, 1e-3);
}

TEST(HealWrappedGeom, RunsTheStepsInOrderAndCommitsTheFirstThree) {
  ScriptedWrapper wrapper{.ends = StepResult::kChanged,
                          .discontinuities = StepResult::kChanged,
                          .crossings = StepResult::kChanged};
  EXPECT_EQ(Heal(wrapper), MND_ERROR_no_errors);
  // Two commits follow the smoothing: one for its own change and another ahead of the crossings
  // step.
  EXPECT_THAT(wrapper.log, ElementsAre("ends", "commit", "discontinuities", "commit", "commit",
                                       "crossings", "commit", "closing", "rebuild", "repair"));
}

TEST(HealWrappedGeom, SmoothsOnceMoreWhenFaultsRemain) {
  ScriptedWrapper wrapper{.discontinuities = StepResult::kChanged, .faultyAfterCommit = true};
  EXPECT_EQ(Heal(wrapper), MND_ERROR_no_errors);
  // HasFaults still says true after the second smoothing, yet the run goes on: there is one retry,
  // not a loop. Crossings did nothing here and so gets no commit.
  EXPECT_THAT(wrapper.log,
              ElementsAre("ends", "discontinuities", "commit", "discontinuities", "commit",
                          "commit", "crossings", "closing", "rebuild", "repair"));
}

TEST(HealWrappedGeom, TellsWhetherAnythingChanged) {
  // A change in one step is enough for no_errors, even when closing was not asked for. When
  // nothing changes, the result is valid_geom if closing was asked for and the failure code if it
  // was not, as the first two cases show. In the last case the commit of the end step fails, but
  // the reload lets the run go on to the repair, whose change counts.
  const struct {
    const char* name;
    ScriptedWrapper wrapper;
    bool closeEnds;
    int result;
  } cases[] = {
      {"sound", {}, true, MND_ERROR_valid_geom},
      {"sound, ends not closed", {}, false, MND_ERROR_geom_heal_failure},
      {"smoothed in place",
       {.discontinuities = StepResult::kDoneInPlace},
       true,
       MND_ERROR_no_errors},
      {"a failed step", {.rebuild = StepResult::kFailed}, true, MND_ERROR_geom_heal_failure},
      {"rebuilt", {.rebuild = StepResult::kChanged}, false, MND_ERROR_no_errors},
      {"closed", {.closing = StepResult::kChanged}, true, MND_ERROR_no_errors},
      {"a commit fails, the reload works",
       {.ends = StepResult::kChanged, .repair = StepResult::kChanged, .commits = false},
       true,
       MND_ERROR_no_errors},
  };
  // Taken by value, as Heal needs a wrapper that it can change and the table is const.
  for (auto [name, wrapper, closeEnds, result] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Heal(wrapper, closeEnds), result);
  }
}

TEST(HealWrappedGeom, StopsWhenAFailedCommitCannotBeUndone) {
  // The smoothing changes the curve, its commit is refused and the reload fails too, so the later
  // steps must not run on what the wrapper then holds.
  ScriptedWrapper wrapper{
      .discontinuities = StepResult::kChanged, .commits = false, .reloads = false};
  EXPECT_EQ(Heal(wrapper), MND_ERROR_geom_heal_failure);
  for (const char* skipped : {"crossings", "closing", "rebuild", "repair"})
    EXPECT_THAT(wrapper.log, Not(Contains(skipped)));
}

TEST(HealWrappedGeom, CountsAPassedClosingTestAsNothingToDo) {
  ScriptedSPWrapper passed;
  EXPECT_EQ(Heal(passed), MND_ERROR_valid_geom);
  EXPECT_THAT(passed.log, Not(Contains("ends")));
  ScriptedSPWrapper failed;
  failed.closing = StepResult::kFailed;
  EXPECT_EQ(Heal(failed), MND_ERROR_geom_heal_failure);
  ScriptedSPWrapper notAChange;
  // A change reported by a closing that can only test is not taken as a success.
  notAChange.closing = StepResult::kChanged;
  EXPECT_EQ(Heal(notAChange), MND_ERROR_geom_heal_failure);
}

using HealWrappedBCurve = OperationTest;

TEST_F(HealWrappedBCurve, SmoothsAKinkAndLeavesASoundCurve) {
  KW_BCurve sound(NewBCurve({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}));
  EXPECT_EQ(HealWrappedGeom(sound, true, true, true, 0.1, 1e-3), MND_ERROR_valid_geom);
  EXPECT_EQ(sound.WorkingTag(), sound.OriginalTag());
  EXPECT_EQ(HealWrappedGeom(sound, true, true, false, 0.1, 1e-3), MND_ERROR_geom_heal_failure);

  // The legs turn by about 0.03 radians at the middle, under the 0.1 passed below, so this kink is
  // one to smooth.
  const MX_BCURVE_t kinked =
      testing_bcurves::NewCorneredCubic({{0, 0, 0}, {1, 0, 0}, {2, 0.03, 0}});
  KW_BCurve wrapper(kinked);
  ASSERT_EQ(HealWrappedGeom(wrapper, true, true, true, 0.1, 1e-3), MND_ERROR_no_errors);
  const ScopedGeomTag healed(wrapper.CreateEntity());
  EXPECT_EQ(testing_bcurves::G1DiscontinuityCount(healed.Get()), 0);
  EXPECT_EQ(testing_bcurves::CheckFaultCount(healed.Get()), 0);
  EXPECT_LT(testing_bcurves::Deviation(healed.Get(), kinked), 1e-3);
}

}  // namespace
}  // namespace mendrix

namespace mendrix {
namespace {

using namespace testing_bcurves;
using HealWrappedBCurveEnds = OperationTest;

// The smooth loop with its last point `gap` off its first, and flagged closed or not.
Spline Loop(bool closed, double gap) {
  Spline loop = SmoothLoop();
  loop.points.back().y = gap;
  loop.closed = closed;
  return loop;
}

TEST_F(HealWrappedBCurveEnds, MakeTheClosureFlagsAgreeWithTheEnds) {
  // The two gaps lie on either side of the 1e-3 tolerance, so the flag and the ends must be made
  // to agree both when the gap is small enough to close and when it is not.
  const struct {
    const char* name;
    Spline spline;
  } cases[] = {{"ends meet, flagged open", Loop(false, 0)},
               {"flagged closed, a small gap", Loop(true, 5e-4)},
               {"flagged closed, a wide gap", Loop(true, 2e-3)}};
  for (const auto& [name, spline] : cases) {
    SCOPED_TRACE(name);
    const MX_BCURVE_t curve = NewSpline(spline);
    ASSERT_GT(CheckFaultCount(curve), 0);
    KW_BCurve wrapper(curve);
    // All three options are off, so the repair has to come from a step that runs without being
    // asked for.
    ASSERT_EQ(HealWrappedGeom(wrapper, false, false, false, 0.1, 1e-3), MND_ERROR_no_errors);
    const ScopedGeomTag healed(wrapper.CreateEntity());
    EXPECT_EQ(CheckFaultCount(healed.Get()), 0);
    EXPECT_LT(Deviation(healed.Get(), curve), 1e-3);
  }
}

}  // namespace
}  // namespace mendrix
