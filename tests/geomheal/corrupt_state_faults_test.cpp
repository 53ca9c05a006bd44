/*
 * Builds curves and surfaces that are flagged or shaped wrongly, passes them to the creators of
 * the corrupt-state faults and checks what Fix leaves in the results. Rebuilt does the shared
 * part: it fills a context, creates the fault, runs Detect before Fix and hands back the first
 * result. The tests then compare flags, class and shape with the original, since a repair must
 * mend the state without moving the geometry beyond a bound. One case has no repair at all: there
 * Detect must answer false.
 */
#include "core/geomheal/faults/corrupt_state_faults.h"

#include <gmock/gmock.h>

#include <vormel/faults.h>

#include "core/kw/geom.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/values/vector.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/fault_count.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;

constexpr double kTolerance = 1e-6;

// Flattens the net row by row, so that two nets of the same layout can be compared index by index.
std::vector<MX_VECTOR_t> NetOf(const BSurfData& data) {
  std::vector<MX_VECTOR_t> net;
  for (const auto& row : data.vertices) net.insert(net.end(), row.begin(), row.end());
  return net;
}

class CorruptStateFaults : public OperationTest {
 protected:
  // The fault's one result after Detect and Fix, which must both answer true.
  static MX_GEOM_t Rebuilt(SelfHealFaultCreator create, MX_GEOM_t geom) {
    // The token is set by hand, so the creator runs whether or not the checker reports this
    // geometry. The fault is made from the context's address; the context is declared first and
    // therefore outlives it.
    const SelfHealFaultContext context{.fault = {.token = MX_FAULT_corrupt, .entity1 = geom},
                                       .tolerance = kTolerance,
                                       .angular_tolerance = 0.1,
                                       .geometry = geom};
    const auto fault = create(&context);
    EXPECT_TRUE(fault->Detect());
    EXPECT_TRUE(fault->Fix());
    EXPECT_EQ(fault->results.size(), 1u);
    // The expectations above do not stop the helper, as the ASSERT macros need a function that
    // returns void. An empty result list can thus get here, and it gives 0, which the callers
    // assert against.
    return fault->results.empty() ? 0 : fault->results.front().geometry;
  }
};

TEST_F(CorruptStateFaults, RebuildsOpenACurveFlaggedClosedWhoseEndsAreApart) {
  // The end knots are repeated four times, so the cubic starts at the first vertex and ends at the
  // last. Its ends are 0.001 apart, a thousand times kTolerance, although it is flagged closed.
  const MX_CURVE_t curve = NewBCurveOf(
      {.vertices = {{0, 0, 0}, {0.05, 0.02, 0}, {0.1, 0, 0}, {0.05, -0.02, 0}, {0.001, 0, 0}},
       .knots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1},
       .closed = true});
  ASSERT_THAT(GeomFaultTokens(curve), ::testing::Contains(MX_FAULT_corrupt));
  const MX_CURVE_t rebuilt = Rebuilt(&CreateCorruptBCurveFault, curve);
  ASSERT_NE(rebuilt, 0);
  MX_INTERVAL_t range{};
  // Both start at the wrong answer, so the checks fail if the call leaves them as they are.
  bool periodic = true, closed = true;
  ASSERT_EQ(ToMXApi::Curve::AskParamForm(rebuilt, range, periodic, closed), 0);
  EXPECT_FALSE(closed);
  EXPECT_FALSE(periodic);
  EXPECT_TRUE(ChecksClean(rebuilt));
  EXPECT_LE(GreatestGap(rebuilt, curve), 1e-9);
}

// A closed curve whose ends meet but turn back on each other has a cusp at its seam: its end
// tangents are opposite, which is no reason to call it periodic.
TEST_F(CorruptStateFaults, KeepsAClosedCurveWithACuspAtItsSeamNonPeriodic) {
  // The curve leaves the origin towards x 0.1 and comes back to it from x 0.1, so its tangents at
  // the seam are +x and -x.
  const MX_CURVE_t curve =
      NewBCurveOf({.vertices = {{0, 0, 0}, {0.1, 0, 0}, {0.15, 0.05, 0}, {0.1, 0, 0}, {0, 0, 0}},
                   .knots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1},
                   .closed = true});
  const MX_CURVE_t rebuilt = Rebuilt(&CreateCorruptBCurveFault, curve);
  ASSERT_NE(rebuilt, 0);
  MX_INTERVAL_t range{};
  bool periodic = true, closed = false;
  ASSERT_EQ(ToMXApi::Curve::AskParamForm(rebuilt, range, periodic, closed), 0);
  EXPECT_TRUE(closed);
  EXPECT_FALSE(periodic);
  EXPECT_LE(GreatestGap(rebuilt, curve), 1e-9);
}

TEST_F(CorruptStateFaults, RebuildsOpenASurfaceFlaggedClosedInUOnly) {
  // The sides at u 0 and u 1 lie at x 0 and x 0.1, so the surface cannot be closed in u as its
  // flag says.
  BSurfData data{.uDegree = 1,
                 .vDegree = 1,
                 .vertices = {{{0, 0, 0}, {0, 0.1, 0}}, {{0.1, 0, 0}, {0.1, 0.1, 0.01}}},
                 .uKnots = {0, 0, 1, 1},
                 .vKnots = {0, 0, 1, 1},
                 .uClosed = true};
  const MX_SURF_t surf = NewBSurfOf(data);
  ASSERT_THAT(GeomFaultTokens(surf), ::testing::Contains(MX_FAULT_corrupt));
  const MX_SURF_t rebuilt = Rebuilt(&CreateCorruptBSurfFault, surf);
  ASSERT_NE(rebuilt, 0);
  const BSurfData found = BSurfDataOf(rebuilt);
  EXPECT_FALSE(found.uClosed);
  const std::vector<MX_VECTOR_t> net = NetOf(found), expected = NetOf(data);
  ASSERT_EQ(net.size(), expected.size());
  // The distance must be exactly 0: the control points are to be carried over as they are, not
  // fitted again.
  for (std::size_t i = 0; i < net.size(); ++i) EXPECT_EQ(Distance(net[i], expected[i]), 0.0);
  EXPECT_TRUE(ChecksClean(rebuilt));
}

TEST_F(CorruptStateFaults, SpinsAgainOnlyTheProfileOnOneSideOfTheAxis) {
  // The profile runs on 10% of its length beyond the axis, which is the y axis.
  const MX_CURVE_t profile =
      NewBCurve({{0.05, 0, 0}, {0.04, 0.03, 0}, {0.02, 0.05, 0}, {-0.005, 0.06, 0}});
  const MX_SURF_t spun = NewSpun(profile, {0, 0, 0}, {0, 1, 0});
  const MX_SURF_t rebuilt = Rebuilt(&CreateCorruptSpunSurfFault, spun);
  ASSERT_NE(rebuilt, 0);
  // The result must be a spun surface again, not a B-surface that approximates one.
  EXPECT_EQ(ToMXApi::Common::AskEntityClass(rebuilt), MX_CLASS_spun);
  EXPECT_LE(GreatestGap(rebuilt, spun), kTolerance);
  EXPECT_TRUE(ChecksClean(rebuilt));
}

TEST_F(CorruptStateFaults, OffsetsAnewOnlyAnApproximatedBSurface) {
  // Only entity1 names the offset here; the geometry field keeps its default. Detect has to
  // decline, because the base is a plane and not a B-surface.
  const SelfHealFaultContext overPlane{
      .fault = {.token = MX_FAULT_corrupt,
                .entity1 = NewOffset(NewPlane({0, 0, 0}, {0, 0, 1}), 0.01)},
      .tolerance = kTolerance};
  EXPECT_FALSE(CreateCorruptOffsetSurfFault(&overPlane)->Detect());

  // One corner is raised by 0.01, which makes the base a twisted patch rather than a plane written
  // as a B-surface.
  const MX_SURF_t base = NewBSurface({{{0, 0, 0}, {0, 0.1, 0.01}}, {{0.1, 0, 0}, {0.1, 0.1, 0}}});
  const MX_SURF_t offset = NewOffset(base, 0.01);
  const MX_SURF_t rebuilt = Rebuilt(&CreateCorruptOffsetSurfFault, offset);
  ASSERT_NE(rebuilt, 0);
  EXPECT_EQ(ToMXApi::Common::AskEntityClass(rebuilt), MX_CLASS_offset);
  EXPECT_LE(GreatestGap(rebuilt, offset), kTolerance);
}

TEST_F(CorruptStateFaults, PutsTheHealedBasisOfAnSPCurveUnderANewSPCurve) {
  // The basis turns by 0.05 rad at its middle knot.
  const double turn = 0.05;
  // The middle knot is double in a curve of degree 2, so the curve passes through (0.5, 0.1) and
  // may have a corner there. Both halves are straight, and the second is turned by 0.05 rad, which
  // is within the angular tolerance of 0.1 that Rebuilt sets.
  const MX_CURVE_t basis =
      NewBCurveOf({.degree = 2,
                   .vertices = {{0.1, 0.1, 0},
                                {0.3, 0.1, 0},
                                {0.5, 0.1, 0},
                                {0.5 + 0.2 * std::cos(turn), 0.1 + 0.2 * std::sin(turn), 0},
                                {0.5 + 0.4 * std::cos(turn), 0.1 + 0.4 * std::sin(turn), 0}},
                   .knots = {0, 0, 0, 0.5, 0.5, 1, 1, 1},
                   .planar = true});
  const MX_SPCURVE_form_t form{.surf = NewPlane({0, 0, 0}, {0, 0, 1}), .bcurve = basis};
  MX_SPCURVE_t spcurve = 0;
  ASSERT_EQ(MX_SPCURVE_create(&form, &spcurve), 0);
  const MX_CURVE_t rebuilt = Rebuilt(&CreateCorruptSPCurveFault, spcurve);
  ASSERT_NE(rebuilt, 0);
  EXPECT_EQ(ToMXApi::Common::AskEntityClass(rebuilt), MX_CLASS_spcurve);
  EXPECT_TRUE(ChecksClean(rebuilt));
  // Smoothing the corner moves the curve a little, so the bound is ten times kTolerance.
  EXPECT_LE(GreatestGap(rebuilt, spcurve), 1e-5);
}

}  // namespace
}  // namespace mendrix
