// Corrupt SP-curves on the fins of tolerant edges.
#include <gmock/gmock.h>

#include "bodyheal/edge_fix_fixture.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "kernel/common/entity.h"
#include "kernel/geom/checks.h"
#include "support/builders.h"
#include "support/checks.h"

namespace mendrix {
namespace {

using namespace support;
using testing::Not;
using CorruptSPCurve = EdgeFixTest;

// The side of a spline sheet along its surface's low u bound, made tolerant, whose fin's curve
// runs on beyond the high v bound of the surface.
struct OverrunningFin {
  // Googletest's fatal assertions cannot be used in a constructor, so the checks here are EXPECTs:
  // a failed step is recorded and the construction goes on.
  OverrunningFin() {
    sheet = SplineSheet();
    edge = EdgeAt(sheet, {0, 0.05, 0});
    // Must come before the fin is given its curve, because it is a tolerant edge whose fins carry
    // curves of their own.
    MakeTolerant(edge, 1e-6);
    fin = Fins(edge)[0];
    // The new curve has to run the way the fin runs. A fin going from y = 0.1 down to y = 0 gets
    // the points from v = 1.001 to v = 0, the other direction gets them exchanged.
    const bool downwards = Position(EndsOf(fin)[0]).y > Position(EndsOf(fin)[1]).y;
    const MX_UV_t top{0, 1 + kOverrun}, bottom{0, 0};
    const MX_SURF_t surf = SurfOf(FaceOf(fin));
    curve = downwards ? PolylineSPCurve(surf, {top, bottom}, {0.0, 1.0})
                      : PolylineSPCurve(surf, {bottom, top}, {0.0, 1.0});
    MX_INTERVAL_t interval{};
    // The interval is asked for the new curve before that curve is attached, since the replacement
    // needs both together.
    EXPECT_EQ(AskFinInterval(fin, curve, interval), MX_ERROR_none);
    EXPECT_EQ(ReplaceFinCurve(fin, curve, interval), MX_ERROR_none);
  }
  static constexpr double kOverrun = 1e-3;
  MX_BODY_t sheet;
  MX_EDGE_t edge;
  MX_FIN_t fin;
  // The curve attached at construction. A repair may delete it and this tag is not updated, so
  // tests ask CurveOf(fin) for the current curve.
  MX_CURVE_t curve;
};

TEST_F(CorruptSPCurve, ASegmentBeyondItsSurfaceIsClippedToTheBox) {
  const OverrunningFin overrun;
  bool corrupt = false;
  // Confirms that the overrun really counts as corrupt before a fix is credited with removing it.
  ASSERT_EQ(ToMXApi::Geom::HasFault(overrun.curve, MX_FAULT_corrupt, corrupt), MX_ERROR_none);
  ASSERT_TRUE(corrupt);

  RemoveEdgeErrors& remover = Remover(overrun.edge, {MX_FAULT_corrupt, overrun.curve});
  EXPECT_EQ(remover.FixCorruptSPCurve(), kFixDone);
  const MX_CURVE_t clipped = CurveOf(overrun.fin);
  EXPECT_NE(clipped, overrun.curve);
  EXPECT_FALSE(ToMXApi::Common::EntityExists(overrun.curve));
  // The status is tested first, so a query that fails cannot pass for a curve without the fault.
  EXPECT_TRUE(ToMXApi::Geom::HasFault(clipped, MX_FAULT_corrupt, corrupt) == MX_ERROR_none &&
              !corrupt);
  EXPECT_THAT(overrun.sheet, ChecksClean());
}

TEST_F(CorruptSPCurve, TheCorruptCurveFixTakesTheSPCurveOfItsGeometryFault) {
  const OverrunningFin overrun;
  // The same fault as in the clipping test, handed to the general entry point, which answers with
  // a bool instead of an outcome.
  RemoveEdgeErrors& remover = Remover(overrun.edge, {MX_FAULT_corrupt, overrun.curve});
  EXPECT_TRUE(remover.FixCorruptCurve());
  EXPECT_THAT(overrun.sheet, ChecksClean());
}

TEST_F(CorruptSPCurve, TheRemoverRepairsItInItsChecks) {
  const OverrunningFin overrun;
  // No fault is handed over here, so Run has to find the corrupt curve through its own checks.
  RemoveEdgeErrors& remover = Remover(overrun.edge);
  remover.Run();
  EXPECT_TRUE(remover.leftFaults.empty());
  EXPECT_THAT(overrun.sheet, ChecksClean());
}

TEST_F(CorruptSPCurve, TheGeometryHealRunsOnlyWhenDiscontinuitiesMayBeRemoved) {
  const OverrunningFin overrun;
  options_.remove_discontinuity = MX_LOGICAL_false;
  // Taken after the overrunning curve is in place, so the comparison covers the heal alone.
  const auto before = Digest();
  EXPECT_EQ(Remover(overrun.edge, {MX_FAULT_corrupt, overrun.curve}).HealSPCurveByGeomHeal(),
            kFixAllTriesFailed);
  EXPECT_EQ(Digest(), before);
}

TEST_F(CorruptSPCurve, AGeometryHealThatRefusesTheCurveFailsAndChangesNothing) {
  const OverrunningFin overrun;
  // Forcing the configuration changes the body, so it has to precede the digest. The heal then
  // fails with kFixFailed, a different outcome from the one given when the option forbids it.
  ASSERT_OK(MX_STANDIN_force_config(overrun.sheet, MX_BODY_config_compound));
  const auto before = Digest();
  EXPECT_EQ(Remover(overrun.edge, {MX_FAULT_corrupt, overrun.curve}).HealSPCurveByGeomHeal(),
            kFixFailed);
  EXPECT_EQ(Digest(), before);
  EXPECT_EQ(CurveOf(overrun.fin), overrun.curve);
}

TEST_F(CorruptSPCurve, AnythingButAnSPCurveIsNotTried) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = Edges(block)[0];
  const auto before = Digest();
  // The edge of a plain block carries an ordinary curve. kFixNotTried keeps this case apart from a
  // repair that was attempted and failed.
  EXPECT_EQ(Remover(edge, {MX_FAULT_corrupt, CurveOf(edge)}).FixCorruptSPCurve(), kFixNotTried);
  EXPECT_EQ(Digest(), before);
}

}  // namespace
}  // namespace mendrix
