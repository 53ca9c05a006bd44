// Imprinting points, and cutting edges and fins along chains of curve pieces.
#include "core/healutil/imprints/curve_pieces.h"
#include "core/healutil/imprints/point_imprints.h"
#include "kernel/values/vector.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/measures.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Imprints = OperationTest;

// A straight wire edge along x, 3 cm long, running with its curve or against it.
MX_EDGE_t StraightEdge(bool againstCurve = false, double precision = 0) {
  BodyTables tables;
  const int a = tables.AddVertex({0, 0, 0}), b = tables.AddVertex({0.03, 0, 0});
  // The line runs from a to b in both cases. Against the curve, the edge's vertices are swapped
  // instead, and the reversed flag must agree with that.
  const int edge = againstCurve ? tables.AddEdge(b, a, NewLine({0, 0, 0}, {0.03, 0, 0}))
                                : tables.AddEdge(a, b, NewLine({0, 0, 0}, {0.03, 0, 0}));
  tables.edges[edge].reversed = againstCurve;
  tables.edges[edge].precision = precision;
  // The wire has a single edge, so the first one is the edge wanted. Its body is reached again
  // through the edge.
  return Edges(tables.Build(MX_BODY_type_wire))[0];
}

// A bounded straight piece.
MX_CURVE_t Segment(MX_VECTOR_t from, MX_VECTOR_t to) {
  // A line would have no ends. A B-curve through collinear points does, and the pieces are matched
  // by their ends.
  return NewBCurve({from, (from + to) * 0.5, to});
}

std::vector<int> ThirdsAlongX() {
  return {Segment({0, 0, 0}, {0.01, 0, 0}), Segment({0.01, 0, 0}, {0.02, 0, 0}),
          Segment({0.02, 0, 0}, {0.03, 0, 0})};
}

TEST_F(Imprints, APointGoesIntoAnEdgeOrLeavesNothing) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MX_VERTEX_t vertex = 0;
  MX_EDGE_t beyond = 0;
  ASSERT_EQ(ImprintNewPointOnEdge(edge, {0.05, 0, 0}, vertex, beyond), 0);
  EXPECT_NEAR(Distance(Position(vertex), {0.05, 0, 0}), 0, 1e-12);
  // A block has 12 edges, and the new vertex cuts one of them in two.
  EXPECT_EQ(Edges(block).size(), 13u);
  EXPECT_THAT(block, ChecksClean());

  const int points = EntityCount(MX_CLASS_point);
  // This point is far from the edge. The point made for the attempt must be deleted again, so the
  // number of points stays the same.
  EXPECT_NE(ImprintNewPointOnEdge(edge, {0.05, 0.05, 0.05}, vertex, beyond), 0);
  EXPECT_EQ(EntityCount(MX_CLASS_point), points);
}

TEST_F(Imprints, APointGoesIntoAFaceOrTheEdgeBesideIt) {
  const MX_BODY_t sheet = RectangleSheet();
  MX_FACE_t face = Faces(sheet)[0];
  // A point in the middle of the face touches no edge, so it becomes a loop of its own beside the
  // outer one.
  ASSERT_TRUE(ImprintPointOnFace(face, {0.05, 0.05, 0}, false));
  EXPECT_EQ(Loops(face).size(), 2u);
  // This point is 1e-8 from the edge along y = 0, so it goes into that edge: one more edge, but no
  // more loops.
  ASSERT_TRUE(ImprintPointOnFace(face, {0.05, 1e-8, 0}, true));
  EXPECT_EQ(Edges(sheet).size(), 5u);
  EXPECT_EQ(Loops(face).size(), 2u);

  const auto before = Digest();
  // The point is over the inside of the face but 1e-6 off its plane, which is too far to be
  // imprinted.
  EXPECT_FALSE(ImprintPointOnFace(face, {0.02, 0.02, 1e-6}, true));
  EXPECT_EQ(Digest(), before);
}

TEST_F(Imprints, ThePieceThatContinuesTheChainIsFound) {
  std::vector<int> pieces = ThirdsAlongX();
  const std::vector<int> all = pieces;
  int piece = 0;
  MX_VECTOR_t farEnd{};
  // Two pieces meet at x = 0.01. With both flags true the one that starts there is chosen, its far
  // end at 0.02 is given back, and its place in the list becomes 0 so that the others keep their
  // positions.
  ASSERT_TRUE(FindCurvePieceAtPoint(pieces, {0.01, 0, 0}, 1e-6, true, piece, farEnd, true));
  EXPECT_EQ(piece, all[1]);
  EXPECT_NEAR(farEnd.x, 0.02, 1e-12);
  EXPECT_THAT(pieces, ElementsAre(all[0], 0, all[2]));
  // With both flags false the piece that ends at the point is chosen, and its far end is its start
  // at 0.02. The 0 left in the list by the call before does no harm.
  ASSERT_TRUE(FindCurvePieceAtPoint(pieces, {0.03, 0, 0}, 1e-6, false, piece, farEnd, false));
  EXPECT_EQ(piece, all[2]);
  EXPECT_NEAR(farEnd.x, 0.02, 1e-12);
  // Off every end, but on a curve.
  EXPECT_TRUE(FindCurvePieceAtPoint(pieces, {0.005, 0, 0}, 1e-6, true, piece, farEnd, true));
  // This point is 0.01 to the side of the whole chain, so neither an end nor a curve is near
  // enough.
  EXPECT_FALSE(FindCurvePieceAtPoint(pieces, {0.005, 0.01, 0}, 1e-6, true, piece, farEnd, true));
}

TEST_F(Imprints, AnEdgeIsCutWhereItsPiecesMeet) {
  const MX_EDGE_t edge = StraightEdge();
  std::vector<int> pieces = ThirdsAlongX();
  const std::vector<int> given = pieces;
  // The answer counts the given pieces that were attached, and the list is emptied as they are
  // used up.
  ASSERT_EQ(ReplaceEdgeCurveByPieces(edge, pieces, 1e-6), 3);
  EXPECT_THAT(pieces, IsEmpty());
  const Tags edges = Edges(BodyOf(edge));
  ASSERT_EQ(edges.size(), 3u);
  std::vector<int> curves;
  for (const MX_EDGE_t part : edges) curves.push_back(CurveOf(part));
  // The parts must carry the very curves that were passed in, not copies. Which part has which
  // curve is left open.
  EXPECT_THAT(curves, ::testing::UnorderedElementsAreArray(given));
  for (const MX_EDGE_t part : edges) EXPECT_NEAR(LengthOf(part), 0.01, 1e-12);

  std::vector<int> one{Segment({0, 0, 0}, {0.03, 0, 0})};
  // A single piece over the whole length needs no cut, and just takes the place of the edge's
  // curve.
  EXPECT_EQ(ReplaceEdgeCurveByPieces(StraightEdge(), one, 1e-6), 1);
}

TEST_F(Imprints, AnEdgeAgainstItsCurveGetsReversedPiecesThatDoNotCount) {
  const MX_EDGE_t edge = StraightEdge(/*againstCurve=*/true);
  std::vector<int> pieces = ThirdsAlongX();
  const std::vector<int> given = pieces;
  // The edge is cut into three all the same. An answer of 0 therefore does not mean that the edge
  // was left alone: it means that none of the given curves was attached.
  EXPECT_EQ(ReplaceEdgeCurveByPieces(edge, pieces, 1e-6), 0);
  const Tags edges = Edges(BodyOf(edge));
  EXPECT_EQ(edges.size(), 3u);
  for (const MX_EDGE_t part : edges) {
    EXPECT_NEAR(LengthOf(part), 0.01, 1e-12);
    EXPECT_EQ(std::ranges::count(given, CurveOf(part)), 0);
  }
}

TEST_F(Imprints, AReversedPieceThatCannotBeAttachedIsNotLeftBehind) {
  const MX_EDGE_t edge = StraightEdge(/*againstCurve=*/true);
  std::vector<int> pieces = ThirdsAlongX();
  // Counted after the edge and its pieces are made, so that any reversed copy that stays behind
  // would raise the number.
  const int curves = EntityCount(MX_CLASS_curve);
  // The old curve cannot be detached, so the reversed piece has no place on the edge and must be
  // deleted.
  Fail("MX_TOPOL_detach_geom", MX_ERROR_failed, {.times = kAlways});
  EXPECT_EQ(ReplaceEdgeCurveByPieces(edge, pieces, 1e-6), 0);
  EXPECT_GT(ClearFailures(), 0);
  EXPECT_EQ(EntityCount(MX_CLASS_curve), curves);
}

TEST_F(Imprints, ATolerantEdgeIsCutForItsNominalPieces) {
  // The precision of 1e-5 makes the edge tolerant, and the pieces are then matched within that
  // same tolerance.
  const MX_EDGE_t edge = StraightEdge(false, 1e-5);
  std::vector<int> pieces = ThirdsAlongX();
  EXPECT_EQ(ImprintPointsOnEdges(edge, pieces, 1e-5), 3);
  const Tags edges = Edges(BodyOf(edge));
  EXPECT_EQ(edges.size(), 3u);
  // The precision is then optimised, to what the pieces allow.
  for (const MX_EDGE_t part : edges) EXPECT_NEAR(LengthOf(part), 0.01, 1e-12);
}

TEST_F(Imprints, AFinIsCutWhereItsPiecesMeet) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  // A fin has a curve of its own when its edge is tolerant, so this must come before the fin's
  // curve can be replaced.
  MakeTolerant(edge, 1e-5);
  const MX_FIN_t fin = Fins(edge)[0];
  const auto [start, end] = EndsOf(fin);
  // The pieces are laid from the fin's start to its end, in the direction of the fin, which need
  // not be that of the edge.
  const MX_VECTOR_t a = Position(start), b = Position(end), middle = (a + b) * 0.5;
  std::vector<int> pieces{Segment(a, middle), Segment(middle, b)};
  EXPECT_EQ(ReplaceFinCurveByPieces(fin, pieces, 1e-6), 2);
  EXPECT_THAT(pieces, IsEmpty());
  // Two pieces need one cut, which takes the block from 12 edges to 13.
  EXPECT_EQ(Edges(block).size(), 13u);
}

TEST_F(Imprints, APieceThatFitsNoPartOfTheFinDoesNotCount) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(edge, 1e-5);
  const MX_FIN_t fin = Fins(edge)[0];
  const auto [start, end] = EndsOf(fin);
  const MX_VECTOR_t a = Position(start), b = Position(end), middle = (a + b) * 0.5;
  // The second piece runs the wrong way, so it has no interval between the part's vertices.
  std::vector<int> pieces{Segment(a, middle), Segment(b, middle)};
  // The first piece is still attached and counted, so a piece that does not fit lowers the answer
  // without failing the call.
  EXPECT_EQ(ReplaceFinCurveByPieces(fin, pieces, 1e-6), 1);
}

// The edge's other fin runs with it: after the cut the walk stays on that fin.
TEST_F(Imprints, AFinWithItsEdgeIsCutWhereItsPiecesMeet) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(edge, 1e-5);
  const MX_FIN_t fin = Fins(edge)[1];
  // The case depends on a fin that runs with its edge, so the test stops here if the block's fins
  // should ever come in another order.
  ASSERT_TRUE(Get<MX_LOGICAL_t>(MX_FIN_is_positive, fin));
  const auto [start, end] = EndsOf(fin);
  const MX_VECTOR_t a = Position(start), b = Position(end), middle = (a + b) * 0.5;
  std::vector<int> pieces{Segment(a, middle), Segment(middle, b)};
  EXPECT_EQ(ReplaceFinCurveByPieces(fin, pieces, 1e-6), 2);
  EXPECT_EQ(Edges(block).size(), 13u);
  EXPECT_THAT(block, ChecksClean());
}

}  // namespace
}  // namespace mendrix
