// Edges whose curves close on themselves.
#include "core/bodyheal/closed_edge_curves.h"

#include <gmock/gmock.h>

#include <vormel/curve.h>

#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geoms.h"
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

// A planar disc bounded by one ring edge on a closed B-curve that is smooth where it closes, but
// not periodic.
MX_BODY_t ClosedCurveDisc() {
  const MX_CURVE_t closed = NewBCurve({{0.05, 0, 0},
                                       {0.05, 0.05, 0},
                                       {-0.05, 0.05, 0},
                                       {-0.05, -0.05, 0},
                                       {0.05, -0.05, 0},
                                       {0.05, 0, 0}});
  BodyTables tables;
  const int ring = tables.AddRing(closed);
  tables.AddLoop(tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1})), {{ring, true}});
  return tables.Build(MX_BODY_type_sheet);
}

TEST_F(ClosedEdgeCurves, RemakesAClosedNominalCurveAsASpline) {
  const MX_BODY_t disc = ClosedCurveDisc();
  // The checker finds a ring on a curve that only closes corrupt.
  ASSERT_THAT(disc, ::testing::Not(ChecksClean()));
  const MX_EDGE_t ring = Edges(disc)[0];
  const MX_CURVE_t before = CurveOf(ring);
  ASSERT_TRUE(ReplaceClosedNominalCurveBySpline(ring, kCurrentBehaviour, 1e-5));
  EXPECT_NE(CurveOf(ring), before);
  MX_PARAM_RANGE_t param{};
  ASSERT_OK(MX_CURVE_ask_param(CurveOf(ring), &param));
  EXPECT_EQ(param.periodicity, MX_PERIODICITY_periodic);
  EXPECT_THAT(disc, ChecksClean());
}

}  // namespace
}  // namespace mendrix
