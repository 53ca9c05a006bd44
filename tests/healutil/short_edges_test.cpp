// Removing short edges by merging their vertices, and sampling edges.
#include <gmock/gmock.h>

#include <vormel/standin.h>

#include "core/healutil/curves/curve_trimming.h"
#include "core/healutil/curves/spcurve_on_surface.h"
#include "core/healutil/curves/sphere_clipping.h"
#include "core/healutil/curves/sphere_exit.h"
#include "core/healutil/merging/short_edge_cleaning.h"
#include "core/healutil/merging/short_edge_collapse.h"
#include "core/healutil/merging/short_edges_at_vertex.h"
#include "core/healutil/sampling/edge_sampling.h"
#include "kernel/edge/euler.h"
#include "kernel/edge/interval.h"
#include "kernel/fin/geometry.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geoms.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::SizeIs;
using ShortEdges = OperationTest;

// The distance from each of the body's vertices before to the nearest vertex after.
double LargestVertexMove(const std::vector<MX_VECTOR_t>& before, MX_BODY_t body) {
  double largest = 0.0;
  for (const MX_VECTOR_t& position : before) {
    double nearest = 1e300;
    for (const MX_VERTEX_t vertex : Vertices(body))
      nearest = std::min(nearest, Distance(position, Position(vertex)));
    largest = std::max(largest, nearest);
  }
  return largest;
}

std::vector<MX_VECTOR_t> VertexPositions(MX_BODY_t body) {
  std::vector<MX_VECTOR_t> positions;
  for (const MX_VERTEX_t vertex : Vertices(body)) positions.push_back(Position(vertex));
  return positions;
}

TEST_F(ShortEdges, AnEdgeShorterThanTheToleranceIsCollapsed) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t edge = AddShortEdge(Edges(sheet)[0], 5e-6);
  const std::vector<MX_VECTOR_t> before = VertexPositions(sheet);
  ASSERT_TRUE(CollapseShortEdge(KeptVertex::kEnd, edge, 1e-5, false));
  EXPECT_FALSE(Exists(edge));
  EXPECT_THAT(Edges(sheet), SizeIs(4));
  EXPECT_THAT(Vertices(sheet), SizeIs(4));
  EXPECT_THAT(sheet, ChecksClean());
  EXPECT_LE(LargestVertexMove(before, sheet), 1e-5);
}

TEST_F(ShortEdges, AnEdgeLongerThanTheToleranceIsLeftAlone) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t edge = AddShortEdge(Edges(sheet)[0], 1e-3);
  const auto before = Digest();
  EXPECT_FALSE(CollapseShortEdge(KeptVertex::kEnd, edge, 1e-5, false));
  EXPECT_FALSE(CollapseShortEdgesAtVertex(EndsOf(edge)[1], 1e-5, 0, true));
  EXPECT_EQ(Digest(), before);
}

TEST_F(ShortEdges, AFailedMergeIsRolledBack) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t edge = AddShortEdge(Edges(sheet)[0], 5e-6);
  const auto before = Digest();
  Fail("MX_EDGE_euler_merge_vertices", MX_ERROR_failed);
  EXPECT_FALSE(CollapseShortEdge(KeptVertex::kEnd, edge, 1e-5, false));
  EXPECT_EQ(Digest(), before);
}

TEST_F(ShortEdges, OneShortEdgeAtAVertexIsCollapsedKeepingTheVertex) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t edge = AddShortEdge(Edges(sheet)[0], 5e-6);
  const MX_VERTEX_t corner = EndsOf(edge)[1];
  ASSERT_TRUE(CollapseShortEdgesAtVertex(corner, 1e-5, 0, true));
  EXPECT_TRUE(Exists(corner));
  EXPECT_FALSE(Exists(edge));
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(ShortEdges, AVertexTakesANewSphereByMergingTheEdgesInsideIt) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t edge = AddShortEdge(Edges(sheet)[0], 5e-6);
  const auto [start, corner] = EndsOf(edge);
  const MX_VECTOR_t target = Position(corner);
  ASSERT_TRUE(MergeEdgeVertices(corner, target, 2e-5, kCurrentBehaviour));
  EXPECT_FALSE(Exists(start));
  EXPECT_NEAR(Precision(corner), 2e-5, 1e-12);
  EXPECT_THAT(sheet, ChecksClean());

  // Where no edge lies inside, the kernel's refusal stands and nothing changes.
  const MX_BODY_t other = RectangleSheet();
  const MX_VERTEX_t vertex = Vertices(other)[0];
  const auto before = Digest();
  EXPECT_FALSE(MergeEdgeVertices(vertex, Position(vertex), 0.2, kCurrentBehaviour));
  EXPECT_EQ(Digest(), before);
}

TEST_F(ShortEdges, EdgeSamplesRunInTheEdgesDirection) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t edge = Edges(sheet)[0];
  std::vector<MX_VECTOR_t> points;
  ASSERT_TRUE(SampleEdgeCurve(edge, 4, points));
  ASSERT_THAT(points, SizeIs(5));
  EXPECT_LT(Distance(points.front(), Position(EndsOf(edge)[0])), 1e-12);
  EXPECT_LT(Distance(points.back(), Position(EndsOf(edge)[1])), 1e-12);
  ASSERT_OK(ToMXApi::Edge::Reverse(edge));
  ASSERT_TRUE(SampleEdgeChordal(edge, 1e-6, points));
  EXPECT_LT(Distance(points.front(), Position(EndsOf(edge)[0])), 1e-12);

  MX_VECTOR_t centre{};
  double radius = 0.0;
  ASSERT_EQ(EdgeSampleCentreAndRadius(edge, centre, radius, 10), 1);
  EXPECT_NEAR(radius, 0.05, 1e-9);
  EXPECT_EQ(EdgesSampleCentreAndRadius({}, centre, radius, 10), 0);
}

TEST_F(ShortEdges, ChordTreesAreBuiltOncePerEdge) {
  const MX_EDGE_t edge = Edges(RectangleSheet())[0];
  ChordTreeCache cache;
  ChordBoxTree* tree = BuildEdgeChordBoxTree(edge, &cache);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(BuildEdgeChordBoxTree(edge, &cache), tree);
  EXPECT_DOUBLE_EQ(tree->tolerance, 1e-7);
  // No chord is longer than a two-hundredth of the edge.
  EXPECT_THAT(tree->starts, SizeIs(200));
  EXPECT_EQ(BuildEdgeChordBoxTree(0, &cache), nullptr);
  EXPECT_TRUE(cache.contains(0));
}

TEST_F(ShortEdges, PolylinesAreClippedToTheEndSpheres) {
  std::vector<MX_VECTOR_t> points{{0, 0, 0},   {0.5, 0, 0}, {1.5, 0, 0},
                                  {0.5, 0, 0}, {2.5, 0, 0}, {4, 0, 0}};
  const std::array<MX_VECTOR_t, 2> centres{MX_VECTOR_t{0, 0, 0}, MX_VECTOR_t{4, 0, 0}};
  EXPECT_FALSE(ClipPolylineAtEndSpheres(points, centres, {2.0, 2.0}));
  EXPECT_THAT(points, SizeIs(6));
  ASSERT_TRUE(ClipPolylineAtEndSpheres(points, centres, {1.0, 1.0}));
  // Leaving the first sphere, dipping back into it, leaving again, then entering the second.
  const std::vector<double> xs{1, 1.5, 1, 1, 2.5, 3};
  ASSERT_THAT(points, SizeIs(xs.size()));
  for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(points[i].x, xs[i], 1e-12) << i;
}

// A square sheet whose first side ends in a short edge of `length`, after one of `neighbour`
// (none for 0), at a corner whose precision has grown to `precision` on import.
struct ShortEdgeAtCorner {
  ShortEdgeAtCorner(double length, double neighbour, double precision) {
    MX_EDGE_t side = Edges(sheet)[0];
    if (neighbour > 0) side = AddShortEdge(side, neighbour + length);
    edge = AddShortEdge(side, length);
    corner = EndsOf(edge)[1];
    EXPECT_OK(MX_STANDIN_force_precision(corner, precision));
  }
  MX_BODY_t sheet = RectangleSheet();
  MX_EDGE_t edge = 0;
  MX_VERTEX_t corner = 0;
};

TEST_F(ShortEdges, AVertexSwallowsTheShortEdgesInsideItsTolerance) {
  struct Case {
    const char* name;
    double length, neighbour, precision;
    bool merged;
  };
  for (const auto& [name, length, neighbour, precision, merged] : {
           Case{"short", 5e-6, 0, 1e-5, true},
           Case{"beyond the precisions", 5e-6, 0, 2e-6, false},
           Case{"long", 1e-3, 0, 2e-3, false},
           Case{"next to a shorter one", 3e-5, 5e-5, 4e-5, false},
           Case{"next to a longer one", 3e-5, 7e-5, 4e-5, true},
       }) {
    SCOPED_TRACE(name);
    const ShortEdgeAtCorner sheet(length, neighbour, precision);
    const std::size_t edges = Edges(sheet.sheet).size();
    EXPECT_EQ(RepairVertexPoint(sheet.corner, 1e-5, 0.0, false), merged);
    EXPECT_EQ(Exists(sheet.edge), !merged);
    EXPECT_THAT(Edges(sheet.sheet), SizeIs(merged ? edges - 1 : edges));
    EXPECT_TRUE(Exists(sheet.corner));
    if (merged) {
      EXPECT_THAT(sheet.sheet, ChecksClean());
    }
  }
}

TEST_F(ShortEdges, BeforeTheKernelFixedMergedPrecisionsTheVertexKeepsTheMoreTolerantPoint) {
  UseBehaviour(Release(26, 0, 0));
  const ShortEdgeAtCorner sheet(5e-6, 0, 1e-5);
  const MX_VECTOR_t where = Position(sheet.corner);
  ASSERT_TRUE(RepairVertexPoint(sheet.corner, 1e-5, 0.0, false));
  EXPECT_FALSE(Exists(sheet.edge));
  EXPECT_LT(Distance(Position(sheet.corner), where), 1e-12);
  EXPECT_THAT(sheet.sheet, ChecksClean());
}

TEST_F(ShortEdges, AnEdgeIsCollapsibleWhereItsNeighboursCurveEndsGather) {
  const ShortEdgeAtCorner sheet(5e-6, 0, 1e-5);
  EXPECT_TRUE(IsEdgeCollapsible(sheet.edge, 5e-6, 1e-5));
  EXPECT_FALSE(IsEdgeCollapsible(sheet.edge, 5e-6, 1e-6));
  EXPECT_FALSE(IsEdgeCollapsible(sheet.edge, 4e-6, 1e-6));
  std::vector<MX_VECTOR_t> ends;
  ASSERT_TRUE(CollectEdgeNeighbourCurveEnds(sheet.edge, ends, true, false));
  EXPECT_THAT(ends, SizeIs(2));
  std::vector<int> far;
  ASSERT_TRUE(CollectNeighbourFarVertices(sheet.edge, far));
  EXPECT_THAT(far, SizeIs(2));
  std::vector<int> around;
  ASSERT_TRUE(CollectEdgesAtEdgeVertices(sheet.edge, around));
  EXPECT_THAT(around, SizeIs(2));
}

TEST_F(ShortEdges, AClusterOfShortEdgesIsCleanedFromOneOfThem) {
  for (const int version : {kCurrentBehaviour, Release(37, 0, 0)}) {
    SCOPED_TRACE(version);
    const MX_BODY_t sheet = RectangleSheet();
    // Two short edges before a corner whose precision, grown on import, reaches over the nearer.
    const MX_EDGE_t first = AddShortEdge(Edges(sheet)[0], 5e-6);
    const MX_EDGE_t second = AddShortEdge(first, 1e-6);
    ASSERT_OK(MX_STANDIN_force_precision(EndsOf(second)[1], 3e-6));
    const std::vector<MX_VECTOR_t> before = VertexPositions(sheet);
    std::vector<int> failed{1};
    EXPECT_TRUE(MoveVertexToCurveEnds(first, version, 1e-5, failed));
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(second));
    EXPECT_THAT(failed, ::testing::IsEmpty());
    EXPECT_THAT(Edges(sheet), SizeIs(4));
    EXPECT_THAT(sheet, ChecksClean());
    EXPECT_LE(LargestVertexMove(before, sheet), 1e-5);
  }
}

TEST_F(ShortEdges, AnEdgeLongerThanTheToleranceIsNotCleaned) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t edge = AddShortEdge(Edges(sheet)[0], 1e-3);
  const auto before = Digest();
  std::vector<int> failed;
  EXPECT_FALSE(MoveVertexToCurveEnds(edge, kCurrentBehaviour, 1e-5, failed));
  EXPECT_EQ(Digest(), before);
  VertexStates states{.version = kCurrentBehaviour};
  ASSERT_TRUE(RecordVertexState(states, EndsOf(edge)[0]));
  EXPECT_EQ(states.records.begin()->second.initialEdgeCount, 2);
  EXPECT_FALSE(RecordVertexState(states, 0));
}

TEST_F(ShortEdges, ACurveOnASurfaceGetsOneSPCurve) {
  const MX_SURF_t plane = NewPlane({0, 0, 0}, {0, 0, 1});
  const MX_CURVE_t line = NewLine({0, 0, 0}, {1, 1, 0});
  MX_CURVE_t spcurve = 0;
  for (const bool fallbacks : {false, true}) {
    ASSERT_TRUE(MakeSPCurveOnSurface(line, plane, 1e-6, spcurve, fallbacks));
    EXPECT_EQ(ClassOf(spcurve), MX_CLASS_spcurve);
    EXPECT_LT(DistanceTo(spcurve, {0.5, 0.5, 0}), 1e-9);
  }
  const int curves = EntityCount(MX_CLASS_spcurve);
  Fail("MX_CURVE_make_spcurves_2", MX_ERROR_failed, {.times = kAlways});
  EXPECT_FALSE(MakeSPCurveOnSurface(line, plane, 1e-6, spcurve, true));
  EXPECT_GE(ClearFailures(), 3);
  EXPECT_EQ(spcurve, 0);
  EXPECT_EQ(EntityCount(MX_CLASS_spcurve), curves);
}

TEST_F(ShortEdges, AParameterMovesPastWhereTheTangentLeavesTheSphere) {
  const MX_CURVE_t line = NewLine({0, 0, 0}, {1, 0, 0});
  double param = 0.0;
  ASSERT_TRUE(ParameterAtSphereExit(line, 0.0, {0, 0, 0}, 1e-3, true, param));
  EXPECT_NEAR(param, 1.05e-3, 1e-15);
  ASSERT_TRUE(ParameterAtSphereExit(line, 0.0, {0, 0, 0}, 1e-3, false, param));
  EXPECT_NEAR(param, -1.05e-3, 1e-15);
  ASSERT_TRUE(ParameterAtSphereExit(line, 0.5, {0, 0, 0}, 5e-9, true, param));
  EXPECT_EQ(param, 0.5);
  EXPECT_FALSE(ParameterAtSphereExit(line, 0.5, {0, 1, 0}, 1e-3, true, param));
  // Where the curve stands still the parameter stays.
  const MX_CURVE_t halting = NewBCurve({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}});
  ASSERT_TRUE(ParameterAtSphereExit(halting, 0.0, {0, 0, 0}, 1e-3, true, param));
  EXPECT_EQ(param, 0.0);
}

TEST_F(ShortEdges, CurvesAreReplacedByCopiesOverTheirIntervals) {
  const MX_BODY_t sheet = SplineSheet();
  const MX_EDGE_t edge = Edges(sheet)[0];
  const MX_CURVE_t old = CurveOf(edge);
  ASSERT_EQ(ClassOf(old), MX_CLASS_bcurve);
  MX_INTERVAL_t interval{};
  ASSERT_OK(ToMXApi::Edge::FindInterval(edge, interval));
  ASSERT_TRUE(TrimEdgeBCurve(edge, interval, 1e-6));
  EXPECT_NE(CurveOf(edge), old);
  EXPECT_EQ(ClassOf(CurveOf(edge)), MX_CLASS_bcurve);
  EXPECT_THAT(sheet, ChecksClean());

  // A line is no B-curve, and a fin with a curve of its own edge is not trimmed.
  const MX_BODY_t square = RectangleSheet();
  const auto before = Digest();
  EXPECT_FALSE(TrimEdgeBCurve(Edges(square)[0], {0, 0.1}, 1e-6));
  EXPECT_FALSE(TrimFinSPCurve(Fins(square)[0], {0, 0.1}, 1e-6));
  EXPECT_EQ(Digest(), before);
}

TEST_F(ShortEdges, AFinsSPCurveIsReplacedByACopyOnTheSameSurface) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = Edges(block)[0];
  MakeTolerant(edge, 1e-5);
  const MX_FIN_t fin = Fins(edge)[0];
  const MX_CURVE_t old = CurveOf(fin);
  ASSERT_EQ(ClassOf(old), MX_CLASS_spcurve);
  MX_INTERVAL_t interval{};
  ASSERT_OK(ToMXApi::Fin::FindInterval(fin, interval));
  ASSERT_TRUE(TrimFinSPCurve(fin, interval, 1e-5));
  EXPECT_NE(CurveOf(fin), old);
  EXPECT_EQ(ClassOf(CurveOf(fin)), MX_CLASS_spcurve);
  EXPECT_THAT(block, ChecksClean());

  // A refused replacement leaves nothing behind.
  const MX_FIN_t other = Fins(edge)[1];
  const int before = EntityCount(MX_CLASS_bcurve);
  Fail("MX_FIN_attach_curves", MX_ERROR_failed, {.times = kAlways});
  EXPECT_FALSE(TrimFinSPCurve(other, interval, 1e-5));
  EXPECT_GE(ClearFailures(), 1);
  EXPECT_EQ(EntityCount(MX_CLASS_bcurve), before);
}

}  // namespace
}  // namespace mendrix
