// The vertex precision repair at a crossing: a vertex near the fault point is widened to reach it,
// unless a neighbouring vertex stands in the way.
#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/faults.h>
#include <vormel/topology.h>

#include "core/bodyheal/repairbody/repair_body.h"
#include "core/inspect/tracked_entity_sets.h"
#include "core/smallent/edges/legacy_small_edge_finder.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using VertexPrecisionRepair = OperationTest;

constexpr double kReach = 5e-5;  // of the fault point from the corner

// A corner of a square sheet, with the fault point off it along one side; with `neighbour` a short
// edge along the other side puts a vertex 3e-5 from the corner.
struct Corner {
  explicit Corner(bool neighbour) {
    corner = VertexAt(sheet, {0, 0, 0});
    if (!neighbour) return;
    const MX_EDGE_t side = EdgeAt(sheet, {0.05, 0, 0});
    AddShortEdge(side, EndsOf(side)[1] == corner ? 3e-5 : 0.1 - 3e-5);
  }
  MX_BODY_t sheet = RectangleSheet();
  MX_FACE_t face = Faces(sheet)[0];
  MX_VERTEX_t corner = MX_ENTITY_null;
};

TEST_F(VertexPrecisionRepair, WidensTheNearestVertexToThePointUnlessANeighbourIsInReach) {
  for (const bool neighbour : {false, true}) {
    SCOPED_TRACE(neighbour);
    const Corner c(neighbour);
    ASSERT_LT(Precision(c.corner), 1e-8);
    MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
    options.tolerance = 1e-5;
    options.use_repair_tolerance = MX_LOGICAL_true;
    options.repair_tolerance = 1e-4;
    TrackedEntitySets sets(kCurrentBehaviour);
    KW_RepairBody repair(0, {MX_FAULT_boundary_crosses, Fins(c.face)[0], 0, {0, kReach, 0}},
                         options, &sets);
    repair.SetVertexPrecisionsOfFace();
    if (neighbour) {
      EXPECT_LT(Precision(c.corner), 1e-8);
    } else {
      EXPECT_NEAR(Precision(c.corner), kReach, 1e-9);
    }
  }
}

TEST_F(VertexPrecisionRepair, LeavesAVertexOfTheFirstTrackedSetAlone) {
  const Corner c(false);
  TrackedEntitySets sets(kCurrentBehaviour);
  sets.AddVertex(c.corner, false, false);
  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  options.repair_tolerance = 1e-4;
  options.use_repair_tolerance = MX_LOGICAL_true;
  KW_RepairBody repair(0, {MX_FAULT_boundary_crosses, Fins(c.face)[0], 0, {0, kReach, 0}}, options,
                       &sets);
  const std::uint64_t digest = DigestOf(c.sheet);
  repair.SetVertexPrecisionsOfFace();
  EXPECT_EQ(DigestOf(c.sheet), digest);
}

// A fault between the short edge at a corner of a sheet and the side after it.
struct ShortFaultEdge {
  explicit ShortFaultEdge(double length) {
    const MX_EDGE_t side = Edges(sheet)[0];
    shortEdge = AddShortEdge(side, length);
    const MX_FIN_t fin = Fins(shortEdge)[0];
    fault = {MX_FAULT_boundary_crosses, fin, Get(MX_FIN_ask_next_in_loop, fin),
             Position(EndsOf(fin)[1])};
  }
  MX_BODY_t sheet = RectangleSheet();
  MX_EDGE_t shortEdge = MX_ENTITY_null;
  FaultRecord fault;
};

TEST_F(VertexPrecisionRepair, CollapsesAFaultEdgeShorterThanTheToleranceOrKeepsOffTrackedEdges) {
  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  options.tolerance = 1e-5;
  {
    SCOPED_TRACE("short");
    const ShortFaultEdge c(5e-6);
    TrackedEntitySets sets(kCurrentBehaviour);
    KW_RepairBody repair(0, c.fault, options, &sets);
    EXPECT_EQ(repair.RepairVertexPrecisions(), 0);
    EXPECT_FALSE(Exists(c.shortEdge));
    EXPECT_THAT(c.sheet, ChecksClean());
  }
  {
    SCOPED_TRACE("tracked");
    const ShortFaultEdge c(0.01);
    TrackedEntitySets sets(kCurrentBehaviour);
    sets.AddEdge(c.shortEdge, false);
    KW_RepairBody repair(0, c.fault, options, &sets);
    EXPECT_EQ(repair.RepairVertexPrecisions(), -1);
    EXPECT_TRUE(Exists(c.shortEdge));
  }
  {
    // A collapse that is refused is no repair: the edge stays a fault edge, here a tracked one.
    SCOPED_TRACE("refused");
    const ShortFaultEdge c(5e-6);
    double& collapseTolerance = SmallEdgeCollapseTolerance();
    const double saved = collapseTolerance;
    collapseTolerance = 1e-6;
    TrackedEntitySets sets(kCurrentBehaviour);
    sets.AddEdge(c.shortEdge, false);
    KW_RepairBody repair(0, c.fault, options, &sets);
    const int result = repair.RepairVertexPrecisions();
    collapseTolerance = saved;
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(Exists(c.shortEdge));
  }
}

}  // namespace
}  // namespace mendrix
