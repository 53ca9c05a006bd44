/*
 * Checks how the offset and spun surface wrappers repair themselves: an offset is made again over
 * a new approximation of its base, and a spun surface is spun again from the part of its profile
 * beyond the axis. A repaired surface becomes the wrapper's tag, while the surface handed in is
 * compared or checked to show what changed.
 */
#include "core/kw/procedural_surfaces.h"

#include <gmock/gmock.h>

#include <vormel/bspline.h>
#include <vormel/curve.h>
#include <vormel/derived_geom.h>

#include "bcurve_fixtures.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using testing_bcurves::CheckFaultCount;
using ProceduralSurfaces = OperationTest;

constexpr double kTolerance = 1e-6;

// A flat B-surface wrongly flagged closed in u.
MX_BSURF_t FalselyClosedSheet() {
  // The rows at x = 0 and x = 1 do not meet, which is what makes the closed flag wrong.
  return NewBSurfOf({.uDegree = 1,
                     .vDegree = 1,
                     .vertices = {{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}}},
                     .uKnots = {0, 0, 1, 1},
                     .vKnots = {0, 0, 1, 1},
                     .uClosed = true});
}

MX_SPUN_t SpunAboutZ(MX_CURVE_t profile) { return NewSpun(profile, {0, 0, 0}, {0, 0, 1}); }

TEST_F(ProceduralSurfaces, OffsetANewApproximationOfACorruptBase) {
  const MX_OFFSET_t corrupt = NewOffset(FalselyClosedSheet(), 0.01);
  ASSERT_GT(CheckFaultCount(corrupt), 0);
  KW_Offset wrapper(corrupt);
  ASSERT_EQ(wrapper.Repair(kTolerance), StepResult::kChanged);
  const MX_OFFSET_t repaired = wrapper.WorkingTag();
  EXPECT_NE(repaired, corrupt);
  EXPECT_TRUE(Exists(corrupt));
  EXPECT_EQ(CheckFaultCount(repaired), 0);
  MX_OFFSET_form_t form{};
  ASSERT_OK(MX_OFFSET_ask(repaired, &form));
  EXPECT_EQ(form.distance, 0.01);
  // Repair has already put the new offset in place, so nothing is left to commit.
  EXPECT_FALSE(wrapper.Commit());
}

TEST_F(ProceduralSurfaces, LeaveOtherOffsetsAlone) {
  const MX_SURF_t plane = NewPlane({0, 0, 0}, {0, 0, 1});
  // 1e-9 lies below the tolerance and 0.01 above it. Both offsets have a plane as base, and the
  // answer for them is kFailed, not kNothingDone.
  for (const MX_OFFSET_t offset : {NewOffset(plane, 1e-9), NewOffset(plane, 0.01)}) {
    KW_Offset wrapper(offset);
    EXPECT_EQ(wrapper.Repair(kTolerance), StepResult::kFailed);
    EXPECT_EQ(wrapper.WorkingTag(), offset);
  }

  // A failed check of the new offset counts as a fault.
  KW_Offset wrapper(NewOffset(FalselyClosedSheet(), 0.01));
  const int offsets = EntityCount(MX_CLASS_offset);
  // The first check passes and a later one, of the new offset, fails. The unchanged count below
  // shows that the rejected offset does not stay behind.
  Fail("MX_GEOM_check", MX_ERROR_failed, {.after = 1});
  EXPECT_EQ(wrapper.Repair(kTolerance), StepResult::kFailed);
  EXPECT_EQ(EntityCount(MX_CLASS_offset), offsets);
}

TEST_F(ProceduralSurfaces, SpinAgainTheProfileBeyondTheAxis) {
  // Crosses the axis near its start.
  const MX_CURVE_t profile = NewBCurve({{-0.1, 0, 0}, {0.5, 0, 0.5}, {1, 0, 1}});
  const MX_SPUN_t crossing = SpunAboutZ(profile);
  ASSERT_GT(CheckFaultCount(crossing), 0);
  KW_Spun wrapper(crossing);
  EXPECT_EQ(wrapper.SpunResult(), crossing);
  ASSERT_EQ(wrapper.Repair(kTolerance), StepResult::kChanged);
  EXPECT_EQ(wrapper.SpunResult(), wrapper.WorkingTag());
  EXPECT_EQ(CheckFaultCount(wrapper.SpunResult()), 0);
  MX_SPUN_form_t form{};
  ASSERT_OK(MX_SPUN_ask(wrapper.SpunResult(), &form));
  const MX_INTERVAL_t kept = CurveInterval(form.profile);
  // Only the start is cut; the far end of the profile keeps its parameter exactly.
  EXPECT_GT(kept.low, 0.0);
  EXPECT_EQ(kept.high, 1.0);
}

TEST_F(ProceduralSurfaces, KeepTheProfileBetweenTwoCrossingsOnlyIfItIsMostOfIt) {
  for (const auto& [inset, repaired] : {std::pair{0.2, true}, {0.6, false}}) {
    SCOPED_TRACE(inset);
    // Crosses the axis at about `inset` from each end.
    const MX_CURVE_t profile =
        NewBCurve({{-inset, 0, 0}, {1, 0, 0.3}, {1, 0, 0.7}, {-inset, 0, 1}});
    KW_Spun wrapper(SpunAboutZ(profile));
    EXPECT_EQ(wrapper.Repair(kTolerance) == StepResult::kChanged, repaired);
    if (!repaired) {
      // Without a repair, the result must still name the wrapper's own surface.
      EXPECT_EQ(wrapper.SpunResult(), wrapper.WorkingTag());
    }
  }
}

}  // namespace
}  // namespace mendrix
