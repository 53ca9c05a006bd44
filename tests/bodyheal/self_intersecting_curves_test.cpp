// Edges whose curve crosses itself.
#include <gmock/gmock.h>

#include <vormel/attach.h>

#include "bodyheal/edge_fix_fixture.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/geoms.h"

namespace mendrix {
namespace {

using namespace support;
using testing::Contains;
using testing::Field;
using testing::Not;
using SelfIntersectingCurves = EdgeFixTest;

// A wire of one edge from the origin to (0.1, 0, 0) whose cubic curve makes a loop on the way.
MX_EDGE_t LoopedWireEdge() {
  const MX_BODY_t wire = Wire({{0, 0, 0}, {0.1, 0, 0}});
  const MX_EDGE_t edge = Edges(wire)[0];
  // The inner control points overshoot each other in x (0.15, then -0.05), so the cubic passes
  // (0.05, 0.043) twice, near parameters 0.17 and 0.83. Its end points are the wire's two
  // vertices, so the edge keeps its ends.
  const MX_CURVE_t looped = NewBCurve({{0, 0, 0}, {0.15, 0.1, 0}, {-0.05, 0.1, 0}, {0.1, 0, 0}});
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_EQ(MX_TOPOL_detach_geom(edge), MX_ERROR_none);
  EXPECT_EQ(MX_EDGE_attach_curves(1, &edge, &looped), MX_ERROR_none);
  return edge;
}

TEST_F(SelfIntersectingCurves, TheLoopOfAnEdgeCurveIsCutOut) {
  const MX_EDGE_t edge = LoopedWireEdge();
  const auto faults = Faults(edge);
  ASSERT_THAT(faults, Contains(IsFault(MX_FAULT_self_intersection)));
  const FaultRecord fault{MX_FAULT_self_intersection, faults.front().first};
  RemoveEdgeErrors& remover = Remover(edge, fault);
  // Calls the single repair step directly with a ready fault record, whereas the next test reaches
  // the loop through Run.
  EXPECT_TRUE(remover.FixSelfIntersectingCurve());
  EXPECT_THAT(BodyOf(edge), ChecksClean());
}

TEST_F(SelfIntersectingCurves, TheRemoverCutsTheLoopOutInItsChecks) {
  const MX_EDGE_t edge = LoopedWireEdge();
  RemoveEdgeErrors& remover = Remover(edge);
  // No fault is passed in, so the loop has to be found by the remover's own checks.
  remover.Run();
  EXPECT_TRUE(remover.leftFaults.empty());
  EXPECT_THAT(BodyOf(edge), ChecksClean());
}

TEST_F(SelfIntersectingCurves, ALoopLeftInPlaceIsHandedBackWhenItMayNotBeRemoved) {
  const MX_EDGE_t edge = LoopedWireEdge();
  options_.remove_self_intersections = MX_LOGICAL_false;
  const FaultRecord fault{MX_FAULT_self_intersection, CurveOf(edge)};
  RemoveEdgeErrors& remover = Remover(edge, fault);
  // True here does not mean that the loop is gone: with removal switched off, the fault left in
  // leftFaults is what tells the caller.
  EXPECT_TRUE(remover.FixSelfIntersectingCurve());
  EXPECT_THAT(remover.leftFaults, Contains(Field(&FaultRecord::token, MX_FAULT_self_intersection)));
}

}  // namespace
}  // namespace mendrix
