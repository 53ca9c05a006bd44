/*
 * Checks sorting with a companion list, heaps, integer keys, periodic wrapping and knot sequences.
 * The sorting variants share one checker, which starts from numbered ids and shows that values and
 * ids moved together. The rest are mostly small cases with exact expected values, chosen at the
 * places where ties, rounding, a seam or the end of a range decide the result.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <numeric>

#include "core/util/params/periodic.h"
#include "core/util/params/sequences.h"
#include "core/util/sort/heap.h"
#include "core/util/sort/keys.h"
#include "core/util/sort/sort.h"
#include "support/library/samples.h"

namespace mendrix {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using Values = std::vector<double>;

constexpr double kTurn = 2 * std::numbers::pi;

Ids Sequence(std::size_t count) {
  Ids ids(count);
  std::iota(ids.begin(), ids.end(), 0);
  return ids;
}

// The ids start as 0, 1, 2 and so on, so after sorting each id must still lead to its value in the
// original. Among equal values a lost or doubled id would pass that check, which is why the ids
// are also sorted and compared with the full sequence.
template <typename Sort>
void ExpectSorts(const Values& original, Sort sort) {
  Values values = original;
  Ids ids = Sequence(values.size());
  sort(values, ids);
  ASSERT_TRUE(std::is_sorted(values.begin(), values.end()));
  for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(original[ids[i]], values[i]);
  std::sort(ids.begin(), ids.end());
  ASSERT_EQ(ids, Sequence(values.size()));
}

TEST(Sort, EveryVariantSortsAndCarriesItsCompanion) {
  Random random;
  for (const int count : {0, 1, 2, 3, 4, 5, 6, 33, 500}) {
    // Few distinct values give long runs of equal keys, down to a list in which all are equal.
    for (int distinct = 1; distinct < 200; ++distinct) {
      Values values;
      for (int i = 0; i < count; ++i) values.push_back(random.Below(distinct));
      ExpectSorts(values,
                  [&](Values& v, Ids& ids) { EXPECT_EQ(SortWithCompanion(v, ids), count > 0); });
      ExpectSorts(values, [&](Values& v, Ids& ids) { HeapSortWithCompanion(v, ids, 0, count); });
      // Only the ids come from the function under test. It sorts them in descending order, so they
      // are reversed, and the values are sorted separately to match.
      ExpectSorts(values, [&](Values& v, Ids& ids) {
        SortIndicesByValue(v, ids, /*ascending=*/false);
        std::reverse(ids.begin(), ids.end());
        std::sort(v.begin(), v.end());
      });
      // The small sort is only tried with up to six values.
      if (count > 6) continue;
      ExpectSorts(values, [&](Values& v, Ids& ids) {
        SortSmallWithCompanion(count, v.data(), ids.data());
      });
    }
  }
}

// The final insertion sort would hide a faulty partition.
TEST(Sort, PartitionSeparatesThreeWays) {
  Random random;
  for (int round = 0; round < 200; ++round) {
    Values values;
    for (int i = 0; i < 20; ++i) values.push_back(random.Below(5));
    Ids ids = Sequence(values.size());
    const double pivot = random.Below(5);
    int lowerEnd = 0;
    int upperStart = 0;
    // Only positions 3 to 17 are partitioned. Afterwards lowerEnd is the last index below the
    // pivot and upperStart the first above it, with the values equal to the pivot between them. If
    // none is smaller, lowerEnd has to be 2.
    PartitionWithCompanion(values, ids, 3, 18, pivot, lowerEnd, upperStart);
    for (int i = 3; i < 18; ++i) {
      ASSERT_EQ(values[i] < pivot, i <= lowerEnd);
      ASSERT_EQ(values[i] > pivot, i >= upperStart);
    }
  }
}

TEST(Sort, EqualKeysComeOutInAFixedOrder) {
  const auto orderOfEqualKeys = [](int count) {
    Values values(count, 1.0);
    Ids ids = Sequence(count);
    SortSmallWithCompanion(count, values.data(), ids.data());
    return ids;
  };
  // The order among equal keys is neither stable nor arbitrary. Changing the sequence of
  // comparisons could alter it while the values still came out sorted, and these lines would show
  // it.
  EXPECT_THAT(orderOfEqualKeys(4), ElementsAre(2, 0, 1, 3));
  EXPECT_THAT(orderOfEqualKeys(5), ElementsAre(2, 0, 1, 4, 3));

  MinHeap heap;
  Ids popped;
  for (const int id : {5, 7, 3}) heap.Push(id, 1.0);
  for (; !heap.Empty(); heap.Pop()) popped.push_back(heap.TopId());
  // Equal keys leave the heap neither in the order they were pushed, 5, 7, 3, nor in the order of
  // their ids.
  EXPECT_THAT(popped, ElementsAre(5, 3, 7));

  EXPECT_FALSE(PopMinHeapWithin(heap, popped, 1e-15));
  heap.Push(9, 1.0);
  heap.Push(1, 2.0);
  // This key is the next double above 1.0, about 2.2e-16 away, so it falls within the 1e-15 of the
  // smallest key and leaves together with it. Id 1 at 2.0 stays behind.
  heap.Push(4, 1.0 + 0x1p-52);
  EXPECT_TRUE(PopMinHeapWithin(heap, popped, 1e-15));
  EXPECT_THAT(popped, ElementsAre(4, 9));

  // The first two pairs differ by only 1e-12 in their first value and count as tied there, so the
  // second value decides and 4 comes before 5.
  std::vector<MX_UV_t> pairs{{1, 5}, {1 + 1e-12, 4}, {0, 9}};
  Ids ids = Sequence(3);
  EXPECT_TRUE(SortPairsWithIndex(pairs, ids, /*ascending=*/true));
  EXPECT_THAT(ids, ElementsAre(2, 1, 0));
}

TEST(Keys, PairKeysCanBeUndoneUpToTheLargestIds) {
  // These values fit turning an id a into 2a, or -2a - 1 if it is negative, and then taking x * x
  // + 2x - y for x >= y. So (3, 2) becomes (6, 4) and gives 36 + 12 - 4 = 44, and INT_MIN becomes
  // 2^32 - 1, which reaches the largest key without overflow.
  EXPECT_EQ(PairKey(-1, 0), 3U);
  EXPECT_EQ(PairKey(3, 2), 44U);
  EXPECT_EQ(PairKey(INT_MIN, 0), UINT64_MAX);
  // The square of 94906266 is the first to exceed 2^53, beyond which a double cannot hold every
  // integer.
  for (const int a : {0, 1, 7, 94906266, INT_MAX}) {
    for (const int b : {0, 1, 6, 94906265, INT_MAX}) {
      std::uint32_t x = 0;
      std::uint32_t y = 0;
      UnpairKey(PairKey(a, b), x, y);
      EXPECT_EQ(std::pair(x, y), std::pair(2U * a, 2U * b));
    }
  }
  // Each root is tested just below its square, on it, and at the last number before the next
  // square. For the largest root that last number is 2^64 - 1.
  for (const std::uint64_t root : {1ULL, 4ULL, 94906266ULL, 3037000501ULL, 4294967295ULL}) {
    EXPECT_EQ(IntegerSqrt(root * root - 1), root - 1);
    EXPECT_EQ(IntegerSqrt(root * root), root);
    EXPECT_EQ(IntegerSqrt(root * root + 2 * root), root);
  }
  // A tie is rounded away from zero: -2.5 steps become -3, where rounding to even would give -2.
  EXPECT_EQ(QuantiseValue(-2.5 * 0x1p-26, 26), -3 * 0x1p-26);
}

TEST(Periodic, WrapsOrdinaryHugeAndInfiniteValues) {
  struct Case {
    double param, halfOpen, closed;
  };
  // The half-open form sends 4 and 12 to 0, while the closed one keeps them at 4. A value only
  // 1e-12 below the range stays as it is, and so does infinity.
  for (const Case& c : {Case{4, 0, 4},
                        {-1e-12, -1e-12, -1e-12},
                        {-7, 1, 1},
                        {12, 0, 4},
                        {1e15 + 3, 3, 3},
                        {-1e15 - 3, 1, 1},
                        {INFINITY, INFINITY, INFINITY}}) {
    double halfOpen = c.param;
    double closed = c.param;
    double follower = c.param + 1;
    WrapPeriodicParamWithShift(0, 4, halfOpen, follower);
    EXPECT_EQ(WrapParamIntoRange(closed, 0, 4, 4), std::isfinite(c.param));
    EXPECT_EQ(halfOpen, c.halfOpen);
    // The follower moves by the same shift as the parameter, so it stays 1 ahead.
    EXPECT_EQ(follower, c.halfOpen + 1);
    EXPECT_EQ(closed, c.closed);
  }
  double param = 3;
  // The range is shorter than the period, and neither 3 nor its images -1 and 7 fall in it.
  EXPECT_FALSE(WrapParamIntoRange(param, 0, 1, 4));
  // At this size taking off one turn changes nothing, so a loop of single steps would never end.
  param = -1e300;
  WrapParamNear(10, kTurn, param);
  EXPECT_NEAR(param, 10, kTurn / 2);
}

TEST(Periodic, RunsAreMadeContinuousAcrossTheSeam) {
  std::vector<MX_UV_t> points{{7, 0.5}, {7, 3.75}, {7, 11}, {7, -1.5}};
  // The 3.75 stays and the others move by whole periods of 4 to follow it: 0.5 goes up to 4.5, 11
  // down to 3 and -1.5 up to 2.5.
  UnwrapPeriodicSequence(points, 1, 4, 0);
  Values vs;
  for (const MX_UV_t& point : points) vs.push_back(point.v);
  EXPECT_THAT(vs, ElementsAre(4.5, 3.75, 3, 2.5));

  double start = 0;
  double end = 0;
  // The values lie in two clusters either side of the seam. Raising 0.1 and 0.2 by a turn makes
  // one run, from 6.1 to just past the seam.
  Values params{0.1, 6.2, 6.1, 0.2};
  EXPECT_TRUE(UnwrapPeriodicParams(params, 0, kTurn, start, end, /*apply=*/true));
  EXPECT_EQ(std::pair(start, end), std::pair(6.1, kTurn + 0.2));
  EXPECT_THAT(params, ElementsAre(0.1 + kTurn, 6.2, 6.1, 0.2 + kTurn));
  // Two of the values now lie beyond the range, and the call refuses them. The -1e-12 further down
  // is outside too, but close enough to be taken as it stands.
  EXPECT_FALSE(UnwrapPeriodicParams(params, 0, kTurn, start, end, true));
  params = {-1e-12, 2, 1};
  EXPECT_TRUE(UnwrapPeriodicParams(params, 0, kTurn, start, end, true));
  EXPECT_THAT(params, ElementsAre(-1e-12, 2, 1));

  const auto widened = [](double a, double b, bool periodic) {
    WidenParamInterval(0, 4, a, b, 1.0, periodic);
    return std::pair(a, b);
  };
  // The interval from 0 to 1 gains 0.5 at each end. Without a period the low end is cut off at 0;
  // with one, -0.5 to 1.5 is moved up by 4 as a whole.
  EXPECT_EQ(widened(0, 1, false), std::pair(0.0, 1.5));
  EXPECT_EQ(widened(0, 1, true), std::pair(3.5, 5.5));
  EXPECT_EQ(widened(0.5, 3.5, true), std::pair(0.0, 4.0));
}

TEST(Sequences, KnotsAndProgressiveSamples) {
  const double knots[] = {0, 0.5, 0.6, 1};
  const int multiplicities[] = {2, 1, 1, 2};
  Values expanded;
  Values samples;
  for (int i = 0; i < 8; ++i) {
    // The indices run from -1 to 6 over six knots, so one falls off each end and takes the end
    // knot.
    expanded.push_back(KnotAtIndex(i - 1, 4, knots, multiplicities));
    // Both ends come first, then the half, the quarters and the eighths, so stopping early still
    // leaves samples spread over the whole range.
    samples.push_back(ProgressiveParameterWithEnds(i));
  }
  EXPECT_THAT(expanded, ElementsAre(0, 0, 0, 0.5, 0.6, 1, 1, 1));
  EXPECT_THAT(samples, ElementsAre(0, 1, 0.5, 0.25, 0.75, 0.125, 0.375, 0.625));

  std::set<double> midpoints{7};
  // Only whole spans inside the interval count. The first begins before 0.1 and the one from 0.5
  // to 0.6 is shorter than 0.2, which leaves 0.8, the middle of 0.6 to 1. The 7 already there is
  // kept.
  EXPECT_TRUE(CollectKnotSpanMidpoints(0.1, 1, 4, knots, midpoints, 0.2, /*keep=*/true));
  EXPECT_THAT(midpoints, ElementsAre(DoubleNear(0.8, 1e-15), 7));
  // No span lies wholly between 0.1 and 0.55, so the answer is false, and without keeping, the set
  // is emptied as well.
  EXPECT_FALSE(CollectKnotSpanMidpoints(0.1, 0.55, 4, knots, midpoints, 0, false));
  EXPECT_TRUE(midpoints.empty());
}

}  // namespace
}  // namespace mendrix
