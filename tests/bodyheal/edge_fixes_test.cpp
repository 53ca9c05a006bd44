// The fixes of the edge fault remover for fin curves apart, nominal curves that stray from the
// edge and rings on open curves, each run through the remover's check passes.
#include <algorithm>
#include <cmath>

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/attach.h>
#include <vormel/session.h>
#include <vormel/standin_bodies.h>
#include <vormel/surface.h>

#include "core/bodyheal/edge_fault_remover.h"
#include "core/inspect/tracked_entity_sets.h"
#include "core/inspect/unfixed_faults.h"
#include "kernel/common/memory.h"
#include "kernel/values/vector.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;

class EdgeFixes : public OperationTest {
 protected:
  ~EdgeFixes() override {
    for (MX_TOPOL_track_r_t& tracking : tracking_) ToMXApi::Common::FreeTrackResult(tracking);
    ThreadUnfixedFaults().clear();
    ThreadTrackedEntities().clear();
  }

  // Runs the remover on the edge; returns the faults that it leaves.
  std::vector<FaultRecord> Run(MX_EDGE_t edge) {
    RemoveEdgeErrors remover(edge, &options_, kCurrentBehaviour, &tracking_, &sets_);
    remover.Run();
    return remover.leftFaults;
  }

  MND_BODY_clean_o_t options_ = MND_BODY_clean_o_defaults;
  std::vector<MX_TOPOL_track_r_t> tracking_;
  TrackedEntitySets sets_{kCurrentBehaviour};
};

// A tolerant edge of a block whose first fin's SP-curve bows 1e-4 away from the other.
MX_EDGE_t FinCurvesApart(MX_BODY_t block) {
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(edge, 1e-5);
  const MX_FIN_t fin = Fins(edge)[0];
  const MX_SURF_t surface = SurfOf(FaceOf(fin));
  std::vector<MX_UV_t> bowed;
  for (const double fraction : {0.0, 0.5, 1.0})
    bowed.push_back(
        Get<MX_UV_t>(MX_SURF_parameterise_vector, surface, PositionAlong(fin, fraction)));
  bowed[1] = {bowed[1].u + 1e-4, bowed[1].v + 1e-4};
  const MX_CURVE_t curve = NewSpCurve(surface, bowed);
  const MX_INTERVAL_t whole{0, 1};
  RemoveGeometry(fin);
  EXPECT_OK(MX_FIN_attach_curves(1, &fin, &curve, &whole));
  return edge;
}

// A disc bounded by one edge without a vertex, on an open B-curve round a square.
MX_EDGE_t RingOnOpenCurve(MX_BODY_t& body) {
  BodyTables tables;
  const MX_CURVE_t curve = NewBCurve({{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1, 0}, {0, 0.1, 0}});
  tables.AddLoop(tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1})),
                 {{tables.AddEdge(MX_STANDIN_no_index, MX_STANDIN_no_index, curve)}});
  body = tables.Build(MX_BODY_type_sheet);
  return Edges(body)[0];
}

TEST_F(EdgeFixes, ARingOnAnOpenCurveGetsAVertexAtTheCurvesStart) {
  MX_BODY_t disc = MX_ENTITY_null;
  const MX_EDGE_t edge = RingOnOpenCurve(disc);
  ASSERT_THAT(FaultTokens(edge), Contains(MX_FAULT_ring_on_open_curve));
  RemoveEdgeErrors remover(edge, &options_, kCurrentBehaviour, &tracking_, &sets_);
  remover.SetCurrentFault({.token = MX_FAULT_ring_on_open_curve, .entity1 = edge});
  EXPECT_TRUE(remover.ImprintPointOnEdge());
  EXPECT_THAT(FaultTokens(disc), Not(Contains(MX_FAULT_ring_on_open_curve)));
  ASSERT_EQ(Vertices(disc).size(), 1u);
  EXPECT_LT(Length(Position(Vertices(disc)[0])), 1e-12);
}

// A square sheet whose first side is a cubic B-curve with a corner of `angle` at its middle.
MX_EDGE_t CorneredSide(MX_BODY_t& body, double angle) {
  BodyTables tables;
  const int a = tables.AddVertex({0, 0, 0}), b = tables.AddVertex({0.1, 0, 0});
  const int c = tables.AddVertex({0.1, 0.1, 0}), d = tables.AddVertex({0, 0.1, 0});
  // Straight legs that meet at the middle, where the knot is full.
  const double slope = std::tan(angle / 2.0);
  std::vector<MX_VECTOR_t> vertices;
  for (const double x : {0.0, 0.05 / 3, 0.1 / 3, 0.05, 0.2 / 3, 0.25 / 3, 0.1})
    vertices.push_back({x, slope * std::min(x, 0.1 - x), 0});
  const MX_CURVE_t cornered =
      NewBCurveOf({.vertices = vertices, .knots = {0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1}});
  const int side = tables.AddEdge(a, b, cornered);
  const int face = tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1}));
  tables.AddLoop(face, {{side}, tables.Between(b, c), tables.Between(c, d), tables.Between(d, a)});
  body = tables.Build(MX_BODY_type_sheet);
  return EdgeAt(body, {0.05, 0.05 * slope, 0});
}

// A corner within the angular tolerance is smoothed away by the healed curve; a sharper one
// splits the edge there.
TEST_F(EdgeFixes, ACorneredEdgeIsSmoothedOrSplitAtItsCorner) {
  for (const auto& [angle, edges] : {std::pair{0.05, 4u}, std::pair{0.5, 5u}}) {
    SCOPED_TRACE(angle);
    MX_BODY_t sheet = MX_ENTITY_null;
    const MX_EDGE_t edge = CorneredSide(sheet, angle);
    ASSERT_THAT(FaultTokens(sheet), Contains(MX_FAULT_not_g1));
    EXPECT_THAT(Run(edge), IsEmpty());
    EXPECT_THAT(sheet, ChecksClean());
    EXPECT_EQ(Edges(sheet).size(), edges);
  }
}

// A square sheet whose first side is a B-curve with two coincident control points, where its
// derivative vanishes.
MX_EDGE_t StalledSide(MX_BODY_t& body) {
  BodyTables tables;
  const int a = tables.AddVertex({0, 0, 0}), b = tables.AddVertex({0.1, 0, 0});
  const int c = tables.AddVertex({0.1, 0.1, 0}), d = tables.AddVertex({0, 0.1, 0});
  const MX_CURVE_t stalled = NewBCurve({{0, 0, 0},
                                        {0.02, 0.005, 0},
                                        {0.02, 0.005, 0},
                                        {0.05, 0.01, 0},
                                        {0.08, 0.005, 0},
                                        {0.1, 0, 0}});
  const int side = tables.AddEdge(a, b, stalled);
  tables.AddLoop(tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1})),
                 {{side}, tables.Between(b, c), tables.Between(c, d), tables.Between(d, a)});
  body = tables.Build(MX_BODY_type_sheet);
  return Edges(body)[0];
}

TEST_F(EdgeFixes, ADegenerateBCurveHasItsControlPointsPulledApart) {
  MX_BODY_t sheet = MX_ENTITY_null;
  const MX_EDGE_t edge = StalledSide(sheet);
  ASSERT_THAT(FaultTokens(edge), Contains(MX_FAULT_degenerate));
  EXPECT_THAT(Run(edge), IsEmpty());
  EXPECT_THAT(sheet, ChecksClean());
}

// A square sheet whose first side is a straight B-curve with two knots 5e-11 apart at its start.
MX_EDGE_t SideWithCloseKnots(MX_BODY_t& body) {
  BodyTables tables;
  const int a = tables.AddVertex({0, 0, 0}), b = tables.AddVertex({0.1, 0, 0});
  const int c = tables.AddVertex({0.1, 0.1, 0}), d = tables.AddVertex({0, 0.1, 0});
  std::vector<MX_VECTOR_t> vertices;
  // The first span stays within 3e-7 of the start, so that the crowded knot lies there.
  for (const double x : {0.0, 1e-7, 2e-7, 3e-7, 0.05, 0.1}) vertices.push_back({x, 0, 0});
  const MX_CURVE_t crowded =
      NewBCurveOf({.vertices = vertices, .knots = {0, 0, 0, 0, 5e-11, 0.5, 1, 1, 1, 1}});
  const int side = tables.AddEdge(a, b, crowded);
  tables.AddLoop(tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1})),
                 {{side}, tables.Between(b, c), tables.Between(c, d), tables.Between(d, a)});
  body = tables.Build(MX_BODY_type_sheet);
  return Edges(body)[0];
}

// The B-curve is cut off just past the crowded knot and put in place of the old one; the
// session's close-knots option is as it was.
TEST_F(EdgeFixes, KnotsThatCrowdAtAnEndAreCutOff) {
  MX_BODY_t sheet = MX_ENTITY_null;
  const MX_EDGE_t edge = SideWithCloseKnots(sheet);
  ASSERT_THAT(FaultTokens(edge), Contains(MX_FAULT_close_knots));
  MX_LOGICAL_t closeKnots = MX_LOGICAL_true;
  ASSERT_OK(MX_SESSION_ask_close_knots(&closeKnots));
  EXPECT_THAT(Run(edge), IsEmpty());
  EXPECT_THAT(FaultTokens(sheet), IsEmpty());
  EXPECT_THAT(sheet, ChecksClean());
  // What is cut off is the stretch of the first span before the knot.
  EXPECT_NEAR(LengthOf(edge), 0.1, 1e-6);
  MX_LOGICAL_t after = !closeKnots;
  ASSERT_OK(MX_SESSION_ask_close_knots(&after));
  EXPECT_EQ(after, closeKnots);
}

TEST_F(EdgeFixes, EachFaultOfTheEdgeIsFixed) {
  struct Case {
    const char* name;
    MX_FAULT_t token;
    MX_EDGE_t (*damage)(MX_BODY_t);
    double tolerance = 1e-5;
  };
  for (const auto& [name, token, damage, tolerance] : {
           Case{"fin curves apart", MX_FAULT_fin_curves_apart, FinCurvesApart},
           // The edge takes a precision that covers its nominal curve.
           Case{"nominal curve strays", MX_FAULT_nominal_strays,
                [](MX_BODY_t block) {
                  return WithNominal(block, {{0, 0, 0}, {0.05, 3e-5, 0}, {0.1, 0, 0}});
                },
                1e-4},
       }) {
    SCOPED_TRACE(name);
    options_.tolerance = tolerance;
    const MX_BODY_t block = Block();
    const MX_EDGE_t edge = damage(block);
    ASSERT_THAT(FaultTokens(edge), Contains(token));
    EXPECT_THAT(Run(edge), IsEmpty());
    EXPECT_THAT(FaultTokens(edge), IsEmpty());
    EXPECT_THAT(block, ChecksClean());
  }
}

}  // namespace
}  // namespace mendrix
