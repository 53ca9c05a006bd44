// Knitting edges, and the edits that move, merge and bridge vertices.
#include <gmock/gmock.h>

#include <vormel/standin.h>

#include "core/healutil/merging/knitting.h"
#include "core/healutil/vertices/vertex_gap_bridge.h"
#include "core/healutil/vertices/vertex_point_recomputation.h"
#include "core/healutil/vertices/vertex_to_geometry.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/precision.h"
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
using VertexEdits = OperationTest;

TEST_F(VertexEdits, KnittingNeedsATwinOrAFaceOfTwoEdges) {
  const MX_BODY_t sheet = RectangleSheet();
  const auto before = Digest();
  EXPECT_TRUE(KnitEdgesAtVertex(Edges(sheet)[0], 1e-5, true));
  EXPECT_FALSE(MergeFaceEdges(Faces(sheet)[0], 1e-5, true));
  EXPECT_EQ(Digest(), before);
  // The two sides of a crack share a vertex and their face, which a knit of a pair refuses.
  const MX_BODY_t cracked = PolygonSheet(
      {{0.5, 0, 0}, {0.5, 0.5, 0}, {0.5 + 1e-6, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
  const auto cracks = Digest();
  EXPECT_FALSE(KnitEdgePair(Edges(cracked)[0], Edges(cracked)[1], 1e-5, true));
  EXPECT_EQ(Digest(), cracks);
}

// A corner of a square sheet whose second side has been moved off the corner by `gap` along x,
// held together by the precisions of its vertices.
struct GappedCorner {
  explicit GappedCorner(double gap) {
    const Tags sides = Edges(sheet);
    ShiftCurve(sides[1], {gap, 0, 0});
    for (const MX_VERTEX_t vertex : Vertices(sides[1]))
      EXPECT_OK(ToMXApi::Vertex::SetPrecision(vertex, 2 * gap));
  }
  MX_BODY_t sheet = RectangleSheet();
  MX_VERTEX_t corner = VertexAt(sheet, {0.1, 0, 0});
};

TEST_F(VertexEdits, AGapInsideAVertexIsBridgedByANewEdge) {
  const GappedCorner gapped(5e-5);
  ASSERT_TRUE(BridgeVertexGap(gapped.corner, 1e-6, kCurrentBehaviour));
  EXPECT_THAT(Edges(gapped.sheet), SizeIs(5));
  EXPECT_LE(Precision(gapped.corner), 1e-6);
  EXPECT_THAT(gapped.sheet, ChecksClean());
}

TEST_F(VertexEdits, AGapIsNotBridgedUnlessTheVertexHidesIt) {
  const GappedCorner gapped(5e-5);
  const MX_VERTEX_t blockCorner = Vertices(Block())[0];
  const auto before = Digest();
  // The precision is below twenty tolerances; three edges; a failed fit.
  EXPECT_FALSE(BridgeVertexGap(gapped.corner, 1e-5, kCurrentBehaviour));
  EXPECT_FALSE(BridgeVertexGap(blockCorner, 1e-7, kCurrentBehaviour));
  Fail("MX_EDGE_euler_split", MX_ERROR_failed);
  EXPECT_FALSE(BridgeVertexGap(gapped.corner, 1e-6, kCurrentBehaviour));
  EXPECT_EQ(Digest(), before);
}

TEST_F(VertexEdits, AVertexGrowsToTakeInNewGeometry) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_VERTEX_t corner = VertexAt(sheet, {0.1, 0, 0});
  const MX_CURVE_t through = NewLine({0.1, 0, 0}, {0.2, 0, 0});
  const MX_CURVE_t off = NewLine({0.1, 2e-6, 0}, {0.2, 2e-6, 0});
  // A line through the corner leaves everything as it is.
  const auto before = Digest();
  EXPECT_TRUE(FitVertexToGeom(corner, through, 1e-5));
  // Growing by more than the largest tolerance is refused before anything changes.
  EXPECT_FALSE(FitVertexToGeom(corner, off, 1e-7));
  EXPECT_EQ(Digest(), before);

  ASSERT_TRUE(FitVertexToGeom(corner, off, 1e-5));
  double gap = 0.0;
  ASSERT_OK(VertexGapToNeighbourGeoms(corner, gap));
  EXPECT_LE(gap, Precision(corner));
  EXPECT_LE(Distance(Position(corner), MX_VECTOR_t{0.1, 0, 0}), 2e-6);
  EXPECT_LE(DistanceTo(off, Position(corner)), Precision(corner));
  EXPECT_LE(Precision(corner), 1e-5);
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(VertexEdits, AVertexThatTheKernelWouldNotMoveIsNotFitted) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_VERTEX_t corner = VertexAt(sheet, {0.1, 0, 0});
  const MX_CURVE_t off = NewLine({0.1, 2e-6, 0}, {0.2, 2e-6, 0});
  const auto before = Digest();
  // A failure other than a refused tolerance leaves the vertex where it was.
  Fail("MX_VERTEX_set_precision", MX_ERROR_failed, {.times = kAlways});
  EXPECT_FALSE(FitVertexToGeom(corner, off, 1e-5));
  ClearFailures();
  EXPECT_EQ(Digest(), before);
}

TEST_F(VertexEdits, TheGapToTheCurvesAtAVertex) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_VERTEX_t corner = VertexAt(sheet, {0.1, 0, 0});
  double gap = 1.0;
  ASSERT_EQ(VertexGapToEdgeCurves(corner, gap, false), 1);
  EXPECT_LT(gap, 1e-12);
  ShiftCurve(Edges(sheet)[0], {0, 3e-6, 0});
  ASSERT_EQ(VertexGapToEdgeCurves(corner, gap, false), 1);
  EXPECT_NEAR(gap, 3e-6, 1e-12);
}

TEST_F(VertexEdits, AFinsIntervalOnACurveComesFromItsVertices) {
  const Tags fins = Fins(Edges(RectangleSheet())[0]);
  MX_INTERVAL_t interval{};
  // Along the line from (0.02, 0) through (0.1, 0): the fin runs from 0 to 0.1 in x.
  ASSERT_TRUE(VertexDistanceToEdgeCurve(fins[0], NewLine({0.02, 0, 0}, {0.1, 0, 0}), interval));
  EXPECT_NEAR(interval.low, -0.02, 1e-12);
  EXPECT_NEAR(interval.high, 0.08, 1e-12);
  // A line that runs the other way gives no increasing interval.
  EXPECT_FALSE(VertexDistanceToEdgeCurve(fins[0], NewLine({0.1, 0, 0}, {0, 0, 0}), interval));
  // An end whose vertex cannot be placed on the curve gives no interval.
  Fail("MX_POINT_ask", MX_ERROR_failed);
  EXPECT_FALSE(VertexDistanceToEdgeCurve(fins[0], NewLine({0.02, 0, 0}, {0.1, 0, 0}), interval));
  EXPECT_EQ(ClearFailures(), 1);

  // A ring fin takes a whole periodic curve, and a fin across the seam gets past it.
  const MX_FIN_t ring = Fins(Edges(CylinderBody(0.02, 0.05))[0])[0];
  const MX_CURVE_t circle = NewCircle({0, 0, 0}, {0, 0, 1}, 0.02);
  ASSERT_TRUE(VertexDistanceToEdgeCurve(ring, circle, interval));
  EXPECT_NEAR(interval.high - interval.low, 2 * M_PI, 1e-9);
  EXPECT_FALSE(VertexDistanceToEdgeCurve(ring, NewLine({0, 0, 0}, {1, 0, 0}), interval));
}

TEST_F(VertexEdits, AVertexThatCannotGrowMergesTheShortEdgesInTheWayFirst) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t edge = AddShortEdge(Edges(sheet)[0], 5e-6);
  const MX_VERTEX_t corner = EndsOf(edge)[1];
  ASSERT_OK(MX_STANDIN_force_precision(corner, 5e-6));
  // The sphere that would take in the line holds the far end of the short edge.
  const MX_CURVE_t line = NewLine({0.1 - 2e-5, 0, 0}, {0.1 - 2e-5, 1, 0});
  ASSERT_TRUE(FitVertexToGeom(corner, line, 5e-5));
  EXPECT_FALSE(Exists(edge));
  // The precision set directly is that of the sphere round the old one and the target.
  EXPECT_NEAR(Precision(corner), 1.25125e-5, 1e-11);
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(VertexEdits, AVertexIsNotFittedWhenTheEdgeInTheWayIsTooLongToMerge) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t edge = AddShortEdge(Edges(sheet)[0], 2e-4);
  const MX_VERTEX_t corner = EndsOf(edge)[1];
  ASSERT_OK(MX_STANDIN_force_precision(corner, 5e-6));
  // The sphere that would take in the line holds the far end of an edge too long to merge away.
  const MX_CURVE_t line = NewLine({0.1 - 4e-4, 0, 0}, {0.1 - 4e-4, 1, 0});
  const auto before = Digest();
  EXPECT_FALSE(FitVertexToGeom(corner, line, 5e-4));
  EXPECT_TRUE(Exists(edge));
  EXPECT_EQ(Digest(), before);
}

TEST_F(VertexEdits, TwoEdgesWithinATolerancesAreKnittedAfterGrowingTheirPrecisions) {
  for (const bool checkFaces : {false, true}) {
    SCOPED_TRACE(checkFaces);
    const MX_BODY_t cracked = PolygonSheet({{0.5, 0, 0},
                                            {0.5, 0.5, 0},
                                            {0.5 + 1e-6, 0, 0},
                                            {1, 0, 0},
                                            {1, 1, 0},
                                            {0, 1, 0},
                                            {0, 0, 0}});
    const Tags sides = Edges(cracked);
    ASSERT_TRUE(MergeEdgesWithinTolerance(sides[0], sides[1], 1e-5, true, checkFaces, true));
    EXPECT_FALSE(Exists(sides[1]));
    EXPECT_THAT(cracked, ChecksClean());
  }
}

TEST_F(VertexEdits, ADriftedVertexReturnsToWhereItsCurvesMeet) {
  const MX_BODY_t block = Block();
  const MX_VERTEX_t corner = VertexAt(block, {0.1, 0.1, 0.1});
  DisplaceVertex(corner, {2e-6, -1e-6, 1e-6});
  EXPECT_THAT(block, ::testing::Not(ChecksClean()));
  const auto before = Digest();
  EXPECT_FALSE(RecomputeVertexPoint(corner, kCurrentBehaviour, 1e-6));
  EXPECT_EQ(Digest(), before);

  ASSERT_TRUE(RecomputeVertexPoint(corner, kCurrentBehaviour, 1e-4));
  EXPECT_LT(Distance(Position(corner), MX_VECTOR_t{0.1, 0.1, 0.1}), 1e-9);
  EXPECT_THAT(block, ChecksClean());

  // Curves that do not meet give no point.
  MX_VECTOR_t point{};
  EXPECT_FALSE(IntersectCurvesAtVertex(corner, NewLine({0, 0, 0}, {1, 0, 0}), {0, 1},
                                       NewLine({0, 1, 0}, {1, 1, 0}), {0, 1}, 0, point));
}

}  // namespace
}  // namespace mendrix
