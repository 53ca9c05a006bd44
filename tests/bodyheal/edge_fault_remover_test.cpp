// The edge fault remover: its check passes, the dispatch of faults and the single repair.
#include "core/bodyheal/edge_fault_remover.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/attach.h>
#include <vormel/curve.h>
#include <vormel/euler.h>
#include <vormel/standin_bodies.h>

#include "core/inspect/tracked_entity_sets.h"
#include "core/inspect/unfixed_faults.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/edge/faces.h"
#include "kernel/face/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/intersection.h"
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
using ::testing::Field;
using ::testing::IsEmpty;
using ::testing::Not;

class EdgeFaultRemover : public OperationTest {
 protected:
  ~EdgeFaultRemover() override {
    for (MX_TOPOL_track_r_t& tracking : tracking_) ToMXApi::Common::FreeTrackResult(tracking);
    ThreadUnfixedFaults().clear();
    ThreadTrackedEntities().clear();
  }

  RemoveEdgeErrors Remover(MX_EDGE_t edge, int version = kCurrentBehaviour) {
    return RemoveEdgeErrors(edge, &options_, version, &tracking_, &sets_);
  }

  MND_BODY_clean_o_t options_ = MND_BODY_clean_o_defaults;
  std::vector<MX_TOPOL_track_r_t> tracking_;
  TrackedEntitySets sets_{kCurrentBehaviour};
};

TEST_F(EdgeFaultRemover, AReversedLineOfABlockIsTurnedBack) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  ReverseCurve(edge);
  ASSERT_THAT(FaultTokens(edge), Contains(MX_FAULT_curve_reversed));
  RemoveEdgeErrors remover = Remover(edge);
  remover.Run();
  EXPECT_THAT(remover.leftFaults, IsEmpty());
  EXPECT_THAT(FaultTokens(edge), IsEmpty());
  EXPECT_THAT(block, ChecksClean());
  EXPECT_THAT(ThreadUnfixedFaults(), IsEmpty());
}

TEST_F(EdgeFaultRemover, ACleanEdgeIsLeftAlone) {
  const MX_BODY_t block = Block();
  const auto before = Digest();
  RemoveEdgeErrors remover = Remover(EdgeAt(block, {0.05, 0, 0}));
  remover.Run();
  EXPECT_EQ(Digest(), before);
  EXPECT_THAT(remover.leftFaults, IsEmpty());
  EXPECT_THAT(ThreadUnfixedFaults(), IsEmpty());
}

// A sheet whose short edge has lines on either side that end 2e-6 off its vertices, so that
// neither vertex can do with less than half of that and the two precisions together still reach
// across the edge.
MX_EDGE_t TouchingVertices(MX_BODY_t sheet) {
  const MX_EDGE_t tiny = AddShortEdges(EdgeAt(sheet, {0.05, 0, 0}), {1.5e-6}, 0.01).front();
  for (const MX_VERTEX_t vertex : Vertices(tiny)) {
    for (const MX_EDGE_t other : Edges(vertex))
      if (other != tiny) BendLineEnd(other, vertex, {0, 2e-6, 0});
    EXPECT_OK(MX_STANDIN_force_precision(vertex, 2.5e-6));
  }
  return tiny;
}

TEST_F(EdgeFaultRemover, ASheetEdgeWhoseVerticesTouchIsMergedAway) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t tiny = TouchingVertices(sheet);
  ASSERT_THAT(FaultTokens(tiny), Contains(MX_FAULT_vertices_touch));
  RemoveEdgeErrors remover = Remover(tiny);
  remover.Run();
  EXPECT_FALSE(ToMXApi::Common::EntityExists(tiny));
  EXPECT_THAT(FaultTokens(sheet), Not(Contains(MX_FAULT_vertices_touch)));
  EXPECT_THAT(sheet, ChecksClean());
}

// An edge check that cannot be made says that the edge is repaired only once it is gone.
TEST_F(EdgeFaultRemover, AFailedCheckDoesNotEndTheVertexMergeWhileTheEdgeIsThere) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t tiny = TouchingVertices(sheet);
  RemoveEdgeErrors remover = Remover(tiny);
  remover.SetCheckOptions();
  remover.SetCurrentFault({.token = MX_FAULT_vertices_touch, .entity1 = tiny});
  Fail("MX_EDGE_check", MX_ERROR_failed, {.times = kAlways});
  EXPECT_TRUE(remover.MergeVerticesAndEdges(true));
  ClearFailures();
  EXPECT_FALSE(ToMXApi::Common::EntityExists(tiny));
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(EdgeFaultRemover, AnEdgeWithoutACurveGetsTheIntersectionOfItsFaces) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  RemoveGeometry(edge);
  ASSERT_THAT(FaultTokens(edge), Contains(MX_FAULT_missing_geometry));
  RemoveEdgeErrors remover = Remover(edge);
  remover.Run();
  EXPECT_THAT(remover.leftFaults, IsEmpty());
  EXPECT_THAT(block, ChecksClean());
  EXPECT_NEAR(LengthOf(edge), 0.1, 1e-9);
}

// Faults that no fix takes: those that stop the passes go to the caller, others are left.
TEST_F(EdgeFaultRemover, FaultsWithoutAFixAreLeftUnfixed) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  const MX_EDGE_t other = EdgeAt(block, {0, 0.05, 0});
  struct Case {
    FaultRecord fault;
    bool goesOn;
    bool left;
  };
  for (const auto& [fault, goesOn, left] : {
           Case{{.token = MX_FAULT_unsound_edge, .entity1 = edge}, false, true},
           Case{{.token = MX_FAULT_check_failed, .entity1 = edge}, false, true},
           Case{{.token = MX_FAULT_not_g1, .entity1 = other}, true, false},
           Case{{.token = MX_FAULT_not_g1, .entity1 = Faces(block)[0]}, true, false},
           Case{{.token = MX_FAULT_inside_out, .entity1 = block}, true, false},
       }) {
    SCOPED_TRACE(fault.token);
    RemoveEdgeErrors remover = Remover(edge);
    remover.SetCurrentFault(fault);
    const auto before = Digest();
    bool fixed = true;
    EXPECT_EQ(remover.FixFault(fixed), goesOn);
    EXPECT_FALSE(fixed);
    EXPECT_EQ(remover.leftFaults.size(), left ? 1u : 0u);
    EXPECT_EQ(Digest(), before);
  }
}

// A nominal curve 3e-5 off its edge that the precision may not cover at the tolerance: the fault
// repeats, goes to the caller and, unless the report is off, to the thread's list.
TEST_F(EdgeFaultRemover, AnUnfixedFaultIsReportedUnlessTheReportIsOff) {
  for (const auto report : {MND_clean_report_yes, MND_clean_report_no}) {
    SCOPED_TRACE(report);
    options_.clean_report = report;
    const MX_BODY_t block = Block();
    const MX_EDGE_t edge = WithNominal(block, {{0, 0, 0}, {0.05, 3e-5, 0}, {0.1, 0, 0}});
    ASSERT_THAT(FaultTokens(edge), Contains(MX_FAULT_nominal_strays));

    RemoveEdgeErrors remover = Remover(edge);
    remover.Run();
    remover.RepairEdge();
    ASSERT_EQ(remover.leftFaults.size(), 1u);
    EXPECT_EQ(remover.leftFaults[0].token, MX_FAULT_nominal_strays);
    if (report == MND_clean_report_no) {
      EXPECT_THAT(ThreadUnfixedFaults(), IsEmpty());
      EXPECT_THAT(ThreadTrackedEntities(), IsEmpty());
    } else {
      ASSERT_EQ(ThreadUnfixedFaults().size(), 1u);
      EXPECT_EQ(ThreadUnfixedFaults().front().fault.token, MX_FAULT_nominal_strays);
      EXPECT_TRUE(ThreadUnfixedFaults().front().flag);
      EXPECT_EQ(ThreadUnfixedFaults().front().data, edge);
      EXPECT_TRUE(ThreadTrackedEntities().contains(edge));
    }
    ThreadUnfixedFaults().clear();
    ThreadTrackedEntities().clear();
  }
}

// The kernel is not asked to repair an edge without any curve; the fallback does what it can
// with the precisions, but the edge does not count as repaired. One with a curve does.
TEST_F(EdgeFaultRemover, AnEdgeWithoutCurvesIsNotCountedAsRepairedByTheSingleRepair) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t bare = EdgeAt(block, {0.05, 0, 0});
  RemoveGeometry(bare);
  EXPECT_FALSE(Remover(bare).RepairEdge());
  const MX_EDGE_t shifted = EdgeAt(block, {0, 0.05, 0});
  ShiftCurve(shifted, {0, 0, 2e-6});
  EXPECT_TRUE(Remover(shifted).RepairEdge());
  EXPECT_THAT(FaultTokens(shifted), IsEmpty());
}

// When the kernel refuses the repair, the precisions of the edge and its vertices are repaired.
TEST_F(EdgeFaultRemover, TheSingleRepairFallsBackOnThePrecisions) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  ShiftCurve(edge, {0, 2e-6, 2e-6});
  ASSERT_THAT(FaultTokens(edge), Not(IsEmpty()));
  Fail("MX_EDGE_repair", MX_ERROR_failed);
  EXPECT_TRUE(Remover(edge).RepairEdge());
  EXPECT_EQ(ClearFailures(), 1);
  EXPECT_THAT(block, ChecksClean());
}

// An edge with one vertex that bounds two faces alone: with no single face to remove, the removal
// does nothing and says so.
TEST_F(EdgeFaultRemover, NoSmallFaceIsRemovedWhenTwoFacesHangOnTheEdge) {
  BodyTables tables;
  const int corner = tables.AddVertex({0.001, 0, 0});
  const int ring = tables.AddEdge(corner, corner, NewCircle({0, 0, 0}, {0, 0, 1}, 0.001));
  tables.AddLoop(tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1})), {{ring}});
  tables.AddLoop(tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1}), false), {{ring, false}});
  const MX_BODY_t lens = tables.Build(MX_BODY_type_solid);
  const MX_EDGE_t edge = Edges(lens)[0];
  ASSERT_EQ(Vertices(edge).size(), 1u);
  ASSERT_EQ(Faces(lens).size(), 2u);
  options_.tolerance = options_.repair_tolerance = 0.01;
  RemoveEdgeErrors remover = Remover(edge);
  const auto before = Digest();
  EXPECT_FALSE(remover.RemoveSmallFaceOfEdge(edge));
  EXPECT_EQ(Digest(), before);
}

// An edge between a mesh and a plane is widened to the least precision that such an edge may
// have, from the release that does so.
TEST_F(EdgeFaultRemover, AnEdgeBetweenAMeshAndAPlaneIsWidenedFromItsRelease) {
  for (const auto& [version, widened] : {std::pair{330100, false}, std::pair{330101, true}}) {
    SCOPED_TRACE(version);
    const MX_BODY_t block = Block();
    Faceted(FaceAt(block, {0.05, 0.05, 0}), 1e-4);
    const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
    ASSERT_OK(MX_STANDIN_force_precision(edge, 1e-8));
    ASSERT_THAT(FaultTokens(edge), Contains(MX_FAULT_mixed_edge_too_precise));
    RemoveEdgeErrors remover = Remover(edge, version);
    remover.SetCurrentFault({.token = MX_FAULT_mixed_edge_too_precise, .entity1 = edge});
    bool fixed = false;
    EXPECT_TRUE(remover.FixFault(fixed));
    EXPECT_EQ(fixed, widened);
    EXPECT_EQ(Precision(edge) == 5e-8, widened);
  }
}

// The merged vertex holds both tolerance balls: it sits midway between their far sides, with the
// radius that reaches them.
TEST_F(EdgeFaultRemover, TwoCloseVerticesMergeIntoTheBallThatHoldsBoth) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t tiny = AddShortEdges(EdgeAt(sheet, {0.05, 0, 0}), {4e-5}, 0.01).front();
  const auto ends = Vertices(tiny);
  ASSERT_OK(MX_STANDIN_force_precision(ends[0], 1e-5));
  ASSERT_OK(MX_STANDIN_force_precision(ends[1], 3e-5));
  const MX_VECTOR_t x0 = Position(ends[0]), x1 = Position(ends[1]);
  RemoveEdgeErrors remover = Remover(tiny);
  ASSERT_TRUE(remover.MergeCloseVertices(tiny));
  EXPECT_FALSE(ToMXApi::Common::EntityExists(tiny));
  ASSERT_TRUE(ToMXApi::Common::EntityExists(ends[0]));
  const MX_VECTOR_t u = (x1 - x0) / Distance(x0, x1);
  EXPECT_LT(Distance(Position(ends[0]), x0 + 3e-5 * u), 1e-12);
  EXPECT_NEAR(Precision(ends[0]), 4e-5, 1e-15);
  EXPECT_THAT(sheet, ChecksClean());
}

// A sheet of a flat strip and a piece of cylinder that meet along a line where the plane cuts the
// cylinder twice; returns the edge that they share.
MX_EDGE_t EdgeOfTwoIntersections(MX_BODY_t& sheet) {
  constexpr double r = 0.02, length = 0.1, width = 0.02;
  BodyTables tables;
  const int a = tables.AddVertex({0, r, 0}), b = tables.AddVertex({length, r, 0});
  // The strip widens outwards, so that its ends cross the planes of the arcs only at its corners.
  const int c = tables.AddVertex({length + width, r + width, 0});
  const int d = tables.AddVertex({-width, r + width, 0});
  const int e = tables.AddVertex({0, 0, r}), f = tables.AddVertex({length, 0, r});
  tables.AddLoopThrough(tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1})), {a, b, c, d});
  // Quarter circles from the strip's edge up to the top of the cylinder.
  const auto arc = [&](double x) {
    const MX_CURVE_t circle = NewCircle({x, 0, 0}, {1, 0, 0}, r);
    const double from = Get<double>(MX_CURVE_parameterise_vector, circle, MX_VECTOR_t{x, r, 0});
    double to = Get<double>(MX_CURVE_parameterise_vector, circle, MX_VECTOR_t{x, 0, r});
    if (to < from) to += 2 * M_PI;
    return NewTrimmed(circle, {from, to});
  };
  const int near = tables.AddEdge(a, e, arc(0));
  const int far = tables.AddEdge(b, f, arc(length));
  tables.AddLoop(tables.AddFace(NewCylinder({0, 0, 0}, {1, 0, 0}, r)),
                 {tables.Between(b, a), {near}, tables.Between(e, f), {far, false}});
  sheet = tables.Build(MX_BODY_type_sheet);
  return EdgeAt(sheet, {length / 2, r, 0});
}

// Whether the first line that the intersection of the edge's surfaces gives is the one that
// misses the edge.
bool FirstIntersectionMissesEdge(MX_EDGE_t edge) {
  std::vector<int> faces;
  MX_SURF_t first = MX_ENTITY_null, second = MX_ENTITY_null;
  std::vector<MX_CURVE_t> curves;
  EXPECT_OK(ToMXApi::Edge::AskFacesVector(edge, faces));
  EXPECT_OK(ToMXApi::Face::AskSurf(faces.at(0), first));
  EXPECT_OK(ToMXApi::Face::AskSurf(faces.at(1), second));
  EXPECT_OK(ToMXApi::Surf::IntersectSurfsVector(first, second, curves));
  EXPECT_EQ(curves.size(), 2u);
  const bool misses = DistanceTo(curves.at(0), Position(Vertices(edge)[0])) > 1e-6;
  for (const MX_CURVE_t curve : curves) EXPECT_OK(ToMXApi::Geom::DeleteSingle(curve));
  return misses;
}

// Of the two lines, the one through the edge's vertices is taken. A line whose distance cannot be
// measured never wins: with the first line's two measurements refused, the other is taken if it
// is the right one and none is taken otherwise; with none measured neither is. The vertices'
// targets come first, from where the curves of the other two edges at each meet near it: two
// closest-point queries at each vertex.
TEST_F(EdgeFaultRemover, TheIntersectionNearestTheVerticesReplacesTheEdgesCurve) {
  constexpr int kTargetQueries = 4;
  for (const int refused : {0, 2, kAlways}) {
    SCOPED_TRACE(refused);
    MX_BODY_t sheet = MX_ENTITY_null;
    MX_EDGE_t edge = EdgeOfTwoIntersections(sheet);
    ASSERT_THAT(Faults(sheet), IsEmpty());
    const bool firstMisses = FirstIntersectionMissesEdge(edge);
    RemoveEdgeErrors remover = Remover(edge);
    const auto before = Digest();
    if (refused != 0) {
      Fail("MX_GEOM_range_vector", MX_ERROR_failed, {.after = kTargetQueries, .times = refused});
    }
    const bool replaced = remover.ReplaceCurveBySurfaceIntersection(&edge, 1e-5, -1, false);
    ClearFailures();
    EXPECT_EQ(replaced, refused == 0 || (refused == 2 && firstMisses));
    if (!replaced) {
      EXPECT_EQ(Digest(), before);
      continue;
    }
    EXPECT_THAT(Faults(sheet), IsEmpty());
    EXPECT_NEAR(LengthOf(edge), 0.1, 1e-9);
  }
}

// A circle of a cylinder split into two arcs, one of which loses its curve: the circle that the
// cylinder and the end plane meet in runs one way, and between the arc's two vertices the way it
// runs decides which half of the circle the edge takes. Whichever way the edge runs, it gets its
// own half back.
TEST_F(EdgeFaultRemover, AnArcWithoutItsCurveGetsItsOwnHalfOfTheIntersectionCircle) {
  constexpr double kRadius = 0.02;
  for (const double z : {0.0, 0.05}) {  // the base, the top
    for (const bool turned : {false, true}) {
      SCOPED_TRACE(testing::Message() << "z " << z << (turned ? ", turned" : ""));
      const double y = kRadius;
      const MX_BODY_t cylinder = CylinderBody(kRadius, 0.05);
      const double volume = Volume(cylinder);
      MX_EDGE_t arc = EdgeAt(cylinder, {0, y, z});
      for (const double x : {kRadius, -kRadius}) {
        const MX_POINT_t point = NewPoint({x, 0, z});
        ASSERT_OK(MX_EDGE_imprint_point(arc, point, nullptr, nullptr));
        ASSERT_OK(MX_ENTITY_delete(1, &point));
      }
      arc = EdgeAt(cylinder, {0, y, z});
      ASSERT_EQ(Vertices(arc).size(), 2u);
      if (turned) {
        ASSERT_OK(MX_EDGE_reverse(arc));
      }
      RemoveGeometry(arc);
      RemoveEdgeErrors remover = Remover(arc);
      ASSERT_TRUE(remover.ReplaceCurveBySurfaceIntersection(&arc, 1e-5, -1, false));
      EXPECT_THAT(cylinder, ChecksClean());
      EXPECT_NEAR(Volume(cylinder), volume, 1e-6 * volume);
      EXPECT_LT(DistanceTo(arc, {0, y, z}), 1e-9);
    }
  }
}

// A sheet of two faces on a short arc of the circle of radius r about z in z = 0: a notch of the
// plane, whose loop runs round the arc outside the circle, and the strip of the cylinder from the
// arc down to a like arc, the notch's wall.
MX_BODY_t NotchWithWall(double r, double depth) {
  const double x = r * std::cos(std::numbers::pi / 6), y = r / 2, far = 1.5 * r;
  BodyTables tables;
  const int p1 = tables.AddVertex({x, -y, 0}), p2 = tables.AddVertex({x, y, 0});
  const int q1 = tables.AddVertex({x, -y, -depth}), q2 = tables.AddVertex({x, y, -depth});
  const int arc = tables.AddEdge(p1, p2, NewCircle({0, 0, 0}, {0, 0, 1}, r));
  const int down1 = tables.AddEdge(p1, q1, NewLine({x, -y, 0}, {x, -y, -depth}));
  const int down2 = tables.AddEdge(p2, q2, NewLine({x, y, 0}, {x, y, -depth}));
  const int low = tables.AddEdge(q1, q2, NewCircle({0, 0, -depth}, {0, 0, 1}, r));
  const int c1 = tables.AddVertex({far, -y, 0}), c2 = tables.AddVertex({far, y, 0});
  std::vector<BodyTables::Use> notch = {
      tables.Between(p1, c1), tables.Between(c1, c2), tables.Between(c2, p2), {arc, false}};
  tables.AddLoop(tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1})), notch);
  tables.AddLoop(tables.AddFace(NewCylinder({0, 0, 0}, {0, 0, 1}, r), false),
                 {{arc, true}, {down2, true}, {low, false}, {down1, false}});
  return tables.Build(MX_BODY_type_sheet);
}

// Between the arc's two vertices the rest of the circle takes the notch's loop round the whole
// circle, which leaves it sound, while the wall's boundary goes wrong: the arc gets its own short
// way back, whichever way it runs.
TEST_F(EdgeFaultRemover, AnArcWithoutItsCurveKeepsToItsShortWayWhereOneFaceFindsFault) {
  constexpr double kRadius = 0.02;
  for (const bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "turned" : "as made");
    const MX_BODY_t sheet = NotchWithWall(kRadius, 0.01);
    ASSERT_THAT(sheet, ChecksClean());
    MX_EDGE_t arc = EdgeAt(sheet, {kRadius, 0, 0});
    if (turned) {
      ASSERT_OK(MX_EDGE_reverse(arc));
    }
    RemoveGeometry(arc);
    RemoveEdgeErrors remover = Remover(arc);
    ASSERT_TRUE(remover.ReplaceCurveBySurfaceIntersection(&arc, 1e-5, -1, false));
    EXPECT_THAT(sheet, ChecksClean());
    EXPECT_LT(DistanceTo(arc, {kRadius, 0, 0}), 1e-9);
  }
}

// The vertex that the merge names is the one that goes, so the other is the one repaired; a merge
// that the kernel refuses is no collapse.
TEST_F(EdgeFaultRemover, AShortEdgeCollapsesIntoItsFarVertexOrNotAtAll) {
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused);
    const MX_BODY_t sheet = RectangleSheet();
    const MX_EDGE_t tiny = AddShortEdges(EdgeAt(sheet, {0.05, 0, 0}), {5e-6}, 0.01).front();
    const auto ends = Vertices(tiny);
    RemoveEdgeErrors remover = Remover(tiny);
    const auto before = Digest();
    if (refused) Fail("MX_EDGE_euler_merge_vertices", MX_ERROR_failed);
    const bool collapsed = remover.CollapseShortEdge(tiny, 5e-6);
    ClearFailures();
    EXPECT_EQ(collapsed, !refused);
    if (refused) {
      EXPECT_EQ(Digest(), before);
      continue;
    }
    EXPECT_FALSE(ToMXApi::Common::EntityExists(tiny));
    EXPECT_FALSE(ToMXApi::Common::EntityExists(ends.front()));
    EXPECT_TRUE(ToMXApi::Common::EntityExists(ends.back()));
    EXPECT_THAT(sheet, ChecksClean());
  }
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t longer = AddShortEdges(EdgeAt(sheet, {0.05, 0, 0}), {5e-6 + 2e-8}, 0.01).front();
  EXPECT_FALSE(Remover(longer).CollapseShortEdge(longer, 5e-6));
}

}  // namespace
}  // namespace mendrix
