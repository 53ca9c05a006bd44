// Remaking the SP-curves of the fins of tolerant edges.
#include "core/healutil/replacement/fin_spcurve_repair.h"

#include <vormel/attach.h>

#include "api/version.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using FinSPCurveRepair = OperationTest;

// The members are initialised in this order: the block must exist before its edge can be looked
// up, and the edge before the constructor makes it tolerant.
struct TolerantEdge {
  MX_BODY_t block = Block();
  MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  TolerantEdge() { MakeTolerant(edge, 1e-5); }
};

TEST_F(FinSPCurveRepair, AFinCurveThatRunsTheWrongWayIsRemadeFromTheOtherFin) {
  const TolerantEdge tolerant;
  const MX_FIN_t fin = Fins(tolerant.edge)[0];
  // The curve now runs against its fin, which the check of the block reports. The curve of the
  // other fin is untouched and can serve as the source.
  ReverseCurve(fin);
  ASSERT_THAT(tolerant.block, ::testing::Not(ChecksClean()));
  ASSERT_TRUE(RepairFinCurves(fin, 1e-6, false, false));
  EXPECT_THAT(tolerant.block, ChecksClean());

  ReverseCurve(fin);
  // Here the source fin is named by the caller, whereas RepairFinCurves above is given just the
  // damaged fin.
  ASSERT_TRUE(RemakeFinCurve(fin, Fins(tolerant.edge)[1], 1e-6, false));
  EXPECT_THAT(tolerant.block, ChecksClean());
}

TEST_F(FinSPCurveRepair, AProjectionFarFromItsSourceIsRefusedFromRelease26) {
  for (const int version : {kCurrentBehaviour, Release(16, 1, 0)}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    const TolerantEdge tolerant;
    const MX_FIN_t fin = Fins(tolerant.edge)[0];
    const MX_CURVE_t old = CurveOf(fin);
    const auto [start, end] = EndsOf(fin);
    // Off both faces of the edge.
    const MX_VECTOR_t above{0, 0, 1e-4}, aside{0, -1e-4, 0};
    // The line runs beside the edge, 1e-4 away from each of its two faces. Projected onto either
    // face it lies 100 times the tolerance of 1e-6 from its source.
    const MX_CURVE_t source =
        NewLine(Position(start) + above + aside, Position(end) + above + aside);
    const bool remade = RemakeFinSPCurve(fin, source, {0, 0.1}, true, 1e-6, true, false);
    // The current behaviour refuses the projection and leaves the old curve on the fin. The older
    // one accepts it and replaces the curve.
    EXPECT_EQ(remade, version != kCurrentBehaviour);
    EXPECT_EQ(CurveOf(fin) == old, version == kCurrentBehaviour);
  }
}

TEST_F(FinSPCurveRepair, AnExactEdgeIsMadeTolerantOrLeftAsItWas) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  const MX_CURVE_t line = CurveOf(edge);
  const MX_INTERVAL_t interval{0, 0.1};
  const auto before = Digest();
  // The SP-curve of the first fin is made and the second one fails. The edge must then be exact
  // again with its line, as the digest checks.
  Fail("MX_CURVE_make_spcurves", MX_ERROR_failed, {.after = 1});
  EXPECT_FALSE(RepairEdgeFinCurves(edge, line, interval, true, 1e-5, false));
  EXPECT_EQ(Digest(), before);
  // The failure has to be cleared, or it could still reach the call that is meant to succeed.
  ClearFailures();

  ASSERT_TRUE(RepairEdgeFinCurves(edge, line, interval, true, 1e-5, false));
  // Once the edge is tolerant its own curve is gone, and its shape is held by the SP-curves of its
  // fins within the edge's precision.
  EXPECT_EQ(CurveOf(edge), 0);
  for (const MX_FIN_t fin : Fins(edge)) EXPECT_EQ(ClassOf(CurveOf(fin)), MX_CLASS_spcurve);
  EXPECT_LE(Precision(edge), 1e-5);
  EXPECT_THAT(block, ChecksClean());

  // A precision that leaves the edge exact cannot make it tolerant.
  const MX_EDGE_t other = EdgeAt(block, {0, 0.05, 0});
  const auto unchanged = Digest();
  EXPECT_FALSE(RepairEdgeFinCurves(other, CurveOf(other), interval, true, 5e-9, false));
  EXPECT_EQ(Digest(), unchanged);
}

TEST_F(FinSPCurveRepair, AnSPCurveIsRemadeThroughABCurve) {
  const MX_SURF_t cylinder = NewCylinder({}, {0, 0, 1}, 0.05);
  // The circle has the radius and the axis of the cylinder, so it lies on the surface and 2
  // radians of it can be remade within 1e-6.
  const MX_CURVE_t circle = NewCircle({0, 0, 0.02}, {0, 0, 1}, 0.05);
  MX_CURVE_t remade = 0;
  ASSERT_TRUE(RemakeSPCurve(circle, {0, 2}, cylinder, 1e-6, remade));
  EXPECT_EQ(ClassOf(remade), MX_CLASS_spcurve);
  EXPECT_LE(GreatestGap(remade, circle), 1e-6);

  // Counted before the failing call, to show that it deletes the B-curves and SP-curves it made on
  // the way. The circle created next is of neither class and does not disturb the counts.
  const int spcurves = EntityCount(MX_CLASS_spcurve), bcurves = EntityCount(MX_CLASS_bcurve);
  const MX_CURVE_t away = NewCircle({0, 0, 0.02}, {0, 0, 1}, 0.08);
  // The plane holds the circle's axis, so the circle strays from it by up to 0.08 and no curve on
  // the plane can match. The result must be reset to 0, as it still holds the curve from the first
  // call.
  EXPECT_FALSE(RemakeSPCurve(away, {0, 2}, NewPlane({}, {1, 0, 0}), 1e-6, remade));
  EXPECT_EQ(remade, 0);
  EXPECT_EQ(EntityCount(MX_CLASS_spcurve), spcurves);
  EXPECT_EQ(EntityCount(MX_CLASS_bcurve), bcurves);
}

}  // namespace
}  // namespace mendrix
