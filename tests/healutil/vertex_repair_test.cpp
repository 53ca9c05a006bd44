// Moving vertices to their curves, optimising them, and growing them for a new edge curve.
#include <vector>

#include <gmock/gmock.h>

#include <vormel/face_change.h>
#include <vormel/standin_bodies.h>

#include "core/healutil/precision/vertex_growth.h"
#include "core/healutil/precision/vertex_optimisation.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using VertexRepair = OperationTest;

constexpr MX_VECTOR_t kOrigin{0, 0, 0};

TEST_F(VertexRepair, ADisplacedVertexReturnsToWhereItsCurvesMeet) {
  for (const bool byRecentring : {false, true}) {
    SCOPED_TRACE(byRecentring ? "re-centred" : "repaired");
    const MX_BODY_t block = Block();
    const MX_VERTEX_t corner = VertexAt(block, kOrigin);
    // Moving along both x and y takes the vertex off all three of its curves. A move along x alone
    // would leave it on the edge that runs that way.
    DisplaceVertex(corner, {1e-5, 1e-5, 0});
    ASSERT_THAT(block, ::testing::Not(ChecksClean()));
    double precision = 0;
    // Both routes have to give the same result. The vertex travels about 1.4e-5 back to the
    // corner, so the 1e-5 passed to the re-centring is not a limit on how far it may move.
    EXPECT_TRUE(byRecentring ? RecentreVertexOnCurveEnds(corner, 0.0, 1e-5, true, precision)
                             : RepairVertexPrecision(corner, true));
    EXPECT_LT(Distance(Position(corner), kOrigin), 1e-8);
    EXPECT_LE(Precision(corner), 2e-8);
    EXPECT_THAT(block, ChecksClean());
  }
}

TEST_F(VertexRepair, CurvesThatMissEachOtherFarBeyondTheToleranceLeaveTheVertexAlone) {
  const MX_BODY_t block = Block();
  // The curve now passes 1e-4 from each of the other two edges at the corner, a hundred times the
  // tolerance of 1e-6 used below.
  ShiftCurve(EdgeAt(block, {0.05, 0, 0}), {0, 1e-4, 1e-4});
  const MX_VERTEX_t corner = VertexAt(block, kOrigin);
  const auto before = Digest();
  // Starts at 1, so that the zero checked below shows that a failed call resets it.
  double precision = 1;
  EXPECT_FALSE(RecentreVertexOnCurveEnds(corner, 0.0, 1e-6, false, precision));
  EXPECT_EQ(precision, 0.0);
  EXPECT_EQ(Digest(), before);
}

TEST_F(VertexRepair, TheKernelShrinksAVertexToWhatItsCurvesNeed) {
  const MX_BODY_t block = Block();
  const MX_VERTEX_t corner = VertexAt(block, kOrigin);
  // The curves still meet exactly at the corner, so all of this precision is slack that can be
  // taken away.
  ASSERT_OK(MX_STANDIN_force_precision(corner, 1e-4));
  EXPECT_TRUE(OptimiseVertexTolerance(corner, 1e-6, false));
  EXPECT_LT(Precision(corner), 1e-7);
  // A tag that is not a vertex is turned down with false.
  EXPECT_FALSE(OptimiseVertexTolerance(Edges(block)[0], 1e-6, false));

  // The call above has already shrunk the vertex, so it is loosened again to give the second
  // function something to do.
  ASSERT_OK(MX_STANDIN_force_precision(corner, 1e-4));
  // Success is 0 here, whereas OptimiseVertexTolerance answers true. Testing this result as a
  // truth value would read it the wrong way round.
  EXPECT_EQ(OptimiseVertex(corner, 1e-6), 0);
  EXPECT_LT(Precision(corner), 1e-7);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(VertexRepair, AVertexThatTheKernelRefusesIsLeftAsItWas) {
  const MX_BODY_t block = Block();
  const MX_VERTEX_t corner = VertexAt(block, kOrigin);
  const auto before = Digest();
  // The raised precision goes with the refused optimisation.
  Fail("MX_VERTEX_optimise", MX_ERROR_failed);
  EXPECT_FALSE(OptimiseVertexTolerance(corner, 1e-5, false));
  // Shows that the injected failure was reached. Without this check, a call that gave up earlier
  // for another reason would pass as well.
  EXPECT_GT(ClearFailures(), 0);
  EXPECT_EQ(Digest(), before);

  // A point that cannot be attached leaves the old one in place and no new one behind.
  DisplaceVertex(corner, {1e-5, 1e-5, 0});
  // Counted after the displacement, which may itself change the number of points, so that only the
  // re-centring is measured.
  const int points = EntityCount(MX_CLASS_point);
  Fail("MX_VERTEX_attach_points", MX_ERROR_failed);
  double precision = 1;
  EXPECT_FALSE(RecentreVertexOnCurveEnds(corner, 0.0, 1e-5, true, precision));
  EXPECT_GT(ClearFailures(), 0);
  EXPECT_EQ(precision, 0.0);
  // A point made for the move has to be deleted again when it cannot be attached, or each failed
  // attempt would leave one behind.
  EXPECT_EQ(EntityCount(MX_CLASS_point), points);
  EXPECT_LT(Distance(Position(corner), MX_VECTOR_t{1e-5, 1e-5, 0}), 1e-12);
}

TEST_F(VertexRepair, EdgesAndTheirVerticesAreOptimisedTogether) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(edge, 1e-4);
  bool changed = false;
  // Here 1 goes with success, in contrast to the 0 of OptimiseVertex.
  EXPECT_EQ(OptimiseEdgesAndVertices({edge}, &changed), 1);
  EXPECT_TRUE(changed);
  EXPECT_LT(Precision(edge), 1e-4);
  for (const MX_VERTEX_t vertex : Vertices(edge)) EXPECT_LT(Precision(vertex), 1e-4);
  EXPECT_THAT(block, ChecksClean());
}

// A pyramid one of whose sides has moved 2e-6 out in a reported face change, so that its apex
// needs a precision of about 1.5e-6.
MX_BODY_t PyramidWithMovedSide() {
  // Four sides meet at the apex but three planes already fix a point, so moving one side leaves no
  // point common to all four. The base corners have three faces each and can still be met exactly.
  const MX_BODY_t pyramid =
      Polyhedron({{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1, 0}, {0, 0.1, 0}, {0.05, 0.05, 0.05}},
                 {{0, 3, 2, 1}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
  const MX_FACE_t side = Faces(pyramid)[1];
  const int index = 0;
  const MX_CHANGE_replace_o_t replacing = MX_CHANGE_replace_o_defaults;
  MX_FACE_change_t change = MX_FACE_change_defaults;
  change.kind = MX_CHANGE_replace;
  // The side lies in the plane y = z. Starting the new plane 2e-6 along -y with the same normal
  // moves it 2e-6 / sqrt(2), about 1.4e-6, away from the old apex.
  change.surf = NewPlane({0, -2e-6, 0}, {0, -1, 1});
  change.sense = true;
  // The change holds a pointer to these options, so they have to outlive the call that makes the
  // change.
  change.replace_options = &replacing;
  MX_FACE_change_o_t options = MX_FACE_change_o_defaults;
  // OptimiseVerticesWithReport is given no body. It learns from this report what has changed, so
  // without it the moved side would go unnoticed.
  options.report = MX_CHANGE_REPORT_on;
  MX_TOPOL_local_r_t result{};
  EXPECT_OK(MX_FACE_change(1, &side, &index, 1, &change, 1e-5, &options, nullptr, &result));
  EXPECT_OK(MX_TOPOL_local_r_f(&result));
  return pyramid;
}

TEST_F(VertexRepair, TheVerticesThatAChangeLeftTooLooseAreOptimisedOrListed) {
  MX_BODY_t pyramid = PyramidWithMovedSide();
  const MX_VERTEX_t apex = VertexAt(pyramid, {0.05, 0.05, 0.05});
  bool tooLarge = false;
  std::vector<int> unresolved;
  // The apex needs about 1.5e-6, more than the limit of 1e-7, so it is flagged and listed. The
  // result is 1 even so: callers have to read the flag and the list to learn of vertices left too
  // loose.
  EXPECT_EQ(OptimiseVerticesWithReport(1e-7, &tooLarge, true, &unresolved), 1);
  EXPECT_TRUE(tooLarge);
  EXPECT_THAT(unresolved, ::testing::Contains(apex));
  // The report has been read.
  unresolved.clear();
  EXPECT_EQ(OptimiseVerticesWithReport(1e-7, &tooLarge, true, &unresolved), 1);
  // The flag was true after the first call, so the second call has written it afresh.
  EXPECT_FALSE(tooLarge);
  EXPECT_TRUE(unresolved.empty());

  // The first report has been used up, so a new pyramid is needed to produce another. This time
  // the limit of 1e-5 is above what the apex needs.
  pyramid = PyramidWithMovedSide();
  EXPECT_EQ(OptimiseVerticesWithReport(1e-5, &tooLarge, true, &unresolved), 1);
  EXPECT_FALSE(tooLarge);
  EXPECT_TRUE(unresolved.empty());
  EXPECT_THAT(pyramid, ChecksClean());
}

TEST_F(VertexRepair, TheOpenEdgesOfASheetAreOptimisedTowardsAPrecision) {
  // A solid block has no open edges, and that counts as success, not as an error.
  EXPECT_TRUE(SetVertexPrecisionAndOptimise(Block(), 1e-5, kCurrentBehaviour));
  const MX_BODY_t sheet = RectangleSheet();
  EXPECT_TRUE(SetVertexPrecisionAndOptimise(sheet, 1e-5, kCurrentBehaviour));
  EXPECT_THAT(sheet, ChecksClean());

  bool tooLarge = true;
  std::vector<int> unresolved;
  // No face change is made in this test. The call gives 1 all the same and overwrites the true in
  // the flag.
  EXPECT_EQ(OptimiseVerticesWithReport(1e-6, &tooLarge, true, &unresolved), 1);
  EXPECT_FALSE(tooLarge);
  EXPECT_TRUE(unresolved.empty());
}

TEST_F(VertexRepair, VerticesGrowToWhereANewCurveCrossesTheirNeighbours) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  const MX_CURVE_t moved = NewLine({0, 1e-6, 0}, {0.1, 1e-6, 0});
  const auto before = Digest();
  // The new curve is 1e-6 from the old corners, more than a tolerance of 1e-7 allows for, so
  // nothing may change.
  EXPECT_FALSE(RefitMergedEdgeCurve(edge, moved, 1e-7));
  EXPECT_EQ(Digest(), before);

  ASSERT_TRUE(RefitMergedEdgeCurve(edge, moved, 1e-5));
  for (const MX_VERTEX_t vertex : Vertices(edge)) {
    // The new line crosses the edges along y at y = 1e-6, at x = 0 or x = 0.1 depending on the
    // end.
    const MX_VECTOR_t crossing{Position(vertex).x < 0.05 ? 0.0 : 0.1, 1e-6, 0};
    EXPECT_LE(Distance(Position(vertex), crossing), Precision(vertex) + 1e-12);
    // A vertex that stayed at its corner would need 1e-6 to reach the crossing. Moved halfway
    // between the two, it needs only about 5e-7, so this bound checks that it moves as well as
    // grows.
    EXPECT_LT(Precision(vertex), 1e-6);
  }
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(VertexRepair, ACurveAlongsideATolerantNeighbourWithinItsPrecisionNeedsNoGrowth) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(EdgeAt(block, {0, 0.05, 0}), 1e-5);
  const MX_VERTEX_t corner = VertexAt(block, kOrigin), far = VertexAt(block, {0.1, 0, 0});
  // Read after the neighbour has become tolerant, since that may already have raised the precision
  // of its vertices. Only a change made by the refit should count.
  const double cornerPrecision = Precision(corner);
  // The line runs 1e-6 above the old edge, a tenth of the precision of the neighbour along y.
  const MX_CURVE_t moved = NewLine({0, 0, 1e-6}, {0.1, 0, 1e-6});
  EXPECT_TRUE(RefitMergedEdgeCurve(edge, moved, 1e-4));
  EXPECT_EQ(Position(corner).x, 0.0);
  // Compared exactly, since the corner must not be touched at all, not just changed very little.
  EXPECT_EQ(Precision(corner), cornerPrecision);
  // Only the exact neighbour at the far end is crossed outside a vertex.
  EXPECT_LE(Distance(Position(far), {0.1, 0, 1e-6}), Precision(far) + 1e-12);
  EXPECT_LT(Precision(far), 1e-6);
}

// A new curve that starts off a tolerant neighbour and crosses it: the vertex takes in the curve
// up to where it comes within the neighbour's precision.
TEST_F(VertexRepair, AVertexHoldsANewCurveUntilItRunsAlongsideATolerantNeighbour) {
  // The vertex has to take in a stretch of curve about 0.017 long, which needs a radius of over
  // 0.008. The first tolerance is too small for that and the second is ample.
  for (const double tolerance : {1e-3, 0.1}) {
    SCOPED_TRACE(tolerance);
    const MX_BODY_t block = Block();
    const MX_EDGE_t neighbour = EdgeAt(block, {0, 0.05, 0});
    MakeTolerant(neighbour, 1e-5);
    const MX_FIN_t fin = Fins(neighbour)[0];
    // The start of the fin, which is the vertex that grows when isNext is true.
    const MX_VERTEX_t shared = EndsOf(fin)[0];
    const MX_VECTOR_t start = Position(shared);
    // The edge is 0.1 long, so dividing by 0.1 gives a unit vector and the result is half the
    // edge, 0.05.
    const MX_VECTOR_t along = 0.05 * (Position(EndsOf(fin)[1]) - start) / 0.1;
    const MX_VECTOR_t off{0, 0, 3e-5};
    // Within 1e-5 of the neighbour from a third to two thirds of the way.
    const MX_VECTOR_t away = start + off, entry = start + along / 3 + off / 3;
    const MX_VECTOR_t end = start + along - off;
    const MX_CURVE_t curve = NewLine(away, end);
    // A line's parameter is the distance from its first point, so the interval runs from zero to
    // the length of the curve.
    const MX_INTERVAL_t interval{0, Distance(away, end)};
    const auto before = Digest();
    bool failed = false;
    // The result is true in both passes. That the tolerance was too small is told only by
    // `failed`, so both have to be checked.
    ASSERT_TRUE(GrowTolerantNeighbourVertices(fin, /*isNext=*/true, 1e-5, curve, /*positive=*/false,
                                              interval, tolerance, failed));
    if (tolerance < 0.01) {
      EXPECT_TRUE(failed);
      EXPECT_EQ(Digest(), before);
      continue;
    }
    EXPECT_FALSE(failed);
    for (const MX_VECTOR_t& held : {away, entry})
      EXPECT_LE(Distance(Position(shared), held), Precision(shared) + 1e-9);
    // The vertex must not swallow the whole curve. Beyond the entry point the neighbour's own
    // precision covers it, so the far end, about 0.05 away, stays outside.
    EXPECT_GT(Distance(Position(shared), end), Precision(shared));
  }
}

}  // namespace
}  // namespace mendrix
