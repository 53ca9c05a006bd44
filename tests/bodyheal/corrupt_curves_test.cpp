// Edges whose curve, or the edge itself, contradicts itself.
#include <gmock/gmock.h>

#include "bodyheal/edge_fix_fixture.h"
#include "kernel/edge/imprint.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"

namespace mendrix {
namespace {

using namespace support;
using testing::Not;
using CorruptCurves = EdgeFixTest;

constexpr MX_VECTOR_t kFrontEdgeMiddle{0.05, 0, 0};

// The same damage is repaired under one behaviour and left alone under the other, so the version
// handed to the remover decides whether the fix runs.
TEST_F(CorruptCurves, AFaultThatNamesAnEdgeIsFixedOnlyWhereTheFixRuns) {
  for (const int version : {kCurrentBehaviour, Release(32, 1, 0)}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    const MX_BODY_t block = Block();
    const MX_EDGE_t edge = EdgeAt(block, kFrontEdgeMiddle);
    ReverseCurve(edge);
    // Guards the premise: if reversing the curve left the edge valid, the checks after the fix
    // would prove nothing.
    ASSERT_THAT(edge, Not(ChecksClean()));
    RemoveEdgeErrors& remover = Remover(edge, {MX_FAULT_corrupt, edge}, version);
    // Taken after the damage, so that a later difference can come only from the fix.
    const auto before = Digest();
    if (version == kCurrentBehaviour) {
      EXPECT_TRUE(remover.FixCorruptCurve());
      EXPECT_THAT(block, ChecksClean());
      EXPECT_TRUE(remover.leftFaults.empty());
    } else {
      // Too old a behaviour for the fix: nothing was tried, so nothing counts as fixed.
      EXPECT_FALSE(remover.FixCorruptCurve());
      EXPECT_EQ(Digest(), before);
    }
  }
}

TEST_F(CorruptCurves, AFixThatLeavesOtherFaultsHandsThemBack) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, kFrontEdgeMiddle);
  // Far off its faces, the edge keeps faults that turning its curve round cannot remove.
  ShiftCurve(edge, {0, -1e-3, -1e-3});
  // The fault names the edge itself, not its curve, which is the case FixCorruptEdgeEntity is
  // asked to handle.
  RemoveEdgeErrors& remover = Remover(edge, {MX_FAULT_corrupt, edge});
  const FixOutcome outcome = remover.FixCorruptEdgeEntity();
  // The partial outcome and the filled leftFaults go together: the caller learns that something
  // was done and which faults still need work.
  EXPECT_EQ(outcome, kFixPartly);
  EXPECT_FALSE(remover.leftFaults.empty());
}

TEST_F(CorruptCurves, ACircleEdgeGetsAPrecisionFromItsRelease) {
  for (const int version : {kCurrentBehaviour, Release(33, 0, 0)}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    const MX_BODY_t cylinder = CylinderBody();
    const MX_EDGE_t ring = Edges(cylinder)[0];
    // The cylinder is undamaged and the fault is simply handed in, naming the ring's curve. The
    // fix acts on that word, and the body must check clean whether or not it ran.
    RemoveEdgeErrors& remover = Remover(ring, {MX_FAULT_corrupt, CurveOf(ring)}, version);
    const auto before = Digest();
    EXPECT_EQ(remover.FixCorruptGeometry(), version == kCurrentBehaviour);
    if (version != kCurrentBehaviour) {
      EXPECT_EQ(Digest(), before);
    }
    EXPECT_THAT(cylinder, ChecksClean());
  }
}

TEST_F(CorruptCurves, AnEdgeTooShortForAnIntervalIsFixedOnlyByAMergeThatWorks) {
  for (const bool mergeFails : {true, false}) {
    SCOPED_TRACE(mergeFails);
    // The third edge of the sheet runs 5e-9 along its top side.
    const MX_BODY_t sheet =
        PolygonSheet({{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1, 0}, {0.1 - 5e-9, 0.1, 0}, {0, 0.1, 0}});
    // Relies on the edges coming in the order of the corner points. The assertion below guards
    // this: the edge from x = 0.1 to 0.1 - 5e-9 is shorter than 1e-8, the other sides are far
    // longer.
    const MX_EDGE_t tiny = Edges(sheet)[2];
    ASSERT_LT(Distance(Position(EndsOf(tiny)[0]), Position(EndsOf(tiny)[1])), 1e-8);
    RemoveEdgeErrors& remover = Remover(tiny, {MX_FAULT_corrupt, CurveOf(tiny)});
    // Fails every call, so a second attempt at merging cannot succeed either.
    if (mergeFails) Fail("MX_EDGE_euler_merge_vertices", MX_ERROR_failed, {.times = kAlways});
    EXPECT_EQ(remover.FixCurveOnEdge(), !mergeFails);
    // Without this the forced failure would last into the second pass, which expects the merge to
    // work.
    ClearFailures();
  }
}

TEST_F(CorruptCurves, APrecisionRaisedStepwiseStopsAtAToleranceOfZero) {
  const MX_BODY_t cylinder = CylinderBody();
  const MX_EDGE_t ring = Edges(cylinder)[0];
  MX_VERTEX_t vertex = MX_ENTITY_null;
  MX_EDGE_t closed = MX_ENTITY_null;
  // Puts a vertex a quarter of the way round the ring, which has none as built.
  ASSERT_EQ(ToMXApi::Edge::ImprintPoint(ring, PositionAlong(ring, 0.25), vertex, closed),
            MX_ERROR_none);
  // A tolerance of zero, with the repair tolerance switched off as well, leaves no room to raise
  // the precision, so the stepwise attempt must report false.
  options_.tolerance = 0.0;
  options_.use_repair_tolerance = MX_LOGICAL_false;
  RemoveEdgeErrors& remover = Remover(ring, {MX_FAULT_corrupt, CurveOf(ring)});
  EXPECT_FALSE(remover.RaiseEdgePrecisionStepwise());
}

}  // namespace
}  // namespace mendrix
