// Edges whose curves close on themselves.
#include "core/bodyheal/closed_edge_curves.h"

#include <gmock/gmock.h>

#include "support/builders.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ClosedEdgeCurves = OperationTest;

// A circular edge of a cylinder: a ring on a periodic curve.
MX_EDGE_t RingOf(MX_BODY_t cylinder) {
  for (const MX_EDGE_t edge : Edges(cylinder)) {
    if (Vertices(edge).empty()) return edge;
  }
  return 0;
}

TEST_F(ClosedEdgeCurves, FindsAPeriodicCurveThatHasLeftItsFaces) {
  const MX_BODY_t cylinder = CylinderBody();
  const MX_EDGE_t ring = RingOf(cylinder);
  ASSERT_NE(ring, 0);
  bool off = true;
  double missing = -1.0;
  ASSERT_TRUE(PeriodicEdgeCurveOffFaces(ring, off, kCurrentBehaviour, &missing));
  EXPECT_FALSE(off);

  ShiftCurve(ring, {0.01, 0, 0.01});
  ASSERT_TRUE(PeriodicEdgeCurveOffFaces(ring, off, kCurrentBehaviour, &missing));
  EXPECT_TRUE(off);
  // The ring uses the whole period.
  EXPECT_EQ(missing, 0.0);
}

TEST_F(ClosedEdgeCurves, PassesOverCurvesThatAreNotPeriodic) {
  const MX_BODY_t block = Block();
  bool off = true;
  EXPECT_TRUE(PeriodicEdgeCurveOffFaces(Edges(block)[0], off, kCurrentBehaviour));
  EXPECT_FALSE(off);
}

TEST_F(ClosedEdgeCurves, LeavesAPeriodicOrOpenNominalCurveAlone) {
  for (const bool ring : {true, false}) {
    SCOPED_TRACE(ring);
    const MX_BODY_t body = ring ? CylinderBody() : Block();
    const MX_EDGE_t edge = ring ? RingOf(body) : Edges(body)[0];
    const std::uint64_t before = Digest();
    EXPECT_FALSE(ReplaceClosedNominalCurveBySpline(edge, kCurrentBehaviour, 1e-5));
    EXPECT_EQ(Digest(), before);
  }
}

}  // namespace
}  // namespace mendrix
