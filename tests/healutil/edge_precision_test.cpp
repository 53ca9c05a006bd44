// Giving edges the precision that their gaps need.
#include "core/healutil/precision/edge_precision.h"

#include <gmock/gmock.h>

#include "core/healutil/queries/entity_liveness.h"
#include "kernel/common/entity.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using EdgePrecision = OperationTest;

// A block whose edge along x at y = z = 0 has its curve 1e-5 above the bottom face.
MX_EDGE_t EdgeOffItsFace(MX_BODY_t block) {
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  // The face stays at z = 0 while the curve moves to z = 1e-5, so the gap to cover is 1e-5.
  ShiftCurve(edge, {0, 0, 1e-5});
  return edge;
}

TEST_F(EdgePrecision, ACurveOffItsFaceIsCoveredWithinTheTolerance) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeOffItsFace(block);
  // Shows that the shift did damage the block; otherwise the clean check at the end would prove
  // nothing.
  ASSERT_THAT(block, ::testing::Not(ChecksClean()));
  const auto before = Digest();
  // The kernel refuses the tolerance too, which would not cover the curve.
  EXPECT_EQ(SetEdgePrecision(edge, 1e-6), MX_ERROR_bad_tolerance);
  EXPECT_EQ(Digest(), before);

  EXPECT_EQ(SetEdgePrecision(edge, 1e-4), 0);
  // The result follows the gap, not the limit: a tenth above the gap of 1e-5, and well under the
  // 1e-4 allowed.
  EXPECT_NEAR(Precision(edge), 1.1e-5, 1e-7);
  EXPECT_THAT(block, ChecksClean());
  // The digest does notice a change of precision, which gives the equality after the refusal its
  // meaning.
  EXPECT_NE(Digest(), before);
}

TEST_F(EdgePrecision, APrecisionThatCoversEverythingIsRaisedToTheUsualOne) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = Edges(block)[0];
  EXPECT_EQ(SetEdgePrecision(edge, 1e-6), 0);
  EXPECT_EQ(Precision(edge), 1e-7);
  // The edge already has 1e-7 from the first call, so nothing changes, and with this option that
  // is answered by -1 instead of 0.
  EXPECT_EQ(SetEdgePrecision(edge, 1e-6, {.reportUnchanged = true}), -1);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(EdgePrecision, ExactEdgesWereKeptBeforeRelease36) {
  for (const int version : {360104, kCurrentBehaviour}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    const MX_BODY_t block = Block();
    const MX_EDGE_t edge = EdgeOffItsFace(block);
    // Both versions answer 0, so only the precision read afterwards tells whether the edge was
    // kept as it was or covered.
    EXPECT_EQ(SetEdgePrecision(edge, 1e-4, {.keepExactEdges = true}), 0);
    if (version == kCurrentBehaviour) {
      EXPECT_NEAR(Precision(edge), 1.1e-5, 1e-7);
    } else {
      EXPECT_EQ(Precision(edge), 5e-9);
    }
  }
}

TEST_F(EdgePrecision, AMergedEdgeWithoutANominalCurveGetsTheUsualPrecision) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(edge, 1e-5);
  EXPECT_TRUE(SetEdgePrecisionFromNominal(edge, 1e-4));
  // The precision can go down here: 1e-6 is below both the 1e-5 used to make the edge tolerant and
  // the 1e-4 passed.
  EXPECT_EQ(Precision(edge), 1e-6);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(EdgePrecision, TheShortEdgesThatTheKernelBlamesAreCleanedBeforeASecondAttempt) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t edge = Edges(sheet)[0];
  // At 5e-6 this edge is shorter than the 1e-5 asked for its neighbour below.
  const MX_EDGE_t tiny = AddShortEdge(edge, 5e-6);
  const MX_EDGE_t next = EdgeAt(sheet, {0.1, 0.05, 0});
  EXPECT_TRUE(SetEdgePrecisionChecked(next, 1e-5, 1e-5, kCurrentBehaviour, false));
  // Success can cost another edge of the body, so tags of nearby edges must be tested again after
  // the call.
  EXPECT_FALSE(ToMXApi::Common::EntityExists(tiny));
  EXPECT_EQ(Precision(next), 1e-5);
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(EdgePrecision, AnEdgeThatTakesNoPrecisionAndStaysIsAFailure) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t tiny = AddShortEdge(Edges(sheet)[0], 5e-6);
  ShiftCurve(tiny, {0, 0, 1e-5});
  ShiftCurve(Edges(sheet)[1], {0, 0, 1e-6});
  // Both the setting and the repair are refused every time, so that no later attempt can succeed.
  Fail("MX_EDGE_set_precision_2", MX_ERROR_bad_tolerance, {.times = kAlways});
  Fail("MX_EDGE_repair", MX_ERROR_bad_tolerance, {.times = kAlways});
  // Taken after the curves are shifted, so it is the damaged sheet that must come back unchanged.
  const auto before = Digest();
  EXPECT_EQ(SetEdgePrecision(Edges(sheet)[1], 1e-4), -1);
  EXPECT_EQ(Digest(), before);
  // An edge shorter than the precision goes instead.
  EXPECT_EQ(SetEdgePrecision(tiny, 1e-4), 0);
  EXPECT_FALSE(IsEntity(tiny));
  ClearFailures();
}

}  // namespace
}  // namespace mendrix
