// Putting another curve in place of one that edges and fins use.
#include <gmock/gmock.h>

#include <vormel/attach.h>

#include "bodyheal/edge_fix_fixture.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "kernel/common/entity.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/curves.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/geometry.h"
#include "support/geoms.h"

namespace mendrix {
namespace {

using namespace support;
using ToMXApi::Common::EntityExists;
using CurveReplacement = EdgeFixTest;

constexpr MX_VECTOR_t kFrontEdgeMiddle{0.05, 0, 0};

// The straight line through the edge's vertices, from its start.
MX_CURVE_t LineAlong(MX_EDGE_t edge) {
  // Taking the vertices in the edge's own order makes the line run the same way as the edge.
  return NewLine(Position(EndsOf(edge)[0]), Position(EndsOf(edge)[1]));
}

// A tolerant edge is asked for its nominal curve instead of an ordinary one. If the query fails,
// the failure is recorded and null is returned, so the comparisons in the tests fail too.
MX_CURVE_t NominalOf(MX_EDGE_t edge) {
  MX_CURVE_t curve = MX_ENTITY_null;
  EXPECT_EQ(MX_EDGE_ask_curve_nmnl(edge, &curve), MX_ERROR_none);
  return curve;
}

TEST_F(CurveReplacement, ACurveThatEveryEdgeTakesReplacesTheOldOne) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, kFrontEdgeMiddle);
  const MX_CURVE_t old = CurveOf(edge);
  const MX_CURVE_t line = LineAlong(edge);
  // The line has the shape of the old curve but its own tag, so the comparison of tags below shows
  // that the exchange took place. The old curve is deleted once the edge has let go of it.
  EXPECT_EQ(Remover(edge).ReplaceCurveOnUsers(old, line, 1e-5, true, true, false), kFixDone);
  EXPECT_EQ(CurveOf(edge), line);
  EXPECT_FALSE(EntityExists(old));
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(CurveReplacement, ACurveThatNoUserTakesIsDeleted) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, kFrontEdgeMiddle);
  const MX_CURVE_t old = CurveOf(edge);
  // Runs through the middle of the block, about 0.07 from the edge and so far outside the 1e-5
  // allowed.
  const MX_CURVE_t far = NewLine({0, 0.05, 0.05}, {0.1, 0.05, 0.05});
  EXPECT_EQ(Remover(edge).ReplaceCurveOnUsers(old, far, 1e-5, true, true, false),
            kFixAllTriesFailed);
  EXPECT_FALSE(EntityExists(far));
  EXPECT_EQ(CurveOf(edge), old);

  const MX_CURVE_t unused = LineAlong(edge);
  // This line would fit, but with the first two flags off no user is tried. The new curve is
  // deleted all the same: once passed in, it is no longer the caller's to keep, whatever the
  // outcome.
  EXPECT_EQ(Remover(edge).ReplaceCurveOnUsers(old, unused, 1e-5, false, false, false),
            kFixNotTried);
  EXPECT_FALSE(EntityExists(unused));
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(CurveReplacement, EveryFinOfATolerantEdgeTakesTheNewCurve) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, kFrontEdgeMiddle);
  MakeTolerant(edge, 1e-6);
  const MX_FIN_t fin = Fins(edge)[0];
  const MX_CURVE_t old = CurveOf(fin);
  MX_ENTITY_t copy = MX_ENTITY_null;
  // A copy has the same shape under a new tag, so it is certain to fit the fin and can still be
  // told from the old curve.
  ASSERT_EQ(ToMXApi::Common::CopyEntity(old, copy), MX_ERROR_none);
  EXPECT_EQ(Remover(edge).ReplaceCurveOnUsers(old, copy, 1e-5, true, true, false), kFixDone);
  EXPECT_EQ(CurveOf(fin), copy);
  EXPECT_FALSE(EntityExists(old));
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(CurveReplacement, AnEdgeOnATrimmedCurveGetsItsBasis) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, kFrontEdgeMiddle);
  const MX_CURVE_t basis = LineAlong(edge);
  // The basis line starts at the edge's first vertex and is measured by length, so the edge takes
  // 0 to 0.1 of it and the trimming leaves 0.01 to spare at either end.
  const MX_CURVE_t trimmed = NewTrimmed(basis, {-0.01, 0.11});
  ASSERT_EQ(ReplaceEdgeCurveUnchecked(edge, trimmed, 1e-8, true), MX_ERROR_none);
  RemoveEdgeErrors& remover = Remover(edge, {MX_FAULT_corrupt, trimmed});
  // The first argument says what the second one's curve is: 0 goes with an edge, 1 with an edge's
  // nominal curve and 2 with a fin.
  EXPECT_TRUE(remover.ReplaceTrimmedCurveByBasis(0, edge));
  EXPECT_EQ(CurveOf(edge), basis);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(CurveReplacement, AFinOnATrimmedCurveGetsItsBasis) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, kFrontEdgeMiddle);
  MakeTolerant(edge, 1e-6);
  const MX_FIN_t fin = Fins(edge)[0];
  MX_ENTITY_t basis = MX_ENTITY_null;
  ASSERT_EQ(ToMXApi::Common::CopyEntity(CurveOf(fin), basis), MX_ERROR_none);
  // The trimmed curve is never attached: the fin keeps its own curve and only the fault names the
  // trimmed one. The basis the fin ends up with is therefore found through the fault.
  const MX_CURVE_t trimmed = NewTrimmed(basis, {0.0, 1.0});
  EXPECT_TRUE(Remover(edge, {MX_FAULT_corrupt, trimmed}).ReplaceTrimmedCurveByBasis(2, fin));
  EXPECT_EQ(CurveOf(fin), basis);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(CurveReplacement, OnlyTheVertexOfAClosedEdgeIsFittedToACurve) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t open = EdgeAt(block, kFrontEdgeMiddle);
  // An open edge is where the two variants part: the current one answers false and the legacy one
  // true for the same arguments.
  EXPECT_FALSE(Remover(open).FitClosedEdgeVertexToCurve(open, CurveOf(open), false));
  EXPECT_TRUE(Remover(open).FitClosedEdgeVertexToCurveLegacy(open, CurveOf(open), false));
  // The tag stays usable after the temporary is gone, because the body lives in the kernel's
  // session and not in the returned value.
  const MX_EDGE_t ring = Edges(CylinderBody())[0];
  EXPECT_TRUE(Remover(ring).FitClosedEdgeVertexToCurve(ring, CurveOf(ring), false));
}

TEST_F(CurveReplacement, AFinOfAnEdgeWithoutTwoVerticesKeepsItsCurve) {
  const MX_BODY_t cylinder = CylinderBody();
  const MX_EDGE_t ring = Edges(cylinder)[0];
  // States the premise: the ring closes on itself without a vertex, so there are no two ends
  // between which a fin's curve could be fitted.
  ASSERT_TRUE(Vertices(ring).empty());
  const MX_CURVE_t trimmed = NewTrimmed(NewLine({0, 0, 0}, {1, 0, 0}), {0, 1});
  // Taken after the line and the trimmed curve are made, so that creating them does not count as a
  // change.
  const auto before = Digest();
  EXPECT_FALSE(
      Remover(ring, {MX_FAULT_corrupt, trimmed}).ReplaceTrimmedCurveByBasis(2, Fins(ring)[0]));
  EXPECT_EQ(Digest(), before);
}

TEST_F(CurveReplacement, ANominalCurveIsPutBackWhenItsBasisCannotBeAttached) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, kFrontEdgeMiddle);
  const MX_CURVE_t basis = LineAlong(edge);
  MakeTolerant(edge, 1e-6);
  const MX_CURVE_t trimmed = NewTrimmed(basis, {-0.01, 0.11});
  // The edge has to be tolerant before this call, as the trimmed curve is to be its nominal curve.
  ASSERT_EQ(ToMXApi::Edge::AttachCurveNominal(edge, trimmed, true), MX_ERROR_none);
  RemoveEdgeErrors& remover = Remover(edge, {MX_FAULT_corrupt, trimmed});

  // Every attempt to attach a nominal curve through this function fails until the failures are
  // cleared, so the replacement cannot succeed on a retry.
  Fail("MX_EDGE_attach_curve_nmnl", MX_ERROR_failed, {.times = kAlways});
  EXPECT_FALSE(remover.ReplaceTrimmedCurveByBasis(1, edge));
  ClearFailures();
  // The kernel hands out the nominal curve of a trimmed one as its basis.
  EXPECT_EQ(NominalOf(edge), basis);
  EXPECT_THAT(block, ChecksClean());

  // The same remover and fault are used again once attaching works, so a failed attempt must leave
  // the edge in a state from which the fix can still succeed.
  EXPECT_TRUE(remover.ReplaceTrimmedCurveByBasis(1, edge));
  // The same tag is expected after the failed and the successful attempt, so it is the return
  // value that tells the two apart.
  EXPECT_EQ(NominalOf(edge), basis);
  EXPECT_THAT(block, ChecksClean());
}

}  // namespace
}  // namespace mendrix
