/*
 * Runs the SP-curve wrapper's repairs and edits on curves built with a known defect, such as a
 * loop, a spike, a corner or a small gap between the ends. Some methods put a new curve in the
 * wrapper at once and may delete the old one; others change a cache of control points and knots,
 * which Commit then turns into a curve. So a test that compares before and after builds a twin in
 * the first case and can go on using the first tag in the second. Results are judged by the
 * kernel's faults and by the gap to the starting shape.
 */
#include <cmath>
#include <vector>

#include <gmock/gmock.h>

#include <vormel/faults.h>

#include "core/kw/heal_wrapped_geom.h"
#include "core/kw/spcurve/kw_spcurve.h"
#include "core/util/spline/bcurves.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/spcurve.h"
#include "kernel/edge/attach.h"
#include "kernel/surf/closest_point.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/kernel_test.h"
#include "support/library/fault_count.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using SPCurveRepair = OperationTest;

constexpr double kTolerance = 1e-4;

MX_BCURVE_t ParameterCurve(MX_SPCURVE_t spcurve) {
  MX_BCURVE_t bcurve = 0;
  ToMXApi::Common::AskSPCurveBCurve(spcurve, bcurve);
  return bcurve;
}

// Gives the parameters of the corners in the parameter curve; an empty list means that it has
// none.
std::vector<double> Corners(MX_SPCURVE_t spcurve) {
  std::vector<double> corners;
  EXPECT_EQ(ToMXApi::Common::FindBCurveG1Discontinuities(ParameterCurve(spcurve), corners), 0);
  return corners;
}

// Both ways, so that neither curve has a stretch that the other lacks.
double Gap(MX_CURVE_t first, MX_CURVE_t second) {
  return std::max(GreatestGap(first, second), GreatestGap(second, first));
}

class SPCurves : public SPCurveRepair {
 protected:
  // An SP-curve on the plane whose parameter curve has exactly these data, z dropped.
  MX_SPCURVE_t OnPlane(const BCurveData& uv) {
    MX_SPCURVE_t spcurve = 0;
    EXPECT_EQ(
        ToMXApi::Common::CreateSPCurveOn(plane_, FlattenBCurveTo2D(NewBCurveOf(uv)), spcurve, true),
        0);
    return spcurve;
  }

  // Two straight legs that meet at the angle, at a knot of full multiplicity.
  MX_SPCURVE_t Bent(double angle) {
    BCurveData uv;
    for (int k = -3; k <= 3; ++k) {
      const double along = 0.003 * k;
      uv.vertices.push_back(k <= 0
                                ? MX_VECTOR_t{along, 0, 0}
                                : MX_VECTOR_t{along * std::cos(angle), along * std::sin(angle), 0});
    }
    // Seven vertices of degree 3 need 7 + 4 = 11 knots. The threefold 0.5 makes the curve pass
    // through the fourth vertex, the origin, where the legs meet.
    uv.knots = {0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1};
    return OnPlane(uv);
  }

  // Lies in the xy plane with its origin at zero, so (u, v) reads as (x, y) and a distance in
  // parameters is the same distance in space.
  MX_SURF_t plane_ = NewPlane({0, 0, 0}, {0, 0, 1});
};

// The repairs delete the SP-curve that they replace: each test keeps a twin to compare with.
TEST_F(SPCurves, CureASmallLoop) {
  // Runs forward to 0.006, back to 0.004 and forward again. The control points rise only 3e-5,
  // well within the tolerance of 1e-4, so the loop can go without moving the curve too far.
  const auto looped = [&] {
    return NewSpCurve(
        plane_,
        {{0, 0}, {0.004, 0}, {0.006, 2e-5}, {0.005, 3e-5}, {0.004, 2e-5}, {0.006, 0}, {0.01, 0}});
  };
  ASSERT_THAT(GeomFaultTokens(looped()), ElementsAre(MX_FAULT_self_intersection));
  KW_SPCurve wrapper(looped());
  ASSERT_EQ(wrapper.CureSelfIntersections(kTolerance), StepResult::kChanged);
  EXPECT_THAT(GeomFaultTokens(wrapper.WorkingTag()), IsEmpty());
  EXPECT_LT(Gap(looped(), wrapper.WorkingTag()), kTolerance);
}

TEST_F(SPCurves, HealInTheFixedOrder) {
  const auto looped = [&] {
    return NewSpCurve(
        plane_,
        {{0, 0}, {0.004, 0}, {0.006, 2e-5}, {0.005, 3e-5}, {0.004, 2e-5}, {0.006, 0}, {0.01, 0}});
  };
  KW_SPCurve wrapper(looped());
  ASSERT_EQ(HealWrappedGeom(wrapper, false, true, true, 0.1, kTolerance), MND_ERROR_no_errors);
  EXPECT_THAT(GeomFaultTokens(wrapper.WorkingTag()), IsEmpty());
  EXPECT_LT(Gap(looped(), wrapper.WorkingTag()), kTolerance);

  // Its closing is a test only, and the corner cut always changes the cache.
  KW_SPCurve sound(NewSpCurve(plane_, {{0, 0}, {0.01, 0.002}, {0.02, 0}}));
  EXPECT_EQ(HealWrappedGeom(sound, false, true, true, 0.1, kTolerance), MND_ERROR_valid_geom);
  EXPECT_EQ(HealWrappedGeom(sound, false, true, false, 0.1, kTolerance),
            MND_ERROR_geom_heal_failure);
  // Comes last, because it changes the curve that the two calls before it need untouched.
  EXPECT_EQ(HealWrappedGeom(sound, true, true, true, 0.1, kTolerance), MND_ERROR_no_errors);
}

TEST_F(SPCurves, ApproximateALoopedCurveFrom27) {
  for (const auto& [version, projections] :
       {std::pair{Release(26, 0, 0), 0}, std::pair{Release(27, 0, 0), 1}}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    KW_SPCurve wrapper(NewSpCurve(
        plane_,
        {{0, 0}, {0.004, 0}, {0.006, 2e-5}, {0.005, 3e-5}, {0.004, 2e-5}, {0.006, 0}, {0.01, 0}}));
    // Both versions end with a sound curve, so only the number of projections tells which way was
    // taken.
    const int before = CallCount("MX_CURVE_project");
    EXPECT_EQ(wrapper.CureSelfIntersections(kTolerance), StepResult::kChanged);
    // Before, the curve is split at its sharpest point and joined again instead.
    EXPECT_EQ(CallCount("MX_CURVE_project") - before, projections);
    EXPECT_THAT(GeomFaultTokens(wrapper.WorkingTag()), IsEmpty());
  }
}

TEST_F(SPCurves, TrimASpikeAtAnEnd) {
  // Starts at 3e-5, turns back towards 0 and then runs on to 0.03. The spike is shorter than the
  // tolerance, so cutting it off keeps within the allowed gap.
  const auto spiked = [&] {
    return NewSpCurve(plane_, {{3e-5, 0}, {0, 0}, {0.01, 1e-7}, {0.02, 0}, {0.03, 0.001}});
  };
  ASSERT_THAT(GeomFaultTokens(spiked()), ElementsAre(MX_FAULT_self_intersection));
  KW_SPCurve wrapper(spiked());
  ASSERT_EQ(wrapper.CureSelfIntersections(kTolerance), StepResult::kChanged);
  EXPECT_THAT(GeomFaultTokens(wrapper.WorkingTag()), IsEmpty());
  EXPECT_LT(Gap(spiked(), wrapper.WorkingTag()), kTolerance);
  // Cut at the tip, where the curve turns back, just short of where it started.
  const double start = CurvePoint(wrapper.WorkingTag(), CurveInterval(wrapper.WorkingTag()).low).x;
  EXPECT_LT(start, 3e-5 - 5e-8);
}

TEST_F(SPCurves, ReportNoSpikeCutWhenTheCutFails) {
  const MX_SPCURVE_t spiked =
      NewSpCurve(plane_, {{3e-5, 0}, {0, 0}, {0.01, 1e-7}, {0.02, 0}, {0.03, 0.001}});
  KW_SPCurve wrapper(spiked);
  // The kernel cannot make the trimmed parameter curve: the spike stays, and so does the curve.
  Fail("MX_CURVE_make_bcurve", MX_ERROR_failed, {.times = kAlways});
  EXPECT_FALSE(wrapper.TrimEndSpike(kTolerance));
  // Counts the failures that were met: at least one proves that the cut was tried and did not end
  // earlier for another reason.
  EXPECT_GE(ClearFailures(), 1);
  EXPECT_EQ(wrapper.WorkingTag(), spiked);
}

TEST_F(SPCurves, NeverTakeAnUnmeasuredLengthForAShortOne) {
  // A hairpin in the middle, sharp enough to be a spike if either side of it were short.
  const MX_SPCURVE_t hairpin = NewSpCurve(plane_, {{0, 0}, {0.01, 0}, {0.01, 1e-5}, {0, 1e-5}});
  KW_SPCurve wrapper(hairpin);
  // KW_Curve gives -1 for a length that fails like this, and -1 would pass a plain test for
  // shorter than 1e-4. Both sides are really about 0.01 long, so nothing may be trimmed.
  Fail("MX_CURVE_find_length", MX_ERROR_failed);
  EXPECT_FALSE(wrapper.TrimEndSpike(kTolerance));
  EXPECT_EQ(ClearFailures(), 1);
  EXPECT_EQ(wrapper.WorkingTag(), hairpin);
}

TEST_F(SPCurves, CutCornersNoSharperThanTheLimit) {
  const MX_SPCURVE_t gentle = Bent(0.05);
  ASSERT_THAT(Corners(gentle), ElementsAre(0.5));
  KW_SPCurve wrapper(gentle);
  // 0.05 is under the limit of 0.1, so the corner goes. The change waits for Commit, which leaves
  // the curve handed in alone, so gentle can still be compared below.
  ASSERT_EQ(wrapper.SmoothG1Discontinuities(0.1), StepResult::kChanged);
  ASSERT_TRUE(wrapper.Commit());
  EXPECT_THAT(Corners(wrapper.WorkingTag()), IsEmpty());
  EXPECT_THAT(GeomFaultTokens(wrapper.WorkingTag()), IsEmpty());
  EXPECT_LT(Gap(gentle, wrapper.WorkingTag()), kTolerance);

  KW_SPCurve sharp(Bent(0.2));
  // kChanged does not mean that the corner was cut: 0.2 is over the limit, and the corner at 0.5
  // is still there after the commit.
  ASSERT_EQ(sharp.SmoothG1Discontinuities(0.1), StepResult::kChanged);
  ASSERT_TRUE(sharp.Commit());
  EXPECT_THAT(Corners(sharp.WorkingTag()), ElementsAre(0.5));
}

TEST_F(SPCurves, SeparateCoincidentControlPoints) {
  const MX_SPCURVE_t stalled =
      NewSpCurve(plane_, {{0, 0}, {0.01, 0.002}, {0.01, 0.002}, {0.02, 0}, {0.03, 0.001}});
  ASSERT_THAT(GeomFaultTokens(stalled), ElementsAre(MX_FAULT_degenerate));
  KW_SPCurve wrapper(stalled);
  ASSERT_EQ(wrapper.Rebuild(kTolerance), StepResult::kChanged);
  ASSERT_TRUE(wrapper.Commit());
  EXPECT_THAT(GeomFaultTokens(wrapper.WorkingTag()), IsEmpty());
  // A much tighter bound than the 1e-4 passed in: separating the points may hardly move the curve.
  EXPECT_LT(Gap(stalled, wrapper.WorkingTag()), 1e-7);

  KW_SPCurve sound(NewSpCurve(plane_, {{0, 0}, {0.01, 0.002}, {0.02, 0}}));
  EXPECT_EQ(sound.Rebuild(kTolerance), StepResult::kNothingDone);
  EXPECT_EQ(sound.Cache(), nullptr);
}

TEST_F(SPCurves, CloseANearlyClosedCurveIntoAPeriodicOne) {
  // Round a circle, smooth where its ends nearly meet: the legs on either side are in line.
  BCurveData uv;
  constexpr int kCount = 9;
  const double step = 2 * 3.141592653589793 / (kCount - 1);
  for (int k = 0; k < kCount; ++k) {
    uv.vertices.push_back({0.01 * std::cos(step * k), 0.01 * std::sin(step * k), 0});
  }
  // The points next to the ends go straight above and below the start, at x = 0.01, so the curve
  // leaves and arrives in the same direction. The end is then moved by 2e-6, well inside the
  // tolerance.
  uv.vertices[1] = {0.01, 0.01 * step, 0};
  uv.vertices[kCount - 2] = {0.01, -0.01 * step, 0};
  uv.vertices.back().y += 2e-6;
  // Nine vertices need 9 + 4 = 13 knots. The first and last spans are both 0.2 long, so the speeds
  // at the two ends match as well.
  uv.knots = {0, 0, 0, 0, 0.2, 0.3, 0.5, 0.7, 0.8, 1, 1, 1, 1};
  const MX_SPCURVE_t open = OnPlane(uv);
  KW_SPCurve wrapper(open);
  ASSERT_TRUE(wrapper.MakeClosedPeriodic(kTolerance));
  ASSERT_TRUE(wrapper.Commit());
  const BCurveData closed = DataOf(ParameterCurve(wrapper.WorkingTag()));
  EXPECT_TRUE(closed.periodic);
  EXPECT_TRUE(closed.closed);
  EXPECT_THAT(GeomFaultTokens(wrapper.WorkingTag()), IsEmpty());
  EXPECT_LT(GreatestGap(wrapper.WorkingTag(), open), kTolerance);
}

TEST_F(SPCurves, RemoveOnlyAControlPointThatIsThere) {
  KW_SPCurve wrapper(
      NewSpCurve(plane_, {{0, 0}, {0.01, 0.002}, {0.02, 0}, {0.03, 0.001}, {0.04, 0}}));
  wrapper.RemoveControlPointAt({0.015, 0.001});
  // (0.015, 0.001) lies halfway between two control points and is not one itself, so all five
  // stay, with 5 + 4 = 9 knots.
  EXPECT_EQ(wrapper.Cache()->points.size(), 5u);
  EXPECT_EQ(wrapper.Cache()->knots.KnotCount(), 9);
  wrapper.RemoveControlPointAt({0.02, 0});
  ASSERT_EQ(wrapper.Cache()->points.size(), 4u);
  // The points after the removed one move down by one, and a knot goes with it: 4 + 4 = 8.
  EXPECT_EQ(wrapper.Cache()->points[2].u, 0.03);
  EXPECT_EQ(wrapper.Cache()->knots.KnotCount(), 8);
  EXPECT_TRUE(wrapper.Commit());
}

TEST_F(SPCurves, TrimAndRemakeOverAnInterval) {
  KW_SPCurve wrapper(NewSpCurve(plane_, {{0, 0}, {0.01, 0.002}, {0.02, 0}, {0.03, 0.001}}));
  const MX_SPCURVE_t whole = wrapper.WorkingTag();
  // A cut only 5e-9 from the start is ignored, and the curve is not even remade.
  wrapper.TrimStartAt(5e-9);
  EXPECT_EQ(wrapper.WorkingTag(), whole);
  wrapper.TrimEndAt(0.6);
  EXPECT_FALSE(Exists(whole));
  EXPECT_NEAR(CurveInterval(wrapper.WorkingTag()).high, 0.6, 1e-12);

  // The call changes this interval, cutting it back to the curve's own range, now [0, 0.6]: -1
  // becomes 0, while 0.5 stays.
  MX_INTERVAL_t wider{-1, 0.5};
  wrapper.RebuildAsBCurveSPCurve(wider);
  EXPECT_EQ(wider.low, 0.0);
  EXPECT_EQ(wider.high, 0.5);
  EXPECT_NEAR(CurveInterval(wrapper.WorkingTag()).high, 0.5, 1e-12);
  EXPECT_THAT(GeomFaultTokens(wrapper.WorkingTag()), IsEmpty());
}

TEST_F(SPCurves, KeepAReplacedCurveThatOtherGeometryOwns) {
  const MX_SPCURVE_t owned = NewSpCurve(plane_, {{0, 0}, {0.01, 0.002}, {0.02, 0}});
  // The trimmed curve rests on this one, which is why replacing it in the wrapper must not delete
  // it.
  NewTrimmed(owned, {0.2, 0.8});
  KW_SPCurve wrapper(owned);
  const MX_SPCURVE_t other = NewSpCurve(plane_, {{0, 0}, {0.01, 0.001}, {0.02, 0}});
  // The second argument decides whether the cache is filled at once: it is null after false and
  // loaded after true.
  EXPECT_TRUE(wrapper.SetCurve(other, false));
  EXPECT_TRUE(Exists(owned));
  EXPECT_EQ(wrapper.Cache(), nullptr);
  EXPECT_TRUE(wrapper.SetCurve(NewSpCurve(plane_, {{0, 0}, {0.02, 0}}), true));
  // Nothing else uses this curve, so it goes when it is replaced, although the test and not the
  // wrapper made it.
  EXPECT_FALSE(Exists(other));
  EXPECT_NE(wrapper.Cache(), nullptr);
}

// Before 31.1.3 the wrapper tried to delete a replaced curve that an edge uses; the kernel refuses.
TEST_F(SPCurves, LeaveAReplacedCurveThatAnEdgeUsesFrom31_1_3) {
  for (const auto& [version, deletions] :
       {std::pair{Release(30, 0, 0), 1}, std::pair{kCurrentBehaviour, 0}}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    const MX_BODY_t sheet = RectangleSheet();
    const MX_SURF_t surf = SurfOf(Faces(sheet).front());
    const MX_EDGE_t edge = EdgeAt(sheet, {0.05, 0, 0});
    std::vector<MX_UV_t> ends;
    for (const MX_VERTEX_t vertex : EndsOf(edge)) {
      // The SP-curve is to run between the edge's own vertices, so their positions are turned into
      // (u, v) on the surface.
      ASSERT_EQ(ToMXApi::Surf::ParameteriseVector(surf, Position(vertex), ends.emplace_back()), 0);
    }
    const MX_SPCURVE_t used = NewSpCurve(surf, ends);
    RemoveGeometry(edge);
    ASSERT_EQ(ToMXApi::Edge::AttachCurves(edge, used), 0);
    KW_SPCurve wrapper(used);
    const int before = CallCount("MX_ENTITY_delete");
    wrapper.SetCurve(NewSpCurve(plane_, {{0, 0}, {0.01, 0}}), false);
    // The edge keeps its curve in both versions; the number of delete calls is what differs.
    EXPECT_EQ(CallCount("MX_ENTITY_delete") - before, deletions);
    EXPECT_EQ(CurveOf(edge), used);
  }
}

TEST_F(SPCurves, ExtendByAStraightStretch) {
  KW_SPCurve wrapper(NewSpCurve(plane_, {{0, 0}, {0.01, 0}}));
  // Gives 0 on success. The target lies off the line, so the straight stretch sets out at about
  // 0.1 radians to it, and the last check shows that the extended curve is still sound.
  ASSERT_EQ(wrapper.ExtendEndTo({0.02, 0.001}), 0);
  const MX_INTERVAL_t interval = CurveInterval(wrapper.WorkingTag());
  const MX_VECTOR_t end = CurvePoint(wrapper.WorkingTag(), interval.high);
  EXPECT_NEAR(end.x, 0.02, 1e-9);
  EXPECT_NEAR(end.y, 0.001, 1e-9);
  ASSERT_EQ(wrapper.ExtendStartFrom({-0.01, 0}), 0);
  const MX_VECTOR_t start =
      CurvePoint(wrapper.WorkingTag(), CurveInterval(wrapper.WorkingTag()).low);
  EXPECT_NEAR(start.x, -0.01, 1e-9);
  EXPECT_THAT(GeomFaultTokens(wrapper.WorkingTag()), IsEmpty());
}

}  // namespace
}  // namespace mendrix
