/*
 * Pins down how the spline containers behave at their limits: lookups in knot vectors, coincident
 * control points, and a B-surface read into a cache and written out again. A knot vector keeps
 * distinct values with multiplicities, so some indices count distinct knots and others places in
 * the expanded sequence. The last two tests need kernel surfaces and so run on the operation
 * fixture; the others use plain values.
 */
#include <gmock/gmock.h>

#include "core/kw/spline/bsurf_cache.h"
#include "kernel/common/bsurf.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using SplineContainers = OperationTest;

KnotVector Knots(unsigned degree, std::vector<KnotRecord> knots) {
  KnotVector vector(degree);
  vector.knots = std::move(knots);
  return vector;
}

TEST(KnotVectors, FindTheFirstKnotNotBelowAValue) {
  const KnotVector knots = Knots(1, {{0, 2}, {1, 1}, {2, 2}});
  const struct {
    double t;
    int index;
    bool found;
  } cases[] = {{1 - 1e-9, 1, true}, {1 + 1e-9, 2, false}, {3, 3, false}, {-1, 0, false}};
  // Only the knot at or above t is compared with it. For 1 - 1e-9 that is the 1, near enough to
  // count as found; for 1 + 1e-9 it is already the 2, so the knot just below does not match. On a
  // miss the index is where t would be inserted, 3 when it lies past the last knot.
  for (const auto& [t, index, found] : cases) {
    SCOPED_TRACE(t);
    int at = -1;
    EXPECT_EQ(knots.FindKnot(t, at), found);
    EXPECT_EQ(at, index);
  }
  int at = -1;
  EXPECT_FALSE(KnotVector(3).FindKnot(0.5, at));
  EXPECT_EQ(at, 0);
}

TEST(KnotVectors, CopyTheirToleranceOnlyByAssignment) {
  KnotVector loose = Knots(2, {{0, 3}, {1, 3}});
  loose.tolerance = 1e-3;
  const KnotVector copy(loose);
  EXPECT_EQ(copy.tolerance, KnotVector::kDefaultTolerance);
  EXPECT_EQ(copy.KnotCount(), 6);
  // Has to be declared first and assigned after: initializing it from loose would run the copy
  // constructor and give the default tolerance.
  KnotVector assigned;
  assigned = loose;
  EXPECT_EQ(assigned.tolerance, 1e-3);
  EXPECT_EQ(assigned.degree, 2u);
}

TEST(KnotVectors, FindWhereTheirEndsReachTheOrder) {
  const KnotVector clamped = Knots(3, {{0, 4}, {0.5, 1}, {1, 4}});
  EXPECT_EQ(clamped.StartKnotIndex(), 0);
  EXPECT_EQ(clamped.EndKnotIndex(), 2);
  EXPECT_TRUE(clamped.IsClamped());

  // The order is the degree plus one, here 4. Multiplicities from the front reach 2 + 1 + 1 at
  // index 2, and from the back at index 3, which is 6 - 3.
  const KnotVector open = Knots(3, {{0, 2}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2}});
  EXPECT_EQ(open.StartKnotIndex(), 2);
  EXPECT_EQ(open.EndKnotIndex(), open.DistinctCount() - 3);
  EXPECT_FALSE(open.IsClamped());
}

TEST(KnotVectors, ReadTheExpandedSequence) {
  const KnotVector knots = Knots(3, {{0, 4}, {1, 4}});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(knots.KnotAt(i), 0.0);
  for (int i = 4; i < 8; ++i) EXPECT_EQ(knots.KnotAt(i), 1.0);
  // Past the end the last value is repeated, but a negative index gives 0 and not the first knot.
  EXPECT_EQ(knots.KnotAt(9), 1.0);
  EXPECT_EQ(Knots(1, {{2, 2}, {3, 2}}).KnotAt(-1), 0.0);
  EXPECT_EQ(KnotVector().KnotAt(0), 0.0);
  EXPECT_THAT(Knots(1, {{2, 2}, {3, 1}}).Expanded(), testing::ElementsAre(2, 2, 3));
}

TEST(KnotVectors, ChangeMultiplicities) {
  KnotVector knots = Knots(3, {{0, 4}, {0.5, 3}, {1, 4}});
  EXPECT_EQ(knots.ReduceMultiplicity(1, 1), 2);
  EXPECT_EQ(knots.AddMultiplicity(1, -1), 1);
  // Taking the last multiplicity away removes the knot itself, so the knot at 1 moves down to
  // index 1.
  EXPECT_EQ(knots.ReduceMultiplicity(1, 1), 0);
  EXPECT_EQ(knots.DistinctCount(), 2);
  knots.InsertKnotAt(1, {0.25, 2});
  knots.InsertKnotAt(3, {2, 1});
  EXPECT_EQ(knots.knots[1].value, 0.25);
  EXPECT_EQ(knots.knots.back().value, 2);
}

TEST(ControlPoints, SeparateAnInteriorPointFromANeighbourOnIt) {
  const MX_VECTOR_t p{1, 0, 0};
  ControlPointArray points{{{0, 0, 0}, 1}, {p, 1}, {{1 + 1e-9, 0, 0}, 1}, {{3, 0, 0}, 1}};
  EXPECT_TRUE(SeparateCoincidentControlPoints(points, p));
  EXPECT_NEAR(points[1].x, 1 - 1e-8, 1e-15);
  EXPECT_EQ(points[2].x, 1 + 1e-9);

  // The point before coincides: the point moves on towards the next.
  ControlPointArray leading{{p, 1}, {p, 1}, {{2, 0, 0}, 1}};
  EXPECT_TRUE(SeparateCoincidentControlPoints(leading, p));
  EXPECT_NEAR(leading[1].x, 1 + 1e-8, 1e-15);
  EXPECT_EQ(leading[0].x, 1.0);
  EXPECT_EQ(leading[1].w, 1.0);

  for (ControlPointArray ends : {ControlPointArray{{p, 1}, {{2, 0, 0}, 1}, {{3, 0, 0}, 1}},
                                 ControlPointArray{{{0, 0, 0}, 1}, {{0.5, 0, 0}, 1}, {p, 1}}}) {
    const ControlPointArray before = ends;
    EXPECT_FALSE(SeparateCoincidentControlPoints(ends, p));
    EXPECT_EQ(ends, before);
  }
}

TEST_F(SplineContainers, CarryABSurfaceToTheKernelAndBack) {
  const MX_BSURF_t square =
      NewBSurface({{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}, {{1, 0, 0}, {1, 1, 1}, {1, 2, 0}}});
  BSurfCache cache(square);
  ASSERT_EQ(cache.net.size(), 2u);
  ASSERT_EQ(NetColumnCount(cache.net), 3);
  EXPECT_EQ(cache.net[1][1].Position().z, 1.0);
  EXPECT_EQ(cache.net[1][1].w, 1.0);
  EXPECT_EQ(cache.uKnots.degree, 1u);
  EXPECT_EQ(cache.vKnots.degree, 2u);
  EXPECT_FALSE(cache.rational);

  // Non-rational weights stay behind; rational ones go along.
  cache.net[1][1].w = 2.0;
  const MX_BSURF_t plain = cache.CreateBSurf();
  ASSERT_NE(plain, 0);
  EXPECT_FALSE(BSurfCache(plain).rational);
  EXPECT_EQ(BSurfCache(plain).net[1][1].w, 1.0);

  cache.rational = true;
  const MX_BSURF_t weighted = cache.CreateBSurf();
  ASSERT_NE(weighted, 0);
  const BSurfCache back(weighted);
  EXPECT_TRUE(back.rational);
  EXPECT_EQ(back.net[1][1].w, 2.0);
  EXPECT_EQ(back.net[0][0].w, 1.0);

  // Row 0 now has two points and row 1 three, and a ragged net gives no surface. This step comes
  // last because it spoils the cache.
  cache.net[0].pop_back();
  EXPECT_EQ(cache.CreateBSurf(), 0);
}

TEST_F(SplineContainers, StayEmptyWhenTheSurfaceCannotBeAsked) {
  // A plane has no B-surface data, so the cache keeps its defaults.
  const BSurfCache cache(NewPlane({0, 0, 0}, {0, 0, 1}));
  EXPECT_TRUE(cache.net.empty());
  EXPECT_TRUE(cache.uKnots.knots.empty());
  EXPECT_EQ(cache.uKnots.degree, 0u);
  EXPECT_FALSE(cache.uClosed || cache.vPeriodic || cache.rational);
}

}  // namespace
}  // namespace mendrix
