// Merging vertices, zipping and knitting: each must leave a clean body.
#include <gmock/gmock.h>

#include <vormel/euler.h>

#include "kernel/edge/knit.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/zip.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/library/fault_count.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix::ToMXApi {
namespace {

using namespace support;
using namespace ::testing;

using EdgeJoining = OperationTest;

// A cube of side 1 whose top has a wedge cut off along the front edge: from the corner above the
// origin it opens to `width` on the right. The wedge is the last face.
MX_BODY_t CubeWithWedge(double width) {
  // Corner 8 lies on the right side of the top, `width` away from corner 5. With a width of 1e-6
  // the edge between corners 5 and 8 is 1e-6 long, and the wedge 4, 5, 8 is a triangle with two
  // sides of about 1.
  const Polygon corners{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},    {0, 0, 1},
                        {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {1, width, 1}};
  // Neighbouring faces must run along their common edge in opposite directions: the top goes from
  // 4 to 8 and the wedge from 8 to 4. The right face takes corner 8 in as a fifth corner, or the
  // short side of the wedge would have no partner. The wedge has to stay last because the test
  // takes it with `back()`.
  return Polyhedron(corners, {{0, 3, 2, 1},
                              {4, 8, 6, 7},
                              {0, 1, 5, 4},
                              {2, 3, 7, 6},
                              {0, 4, 7, 3},
                              {1, 2, 6, 8, 5},
                              {4, 5, 8}});
}

// Passes 0 as the face, so the zip has to find out by itself what lies between the edges. Where
// that is ambiguous, a test calls `Edge::Zip` directly and names the face.
int Zip(MX_EDGE_t first, MX_EDGE_t second, FaceNarrowness between,
        int version = kCurrentBehaviour) {
  return Edge::Zip(first, second, version, 0, between, /*underMark=*/true);
}

// `start` is the vertex that goes and `end` the one that stays. The edge is 1e-5 long, so a
// tolerance of 1e-6 refuses the merge and one of 1e-5 allows it.
TEST_F(EdgeJoining, MergingCollapsesAShortEdgeIntoOneCoveringVertex) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = AddShortEdge(Edges(block)[0], 1e-5);
  const auto [start, end] = EndsOf(edge);
  const MX_VECTOR_t corner = Position(end);

  const auto before = Digest();
  EXPECT_EQ(Edge::MergeVertices(edge, start,
                                {.fixPrecisions = true, .underMark = true, .tolerance = 1e-6}),
            MX_ERROR_no_unique_answer);
  // The refusal must come without a trace, since the same edge and vertices are used again for the
  // merge that succeeds.
  EXPECT_EQ(Digest(), before);

  ASSERT_OK(Edge::MergeVertices(edge, start,
                                {.fixPrecisions = true, .underMark = true, .tolerance = 1e-5}));
  EXPECT_THAT(Edges(block), SizeIs(12));
  EXPECT_FALSE(Exists(start));
  // The remaining vertex may move, but its precision must still reach the place where the corner
  // was.
  EXPECT_LE(Distance(Position(end), corner), Precision(end));
  EXPECT_EQ(FaultCount(block), 0);
}

// The failure stays in force for both calls, which differ in `underMark` alone. With it the
// refused precision undoes the merge and the edge is still there; without it the merge goes
// through and the edge is gone.
TEST_F(EdgeJoining, ARefusedPrecisionFailsAMergeOnlyWhenItIsStrict) {
  const MX_EDGE_t edge = AddShortEdge(Edges(Block())[0], 1e-5);
  Fail("MX_VERTEX_set_precision", MX_ERROR_bad_tolerance, {.times = kAlways});
  EXPECT_EQ(Edge::MergeVerticesOf(edge, true, {.fixPrecisions = true, .underMark = true}),
            MX_ERROR_no_unique_answer);
  ASSERT_TRUE(Exists(edge));
  EXPECT_OK(Edge::MergeVerticesOf(edge, true, {.fixPrecisions = true}));
  EXPECT_FALSE(Exists(edge));
}

// The second edge is 0.1 long, far more than the tolerance of 1e-6, yet the merge succeeds because
// its far end is dangling. The vertex must stay at {1, 0, 0}; one that moved halfway to cover both
// ends would be 0.05 off.
TEST_F(EdgeJoining, ADanglingEndIsNotCovered) {
  const MX_BODY_t wire = Wire({{0, 0, 0}, {1, 0, 0}, {1, 0.1, 0}});
  ASSERT_OK(
      Edge::MergeVerticesOf(Edges(wire)[1], true, {.fixPrecisions = true, .tolerance = 1e-6}));
  EXPECT_LT(Distance(Position(Vertices(wire)[1]), {1, 0, 0}), 1e-8);
}

// The sides of the wedge come in loop order: `sides[0]` and `sides[2]` are the long ones,
// `sides[1]` is the short one between them. Merging the short one away leaves a face of two edges,
// which the zip then removes.
TEST_F(EdgeJoining, ZippingUnslitsATwoEdgeFace) {
  const MX_BODY_t cube = CubeWithWedge(1e-6);
  const Tags sides = Edges(Faces(cube).back());
  // The long sides are up to 1e-6 apart, so a precision of 1e-5 lets either stand in for the
  // other.
  for (const MX_EDGE_t side : {sides[0], sides[2]}) MakeTolerant(side, 1e-5);
  ASSERT_OK(Edge::MergeVerticesOf(sides[1], true));

  const auto before = Digest();
  // Two refusals: the right pair with the wrong word on what lies between them, then a pair that
  // does not bound a common narrow face. Neither may alter the model, since the zip below goes on
  // from the same state.
  EXPECT_EQ(Zip(sides[0], sides[2], FaceNarrowness::kNotNarrow), MX_ERROR_unsuitable_entity);
  EXPECT_EQ(Zip(sides[0], EdgeAt(cube, {0.5, 1, 0}), FaceNarrowness::kNarrow),
            MX_ERROR_unsuitable_entity);
  EXPECT_EQ(Digest(), before);

  ASSERT_OK(Zip(sides[0], sides[2], FaceNarrowness::kNarrow));
  EXPECT_THAT(Faces(cube), SizeIs(6));
  EXPECT_FALSE(Exists(sides[2]));
  EXPECT_EQ(FaultCount(cube), 0);
}

TEST_F(EdgeJoining, ZippingClosesASpikeOfAFace) {
  // The top of a cube is divided along y = 0.5, with a spike of the front half in the back half.
  const double width = 1e-6;
  // Corners 9, 10 and 11 form the spike: its foot is 1e-6 wide at y = 0.5 and its tip is at y =
  // 0.8. Both parts of the top run through the same corners in opposite order, so the spike of the
  // front is a notch in the back.
  const Polygon corners{
      {0, 0, 0},     {1, 0, 0},     {1, 1, 0},  {0, 1, 0},   {0, 0, 1},
      {1, 0, 1},     {1, 1, 1},     {0, 1, 1},  {1, 0.5, 1}, {0.5 + width, 0.5, 1},
      {0.5, 0.8, 1}, {0.5, 0.5, 1}, {0, 0.5, 1}};
  const MX_BODY_t cube = Polyhedron(corners, {{4, 5, 8, 9, 10, 11, 12},
                                              {12, 11, 10, 9, 8, 6, 7},
                                              {0, 3, 2, 1},
                                              {0, 1, 5, 4},
                                              {2, 3, 7, 6},
                                              {0, 4, 12, 7, 3},
                                              {1, 2, 6, 8, 5}});
  const MX_FACE_t front = Faces(cube)[0];
  // The front loop is 4, 5, 8, 9, 10, 11, 12, so its edges 3 and 4 are the sides of the spike,
  // from 9 to 10 and from 10 to 11.
  const MX_EDGE_t first = Edges(front)[3];
  const MX_EDGE_t second = Edges(front)[4];
  for (const MX_EDGE_t side : {first, second}) MakeTolerant(side, 1e-5);
  // Turning over one side of the two changes how they run relative to each other, and the zip has
  // to cope with that.
  ASSERT_OK(MX_EDGE_reverse(first));

  // Both faces lie along both edges, so the caller has to say which is to be closed.
  EXPECT_EQ(Zip(first, second, FaceNarrowness::kNarrow), MX_ERROR_unsuitable_entity);
  ASSERT_OK(Edge::Zip(first, second, kCurrentBehaviour, front, FaceNarrowness::kNarrow, true));
  EXPECT_FALSE(Exists(second));
  // The front had seven edges and loses both sides of the spike, which leaves five. The surviving
  // side is no longer part of its boundary.
  EXPECT_THAT(Edges(front), AllOf(SizeIs(5), Not(Contains(first))));
  EXPECT_EQ(FaultCount(cube), 0);
}

// The gap is 1e-6 wide. While the sides are exact the zip refuses them; a precision of 1e-5 spans
// the gap. Two fins on the left side show that the sheet now continues across it, where a free
// edge has one.
TEST_F(EdgeJoining, ZippingGluesTheSidesOfACrackOnceTheyAreTolerant) {
  const CrackedSheet sheet(1e-6);
  EXPECT_EQ(Zip(sheet.left, sheet.right, FaceNarrowness::kNotNarrow), MX_ERROR_unsuitable_entity);
  for (const MX_EDGE_t side : {sheet.left, sheet.right}) MakeTolerant(side, 1e-5);
  ASSERT_OK(Zip(sheet.left, sheet.right, FaceNarrowness::kNotNarrow));
  EXPECT_THAT(Fins(sheet.left), SizeIs(2));
  EXPECT_EQ(FaultCount(sheet.body), 0);
}

// The two edges at the tip are the sides of the spike. A plain rectangle has four edges, so the
// five at the end show that cutting the spike off does not bring back the sheet as it was.
TEST_F(EdgeJoining, ZippingCutsASpikeOffAFreeBoundary) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_VERTEX_t tip = AddSpike(Fins(sheet)[0], 1e-6, 0.02);
  const Tags sides = Edges(tip);
  ASSERT_OK(Zip(sides[0], sides[1], FaceNarrowness::kNarrow));
  EXPECT_FALSE(Exists(tip));
  EXPECT_THAT(Faces(sheet), SizeIs(1));
  EXPECT_THAT(Edges(sheet), SizeIs(5));
}

// The sliver is the whole sheet, so no neighbouring face is left that could keep one of the edges,
// and both must go with the face. The sheet is built anew for each behaviour because the zip uses
// it up.
TEST_F(EdgeJoining, ZippingLeavesNothingOfASliverSheet) {
  for (const int version : {Release(30, 0, 0), kCurrentBehaviour}) {
    SCOPED_TRACE(version);
    const MX_FACE_t face = Faces(PolygonSheet({{0, 0, 0}, {1, 0, 0}, {1, 1e-6, 0}}))[0];
    const Tags sides = Edges(face);
    for (const MX_EDGE_t side : {sides[0], sides[2]}) MakeTolerant(side, 1e-5);
    ASSERT_OK(Edge::MergeVerticesOf(sides[1], true));

    ASSERT_OK(Zip(sides[0], sides[2], FaceNarrowness::kNarrow, version));
    EXPECT_FALSE(Exists(face));
    EXPECT_FALSE(Exists(sides[0]));
    EXPECT_FALSE(Exists(sides[2]));
  }
}

TEST_F(EdgeJoining, KnittingClosesACrack) {
  const CrackedSheet sheet(1e-6);
  // An edge with nothing to knit it to is refused, and the sheet must still be fit for the knit
  // that follows.
  EXPECT_EQ(Edge::KnitEdges({sheet.left}, {}, true), MX_ERROR_unsuitable_entity);
  // Unlike the zip of a crack, knitting gets the sides as they are, without a call that makes them
  // tolerant first.
  ASSERT_OK(Edge::KnitEdges({sheet.left}, {sheet.right}, true));
  EXPECT_THAT(Fins(sheet.left), SizeIs(2));
  EXPECT_EQ(FaultCount(sheet.body), 0);

  // The first sheet is closed by now, so the pattern needs a crack of its own. The left edge is
  // the one that is kept.
  const CrackedSheet other(1e-6);
  ASSERT_OK(Edge::ApplyKnitPattern(other.left, other.right));
  EXPECT_FALSE(Exists(other.right));
  EXPECT_EQ(FaultCount(other.body), 0);
}

}  // namespace
}  // namespace mendrix::ToMXApi
