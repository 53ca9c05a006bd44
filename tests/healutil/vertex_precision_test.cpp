// Where vertices belong, and how tight edge and vertex precisions can be.
#include <vector>

#include <gmock/gmock.h>

#include <vormel/attach.h>
#include <vormel/standin_bodies.h>

#include "core/healutil/precision/curve_ends_at_vertex.h"
#include "core/healutil/precision/edge_check_faults.h"
#include "core/healutil/precision/edge_precision_lowering.h"
#include "core/healutil/precision/precision_tightening.h"
#include "core/healutil/precision/vertex_positions.h"
#include "kernel/values/vector.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using VertexPrecision = OperationTest;

constexpr MX_VECTOR_t kOrigin{0, 0, 0};

// Gives the edge a straight curve that runs from its end to its start.
void RunAgainstCurve(MX_EDGE_t edge) {
  // The ends are those of the edge itself, so the line built from them runs the other way from the
  // edge.
  const auto [start, end] = EndsOf(edge);
  const MX_CURVE_t line = NewLine(Position(end), Position(start));
  RemoveGeometry(edge);
  // With a false sense the edge runs against its curve. The line goes from end to start, so the
  // edge still goes from start to end and its vertices keep their roles. A true sense would
  // contradict the vertices.
  MX_LOGICAL_t sense = false;
  MX_EDGE_attach_curves_2_o_t options{};
  options.have_senses = true;
  options.senses = &sense;
  ASSERT_OK(MX_EDGE_attach_curves_2(1, &edge, &line, &options, nullptr));
}

TEST_F(VertexPrecision, ADisplacedCornerIsFoundWhereItsCurvesMeet) {
  const MX_BODY_t block = Block();
  const MX_VERTEX_t corner = VertexAt(block, kOrigin);
  // The vertex is now about 2.2e-6 from the place where its three edge curves meet. The 1e-9 bound
  // below can therefore be met only by a position taken from the curves, not by the vertex's own
  // point.
  DisplaceVertex(corner, {2e-6, 1e-6, 0});
  MX_VECTOR_t position{};
  double radius = 0;
  ASSERT_TRUE(ChooseVertexPositionAll(corner, position, radius, /*firstPairOnly=*/false));
  EXPECT_LT(Distance(position, kOrigin), 1e-9);
  EXPECT_LE(radius, 1e-8);

  // Without its own edges there is nothing to go by.
  std::vector<MX_VECTOR_t> ends;
  // Three edges meet at a corner of a block and each has one end there, hence three ends.
  EXPECT_TRUE(CollectVertexCurveEndsAll(corner, ends, true, true));
  EXPECT_EQ(ends.size(), 3u);
  // Both lists start with an entry, so that finding them empty shows that the failed call cleared
  // them.
  std::vector<MX_VECTOR_t> positions{{1, 1, 1}};
  std::vector<double> radii{1};
  // The second entry is an edge, not a vertex. It fails the call as a whole: no position is handed
  // back even for the corner, which could be placed on its own above.
  EXPECT_FALSE(ComputeVertexPositions({corner, Edges(block)[0]}, 0, positions, radii, true));
  EXPECT_TRUE(positions.empty());
  EXPECT_TRUE(radii.empty());
}

// A half disc: its arc's circle and its diameter's line meet at both corners, equally closely, so
// each corner is found where its own curves meet, not at the other corner.
TEST_F(VertexPrecision, ACornerIsFoundWhereItsCurvesMeetNearIt) {
  constexpr double kRadius = 0.02;
  for (const bool displaced : {false, true}) {
    SCOPED_TRACE(displaced ? "displaced" : "in place");
    BodyTables tables;
    const int right = tables.AddVertex({kRadius, 0, 0}), left = tables.AddVertex({-kRadius, 0, 0});
    // The arc runs from right to left and the diameter back from left to right, so that the two
    // close into one loop round the face.
    const int arc = tables.AddEdge(right, left, NewCircle(kOrigin, {0, 0, 1}, kRadius));
    const int diameter = tables.AddEdge(left, right, NewLine({-kRadius, 0, 0}, {kRadius, 0, 0}));
    tables.AddLoop(tables.AddFace(NewPlane(kOrigin, {0, 0, 1})), {{arc}, {diameter}});
    const MX_BODY_t halfDisc = tables.Build(MX_BODY_type_sheet);
    ASSERT_THAT(halfDisc, ChecksClean());
    for (const MX_VERTEX_t corner : Vertices(halfDisc)) {
      // Taken before the vertex is displaced, since this is the place that must be found again.
      const MX_VECTOR_t where = Position(corner);
      // The z part lifts the vertex out of the plane that holds both curves, so it is off the line
      // and the circle alike.
      if (displaced) DisplaceVertex(corner, {2e-6, 1e-6, 1e-6});
      MX_VECTOR_t position{};
      double radius = 0;
      ASSERT_TRUE(ChooseVertexPositionAll(corner, position, radius, /*firstPairOnly=*/false));
      // The other crossing is 0.04 away, so picking the wrong one of the two fails this by a wide
      // margin.
      EXPECT_LT(Distance(position, where), 1e-9);
    }
  }
}

TEST_F(VertexPrecision, TheOnlyEdgeEndsAtItsOwnVertexWhicheverWayItsCurveRuns) {
  for (const bool against : {false, true}) {
    SCOPED_TRACE(against ? "against its curve" : "with its curve");
    const MX_BODY_t wire = Wire({{0, 0, 0}, {0.1, 0.02, 0}});
    const MX_EDGE_t edge = Edges(wire)[0];
    if (against) RunAgainstCurve(edge);
    std::vector<MX_VECTOR_t> positions;
    std::vector<double> radii;
    // The results come in the order of the vertices handed in: entry i of both lists belongs to
    // vertex i. A mix-up of start and end would show as an error of the edge's whole length.
    ASSERT_TRUE(ComputeVertexPositions(Vertices(edge), 0, positions, radii, false));
    for (std::size_t i = 0; i < positions.size(); ++i) {
      EXPECT_LT(Distance(positions[i], Position(Vertices(edge)[i])), 1e-12);
      // With one edge at each vertex there is no second curve to disagree with, and the radius is
      // exactly 1e-8.
      EXPECT_EQ(radii[i], 1e-8);
    }
  }
}

TEST_F(VertexPrecision, WithoutCurveEndsTheClosestPointsStandInFromRelease28) {
  const MX_BODY_t wire = Wire({{0, 0, 0}, {0.1, 0, 0}});
  const MX_EDGE_t edge = Edges(wire)[0];
  std::vector<MX_VECTOR_t> ends;
  // The wire's only edge is the one passed beside the vertex, so no other edge can supply an end.
  // The call fails here, but succeeds below at 270000 with an empty list. Callers that support
  // both must look at the list as well as the result.
  EXPECT_FALSE(CollectVertexCurveEnds(Vertices(edge)[0], edge, ends, true, true));
  UseBehaviour(270000);
  EXPECT_TRUE(CollectVertexCurveEnds(Vertices(edge)[0], edge, ends, true, true));
  EXPECT_TRUE(ends.empty());
}

TEST_F(VertexPrecision, AVertexIsTightenedInPlaceOrMovedToItsCurvesWithItsPrecision) {
  for (const bool recentre : {false, true}) {
    SCOPED_TRACE(recentre ? "re-centred" : "in place");
    const MX_BODY_t block = Block();
    const MX_VERTEX_t corner = VertexAt(block, kOrigin);
    DisplaceVertex(corner, {1e-5, 0, 0});
    // The forced precision is ten times the displacement, so it covers the error and leaves room
    // to tighten.
    ASSERT_OK(MX_STANDIN_force_precision(corner, 1e-4));
    ASSERT_TRUE(TightenVertexPrecision(corner, kCurrentBehaviour, {1.3, 1e-7}, recentre));
    // The edge along x ends where the vertex projects onto it, the others at the corner.
    if (recentre) {
      // The curve ends lie at x = 1e-5 and at x = 0. The smallest sphere that holds both is
      // centred halfway, at 5e-6, with a radius of 5e-6.
      EXPECT_LT(Distance(Position(corner), {5e-6, 0, 0}), 1e-9);
      EXPECT_NEAR(Precision(corner), 5e-6, 2e-8);
    } else {
      // The comparison is exact because the point must not be touched. From x = 1e-5 the farthest
      // curve end is the one at the origin, so the precision has to stay at 1e-5, twice what
      // re-centring needs.
      EXPECT_EQ(Position(corner).x, 1e-5);
      EXPECT_NEAR(Precision(corner), 1e-5, 2e-8);
    }
    EXPECT_THAT(block, ChecksClean());
  }
}

// The kernel takes no tolerant precision below 2e-8: the edge is left as it was.
TEST_F(VertexPrecision, CurvesThatAgreeAskForTheResolutionWhichTheKernelMayRefuse) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(edge, 1e-4);
  const auto before = Digest();
  // Starts as true, so that the false checked below must have been written by the call.
  bool changed = true;
  EXPECT_FALSE(TightenEdgePrecision(edge, kCurrentBehaviour, {3.0, 1e-6}, {}, &changed));
  EXPECT_FALSE(changed);
  // The same edge is now reached through one of its faces, and the refusal has to come back
  // through that route too.
  EXPECT_FALSE(TightenFacePrecisions(Faces(edge)[0], kCurrentBehaviour, {3.0, 1e-6}));
  EXPECT_EQ(Digest(), before);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(VertexPrecision, ATolerantEdgeGetsANominalCurveInPlaceOfItsFinCurves) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(edge, 1e-4);
  // Noted before the reset, which replaces them. Afterwards the old curves are needed for
  // comparison.
  const Tags finCurves{CurveOf(Fins(edge)[0]), CurveOf(Fins(edge)[1])};
  const auto before = Digest();
  // Attaching the nominal curve fails once, during the first reset. The edge must then be as it
  // was, fin curves included. The failure is used up by that call, so the second reset goes
  // through.
  Fail("MX_EDGE_attach_curve_nmnl", MX_ERROR_failed);
  bool changed = true;
  EXPECT_FALSE(ResetEdgePrecision(edge, kCurrentBehaviour, 1e-8, &changed));
  EXPECT_FALSE(changed);
  EXPECT_EQ(Digest(), before);

  ASSERT_TRUE(ResetEdgePrecision(edge, kCurrentBehaviour, 1e-8, &changed));
  EXPECT_TRUE(changed);
  MX_CURVE_t nominal = 0;
  ASSERT_OK(MX_EDGE_ask_curve_nmnl(edge, &nominal));
  EXPECT_NE(nominal, 0);
  // The kernel makes new fin curves from it.
  for (const MX_FIN_t fin : Fins(edge))
    EXPECT_THAT(finCurves, ::testing::Not(::testing::Contains(CurveOf(fin))));
  EXPECT_LE(Precision(edge), 6e-8);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(VertexPrecision, FacesAreTightenedByTheKernelsResetToo) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(edge, 1e-4);
  // Both faces share the tolerant edge, so the edge is met once from each side.
  const std::vector<int> faces{Faces(edge)[0], Faces(edge)[1]};
  EXPECT_TRUE(TightenFacesPrecisions(faces, kCurrentBehaviour, {1.2, 1e-6}, /*byReset=*/true));
  EXPECT_LT(Precision(edge), 1e-7);
  // The end vertices have to come down with the edge, not just the edge itself.
  for (const MX_VERTEX_t vertex : Vertices(edge)) EXPECT_LT(Precision(vertex), 1e-6);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(VertexPrecision, OlderReleasesRebuildATolerantEdgeWithoutAMarkFirst) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(edge, 1e-4);
  // The version is passed as an argument, so the older route is taken without changing the
  // behaviour set for the rest of the test.
  EXPECT_TRUE(ResetEdgePrecisionLegacy(edge, 290000, 1e-8));
  MX_CURVE_t nominal = 0;
  ASSERT_OK(MX_EDGE_ask_curve_nmnl(edge, &nominal));
  EXPECT_NE(nominal, 0);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(VertexPrecision, TheKernelsResetIsKeptWhenTheCurveStaysWithinTheTolerance) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(edge, 1e-5);
  const auto before = Digest();
  // Asked with 1e-5, the value the edge has just been given, the call reports false and alters
  // nothing. Asked with a tenth of that, it succeeds.
  EXPECT_FALSE(TryLowerEdgePrecision(edge, 1e-5, 1e-6));
  EXPECT_EQ(Digest(), before);
  EXPECT_TRUE(TryLowerEdgePrecision(edge, 1e-6, 1e-6));
  // The edge does not stop at the 1e-6 asked for. It ends below 2e-8, the least that the kernel
  // takes as a tolerant precision, so it is no longer tolerant.
  EXPECT_EQ(Precision(edge), 5e-9);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(VertexPrecision, ATolerantEdgeIsLoweredToTheDeviationOfItsCurves) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(edge, 1e-6);
  bool changed = false;
  ASSERT_TRUE(SetEdgePrecisionByDeviation(edge, kCurrentBehaviour, &changed));
  EXPECT_TRUE(changed);
  // The narrow margin ties the result to the measured deviation. At 5.5e-8 it is above the
  // kernel's 2e-8 limit, so it can be set.
  EXPECT_NEAR(Precision(edge), 5.5e-8, 1e-9);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(VertexPrecision, AnEdgeOffItsFacesIsMadeValidOrLeftAsItWas) {
  for (const int version : {kCurrentBehaviour, 150000}) {
    SCOPED_TRACE(version);
    const MX_BODY_t block = Block();
    const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
    // The edge lies where the planes y = 0 and z = 0 meet. Moving its curve in both directions
    // takes it 1e-5 off each face and about 1.4e-5 from its old line, beyond a tolerance of 1e-6
    // but well within 1e-4.
    ShiftCurve(edge, {0, 1e-5, 1e-5});
    ASSERT_THAT(block, ::testing::Not(ChecksClean()));
    const auto before = Digest();
    // The tolerance of the next call would be large enough, as the last call of this pass shows,
    // so it is the failed reset that makes it give up and restore the edge.
    Fail("MX_EDGE_reset_precision_2", MX_ERROR_failed);
    EXPECT_FALSE(FixEdgeCheckFaults(edge, true, 1e-4, version));
    EXPECT_EQ(Digest(), before);
    // No precision within this tolerance covers the curve.
    EXPECT_FALSE(FixEdgeCheckFaults(edge, true, 1e-6, version));
    EXPECT_EQ(Digest(), before);

    const std::vector<MX_VECTOR_t> corners{Position(Vertices(edge)[0]),
                                           Position(Vertices(edge)[1])};
    EXPECT_TRUE(FixEdgeCheckFaults(edge, true, 1e-4, version));
    EXPECT_THAT(block, ChecksClean());
    // A fix may move the end vertices, but by no more than the tolerance it was given.
    for (int i = 0; i < 2; ++i) EXPECT_LE(Distance(Position(Vertices(edge)[i]), corners[i]), 1e-4);
  }
}

TEST_F(VertexPrecision, AnEdgeWhosePrecisionsCannotBeAskedIsNotFixed) {
  for (const char* query : {"MX_EDGE_ask_precision", "MX_VERTEX_ask_precision"}) {
    SCOPED_TRACE(query);
    const MX_BODY_t block = Block();
    const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
    ShiftCurve(edge, {0, 1e-5, 1e-5});
    const auto before = Digest();
    // The query fails however often it is asked, so a repeated attempt cannot get past it. The
    // damage and tolerance are those that the test before this one repairs.
    Fail(query, MX_ERROR_failed, {.times = kAlways});
    EXPECT_FALSE(FixEdgeCheckFaults(edge, true, 1e-4, kCurrentBehaviour));
    // Cleared within the pass, so that the next block is built and damaged without this failure in
    // force.
    ClearFailures();
    EXPECT_EQ(Digest(), before);
  }
}

TEST_F(VertexPrecision, AMergedVertexKeepsTheLargerStartAndASphereAroundBoth) {
  const MX_BODY_t block = Block();
  const MX_VERTEX_t kept = VertexAt(block, kOrigin), gone = VertexAt(block, {0.1, 0, 0});
  VertexStates context;
  // The block supplies only the two tags. The records are written by hand and need not match it:
  // the second is centred at x = 2e-5, although its vertex is at x = 0.1.
  context.records[kept] = {3, 1e-6, kOrigin, 3, 1e-6, kOrigin};
  context.records[gone] = {4, 1e-5, {2e-5, 0, 0}, 4, 1e-5, {2e-5, 0, 0}};
  MergeVertexRecords(context, kept, gone);
  const VertexState& merged = context.records.at(kept);
  // The initial count and precision are each the larger of the two: 4 out of 3 and 4, and 1e-5 out
  // of 1e-6 and 1e-5.
  EXPECT_EQ(merged.initialEdgeCount, 4);
  EXPECT_EQ(merged.initialPrecision, 1e-5);
  // Along x the spheres reach from -1e-6 to 1e-6 and from 1e-5 to 3e-5. One sphere round both
  // spans -1e-6 to 3e-5, which is 3.1e-5 across, so its radius is 1.55e-5.
  EXPECT_NEAR(merged.sphereRadius, 1.55e-5, 1e-12);
  // Unlike the initial count, this one does not become the larger 4.
  EXPECT_EQ(merged.sphereEdgeCount, 3);
}

}  // namespace
}  // namespace mendrix
