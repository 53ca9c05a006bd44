// Edge curves that fall short of their vertices.
#include <gmock/gmock.h>

#include <vormel/attach.h>

#include "bodyheal/edge_fix_fixture.h"
#include "kernel/common/entity.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geoms.h"

namespace mendrix {
namespace {

using namespace support;
using testing::Not;
using CurveEnds = EdgeFixTest;

constexpr MX_VECTOR_t kFrontEdgeMiddle{0.05, 0, 0};

// Puts a cubic B-curve on the edge that runs straight from `margin` after its start to `margin`
// before its end.
void ShortenCurve(MX_EDGE_t edge, double margin) {
  // The two ends must differ, since the direction is found by dividing by their distance.
  const MX_VECTOR_t start = Position(EndsOf(edge)[0]), end = Position(EndsOf(edge)[1]);
  const MX_VECTOR_t along = (end - start) / Length(end - start);
  std::vector<MX_VECTOR_t> points;
  for (int i = 0; i < 4; ++i) {
    const double t = i / 3.0;
    // For an edge 0.1 long and a margin of 1e-3 the points lie 0.001, 0.0337, 0.0663 and 0.099
    // from the start, so both ends of the curve stop 1e-3 short.
    points.push_back(start + margin * along + t * (Length(end - start) - 2 * margin) * along);
  }
  const MX_CURVE_t curve = NewBCurve(points);
  // The old curve has to come off before another can be attached. An ASSERT in this helper leaves
  // only the helper, so the calling test carries on after a failure.
  ASSERT_EQ(MX_TOPOL_detach_geom(edge), MX_ERROR_none);
  ASSERT_EQ(MX_EDGE_attach_curves(1, &edge, &curve), MX_ERROR_none);
}

TEST_F(CurveEnds, ACurveShortOfItsVerticesIsFound) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, kFrontEdgeMiddle);
  // The outputs start with values other than the expected ones, so a call that leaves them
  // untouched fails the test.
  bool found = true;
  MX_ENTITY_t best = 1;
  double shortfall = -1;
  std::vector<MX_ENTITY_t> failing;
  RemoveEdgeErrors& remover = Remover(edge);
  EXPECT_TRUE(remover.FindCurvesShortOfVertices(edge, found, best, shortfall, failing));
  EXPECT_FALSE(found);
  // An edge whose curve reaches both vertices comes back as the best entity itself. Once the curve
  // is shortened, best is null and the edge is listed as failing instead.
  EXPECT_EQ(best, edge);

  ShortenCurve(edge, 1e-3);
  EXPECT_TRUE(remover.FindCurvesShortOfVertices(edge, found, best, shortfall, failing));
  EXPECT_TRUE(found);
  EXPECT_EQ(best, MX_ENTITY_null);
  EXPECT_THAT(failing, testing::ElementsAre(edge));
  // The curve misses each vertex by about 1e-3.
  EXPECT_GT(shortfall, 2 * options_.tolerance);
}

TEST_F(CurveEnds, ACurveShortOfItsVerticesIsRefittedToReachThem) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, kFrontEdgeMiddle);
  ShortenCurve(edge, 1e-3);
  // Makes sure the shortened curve is a fault that the body check sees, so that the clean result
  // below is the repair's doing.
  ASSERT_THAT(edge, Not(ChecksClean()));
  bool nothingFound = true;
  EXPECT_TRUE(Remover(edge).RepairEdgeCurveEnds(edge, nothingFound));
  EXPECT_FALSE(nothingFound);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(CurveEnds, AnEdgeThatReachesItsVerticesHasNothingToRepair) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, kFrontEdgeMiddle);
  const auto before = Digest();
  bool nothingFound = false;
  // False does not mean a failed repair here: nothingFound tells an edge without a gap apart from
  // one whose gap could not be closed.
  EXPECT_FALSE(Remover(edge).RepairEdgeCurveEnds(edge, nothingFound));
  EXPECT_TRUE(nothingFound);
  EXPECT_EQ(Digest(), before);
}

TEST_F(CurveEnds, ASmoothEdgeGetsTheStraightCurveBetweenItsVertices) {
  // Two squares side by side in z = 0; the edge between them is smooth, and its curve stops short.
  const MX_BODY_t sheet =
      Polyhedron({{0, 0, 0}, {0.1, 0, 0}, {0.2, 0, 0}, {0.2, 0.1, 0}, {0.1, 0.1, 0}, {0, 0.1, 0}},
                 {{0, 1, 4, 5}, {1, 2, 3, 4}}, MX_BODY_type_sheet);
  MX_EDGE_t edge = EdgeAt(sheet, {0.1, 0.05, 0});
  ShortenCurve(edge, 1e-3);
  const MX_CURVE_t shortened = CurveOf(edge);
  // The edge is passed by its address, so its tag is read again afterwards instead of being
  // assumed unchanged.
  EXPECT_TRUE(Remover(edge).RebuildSmoothEdgeCurve(&edge));
  EXPECT_NE(CurveOf(edge), shortened);
  MX_CLASS_t curveClass = 0;
  ASSERT_EQ(ToMXApi::Common::AskEntityClass(CurveOf(edge), curveClass), MX_ERROR_none);
  // The replacement is an SP-curve, one defined in the parameters of a face's surface, so it lies
  // on that surface by construction.
  EXPECT_EQ(curveClass, MX_CLASS_spcurve);
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(CurveEnds, OnlyAnSPCurveIsExtended) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, kFrontEdgeMiddle);
  RemoveEdgeErrors& remover = Remover(edge);
  MX_CURVE_t extended = 1;
  // Without a curve there is nothing to extend, which counts as success. An ordinary curve is
  // refused with -1 instead. Both calls reset extended to null, which is why it starts at 1.
  EXPECT_EQ(remover.ExtendSPCurveToPoint(edge, MX_ENTITY_null, 1, 0, {}, CurveOf(edge), extended),
            MX_ERROR_none);
  EXPECT_EQ(extended, MX_ENTITY_null);
  EXPECT_EQ(remover.ExtendSPCurveToPoint(edge, CurveOf(edge), 1, 0, {}, CurveOf(edge), extended),
            -1);
  EXPECT_EQ(extended, MX_ENTITY_null);
}

TEST_F(CurveEnds, AStraightSPCurveJoinsTheVerticesOnTheFace) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t edge = Edges(sheet)[0];
  MX_CURVE_t straight = MX_ENTITY_null;
  ASSERT_EQ(Remover(edge).MakeStraightSPCurveOnFace(edge, straight), MX_ERROR_none);
  ASSERT_NE(straight, MX_ENTITY_null);
  MX_CLASS_t curveClass = 0;
  ASSERT_EQ(ToMXApi::Common::AskEntityClass(straight, curveClass), MX_ERROR_none);
  EXPECT_EQ(curveClass, MX_CLASS_spcurve);
  // The new curve is handed back without being attached to the edge, so it belongs to the caller,
  // who has to delete it.
  EXPECT_EQ(ToMXApi::Common::DeleteEntity(straight), MX_ERROR_none);
}

}  // namespace
}  // namespace mendrix
