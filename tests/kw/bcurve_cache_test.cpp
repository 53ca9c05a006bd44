/*
 * Checks KW_BCurve, which wraps a kernel B-curve, and the cache of control points, weights and
 * knots that it edits. Data runs from the kernel curve through LoadCache into the cache, where
 * knots are inserted and corners cut, and back through CreateEntity as a new curve. Edits stay in
 * the cache until then, so the tests compare its shape with the untouched kernel curve. Cache() is
 * null until something has been loaded, which is why loading comes first. Trimming and
 * SetWorkingCurve change the curve that the wrapper works on, and with it what the wrapper must
 * delete.
 */
#include <cmath>
#include <numbers>

#include <gmock/gmock.h>

#include <vormel/bspline.h>
#include <vormel/curve.h>

#include "bcurve_fixtures.h"
#include "core/kw/bcurve/bcurve.h"
#include "kernel/values/vector.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using namespace testing_bcurves;
using testing::ElementsAre;
using BCurveCacheTest = OperationTest;

// Five points suit a cubic with one interior knot: multiplicities 4 + 1 + 4 = 9 = 5 + 3 + 1. The
// points are uneven, so a wrong index or weight shows in the shape.
const std::vector<MX_VECTOR_t> kWave{{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 1, 0}, {4, 0, 0}};

// The cached curve agrees with the kernel's at samples over [0, 1].
void ExpectSameShape(const BCurveCache& cache, MX_CURVE_t curve) {
  for (int i = 0; i <= 20; ++i) {
    MX_VECTOR_t point{};
    // A failed ASSERT leaves only this helper; the test that called it carries on.
    ASSERT_TRUE(cache.Evaluate(i / 20.0, point));
    EXPECT_LT(Distance(point, CurvePoint(curve, i / 20.0)), 1e-12) << i / 20.0;
  }
}

// Lists the multiplicities in knot order, so that a test can compare the whole vector at once.
std::vector<int> Multiplicities(const KnotVector& knots) {
  std::vector<int> multiplicities;
  for (const KnotRecord& knot : knots.knots) multiplicities.push_back(knot.multiplicity);
  return multiplicities;
}

TEST_F(BCurveCacheTest, LoadsAndRecreatesTheCurve) {
  for (const bool rational : {false, true}) {
    SCOPED_TRACE(rational);
    Spline spline{.points = kWave, .knots = {{0, 4}, {0.5, 1}, {1, 4}}};
    // Unequal weights are needed, because equal ones would give the same shape as the polynomial
    // curve and hide a lost weight.
    if (rational) spline.weights = {1, 2, 0.5, 1, 1};
    const MX_BCURVE_t original = NewSpline(spline);
    KW_BCurve wrapper(original);
    ASSERT_TRUE(wrapper.LoadCache());
    const BCurveCache& cache = *wrapper.Cache();
    EXPECT_EQ(cache.rational, rational);
    EXPECT_EQ(cache.points[1].w, rational ? 2.0 : 1.0);
    ExpectSameShape(cache, original);

    const MX_BCURVE_t copy = wrapper.CreateEntity();
    ASSERT_NE(copy, 0);
    EXPECT_LT(Deviation(copy, original), 1e-12);
    MX_BCURVE_form_t form = MX_BCURVE_form_defaults;
    ASSERT_OK(MX_BCURVE_ask(copy, &form));
    // The kernel counts the weight as a fourth coordinate, so a rational curve in space has
    // dimension 4.
    EXPECT_EQ(form.dimension, rational ? 4 : 3);
    // MX_BCURVE_ask allocates these arrays and leaves them to the caller to free.
    for (void* array : {static_cast<void*>(form.vertices), static_cast<void*>(form.knots),
                        static_cast<void*>(form.multiplicities)})
      MX_MEMORY_free(array);
  }
}

TEST_F(BCurveCacheTest, KeepsItsEditsUntilRefreshed) {
  KW_BCurve wrapper(NewBCurve(kWave));
  ASSERT_TRUE(wrapper.LoadCache());
  wrapper.Cache()->points[2].z = 5;
  // A false result here means that a cache was already present and was left alone, so it is not a
  // sign of an empty cache. RefreshData is the call that discards edits: z goes from 5 back to the
  // 1 of kWave.
  EXPECT_FALSE(wrapper.LoadCache());
  EXPECT_EQ(wrapper.Cache()->points[2].z, 5);
  EXPECT_TRUE(wrapper.RefreshData());
  EXPECT_EQ(wrapper.Cache()->points[2].z, 1);

  KW_BCurve notACurve(NewLine({0, 0, 0}, {1, 0, 0}));
  // A line can be refreshed but yields a cache without points, from which no entity can be made. A
  // caller therefore has to look at the points as well as the result. Tag 0 fails outright.
  EXPECT_TRUE(notACurve.RefreshData());
  EXPECT_TRUE(notACurve.Cache()->points.empty());
  EXPECT_EQ(notACurve.CreateEntity(), 0);
  EXPECT_FALSE(KW_BCurve(0).RefreshData());
}

TEST_F(BCurveCacheTest, DeleteOnlyTheWorkingCurvesTheyMade) {
  const MX_BCURVE_t original = NewBCurve(kWave);
  const MX_BCURVE_t replacement = NewBCurve(kWave);
  const MX_BCURVE_t last = NewBCurve(kWave);
  {
    KW_BCurve wrapper(original);
    // The original was handed in from outside, so it survives being replaced. From here on the
    // wrapper owns the replacement. Without a reload there is no cache.
    wrapper.SetWorkingCurve(replacement, /*reload=*/false);
    EXPECT_TRUE(Exists(original));
    EXPECT_EQ(wrapper.Cache(), nullptr);
    // Replacing the working curve deletes the previous one, because that was set as a working
    // curve. `last` meets the same end when the wrapper goes out of scope.
    wrapper.SetWorkingCurve(last, /*reload=*/true);
    EXPECT_FALSE(Exists(replacement));
    EXPECT_NE(wrapper.Cache(), nullptr);
  }
  EXPECT_FALSE(Exists(last));
  EXPECT_TRUE(Exists(original));
}

TEST_F(BCurveCacheTest, TrimsToExactParts) {
  const MX_BCURVE_t original = NewBCurve(kWave);
  KW_BCurve start(original);
  // What would be cut off is just 1e-9 long, at the end in one call and at the start in the other.
  // Such a trim is refused.
  EXPECT_FALSE(start.TrimAt(1 - 1e-9, /*keepStart=*/true));
  EXPECT_FALSE(start.TrimAt(1e-9, /*keepStart=*/false));
  ASSERT_TRUE(start.TrimAt(0.25, /*keepStart=*/true));
  EXPECT_LT(Deviation(start.WorkingTag(), original), 1e-10);
  // The part keeps its parameters: t = 0.25 is the same point on both curves, so parameters found
  // before a trim remain usable.
  EXPECT_LT(Distance(CurvePoint(start.WorkingTag(), 0.25), CurvePoint(original, 0.25)), 1e-10);
  EXPECT_EQ(start.GetInterval().high, 0.25);

  KW_BCurve middle(original);
  // The interval starts before the curve does. The call corrects the caller's own variable, whose
  // low end becomes 0.0.
  MX_INTERVAL_t wide{-1, 0.5};
  middle.TrimToInterval(wide);
  EXPECT_EQ(wide.low, 0.0);
  EXPECT_NE(middle.WorkingTag(), original);
  // An interval only 1e-8 long is ignored, and the working curve keeps its tag. Nothing is
  // returned to say so, hence the comparison of tags.
  MX_INTERVAL_t tiny{0.5, 0.5 + 1e-8};
  const MX_BCURVE_t before = middle.WorkingTag();
  middle.TrimToInterval(tiny);
  EXPECT_EQ(middle.WorkingTag(), before);
}

TEST_F(BCurveCacheTest, FindsSpansWithinTheCurve) {
  KW_BCurve wrapper(NewSpline({.points = kWave, .knots = {{0, 4}, {0.5, 1}, {1, 4}}}));
  wrapper.LoadCache();
  const BCurveCache& cache = *wrapper.Cache();
  const struct {
    double t;
    int span;
  } cases[] = {{0, 3}, {0.49, 3}, {0.5, 4}, {1, 4}, {-1, 3}, {2, 4}};
  for (const auto& [t, span] : cases) {
    int found = -1;
    EXPECT_TRUE(cache.FindSpan(t, found));
    EXPECT_EQ(found, span) << t;
  }
  int span = -1;
  EXPECT_FALSE(BCurveCache().FindSpan(0, span));
  // Even on failure the output is written, so the -1 does not survive.
  EXPECT_EQ(span, 0);
}

TEST_F(BCurveCacheTest, InsertsKnotsWithoutChangingTheShape) {
  const MX_BCURVE_t curve = NewSpline({.points = kWave, .knots = {{0, 4}, {0.5, 1}, {1, 4}}});
  KW_BCurve wrapper(curve);
  wrapper.LoadCache();
  BCurveCache& cache = *wrapper.Cache();
  cache.InsertKnot(0.25, 3);
  // The second argument is the multiplicity to reach, not the number to add. The knot at 0.5 has
  // one already, so it gains one and so does the point count; the knot at 0.25 is new and gains
  // three.
  cache.InsertKnot(0.5, 2);
  cache.InsertKnot(0.75, 1);
  EXPECT_THAT(Multiplicities(cache.knots), ElementsAre(4, 3, 2, 1, 4));
  EXPECT_EQ(cache.PointCount(), 5 + 3 + 1 + 1);
  ExpectSameShape(cache, curve);

  // Within the tolerance below a knot counts as the knot; above it does not.
  cache.InsertKnot(0.5 - 1e-9, 1);
  cache.InsertKnot(0.25 - 1e-9, 2);
  // Both calls land on knots that already have the multiplicity asked for, 2 at 0.5 and 3 at 0.25,
  // so nothing is added.
  EXPECT_EQ(cache.knots.DistinctCount(), 5);
  cache.InsertKnot(0.75 + 1e-9, 1);
  EXPECT_EQ(cache.knots.DistinctCount(), 6);
  ExpectSameShape(cache, curve);

  const BCurveCache before = cache;
  // The start of the curve counts as outside too: 0.0 is an end knot, and only interior knots can
  // be inserted.
  for (const double outside : {0.0, -0.5, 1.5}) cache.InsertKnot(outside, 1);
  EXPECT_EQ(cache.points, before.points);
  EXPECT_EQ(cache.knots.DistinctCount(), before.knots.DistinctCount());
}

TEST_F(BCurveCacheTest, MeasuresAndCutsCornersOfThePolygon) {
  // Turns by 90 degrees at t = 1 and by a little at t = 2.
  const MX_BCURVE_t curve = NewCorneredCubic({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1.1, 2, 0}});
  KW_BCurve wrapper(curve);
  wrapper.LoadCache();
  BCurveCache& cache = *wrapper.Cache();
  EXPECT_NEAR(KW_BCurve::TangentAngleAtKnot(cache, 1), std::numbers::pi / 2, 1e-12);
  EXPECT_NEAR(KW_BCurve::TangentAngleAtKnot(cache, 2), std::atan(0.1), 1e-12);
  // There is no knot at 1.5, and the answer is pi. A caller that looks for angles below a limit
  // thus passes over places without a corner.
  EXPECT_EQ(KW_BCurve::TangentAngleAtKnot(cache, 1.5), std::numbers::pi);

  // The limit is 0.5 radians. The turn of pi / 2, about 1.57, exceeds it and stays, while
  // atan(0.1), about 0.1, is cut. Both return true, so the result does not tell whether a corner
  // was removed.
  EXPECT_TRUE(cache.CutCornerAtKnot(1, 0.5));  // too sharp: kept
  EXPECT_TRUE(cache.CutCornerAtKnot(2, 0.5));
  EXPECT_EQ(KW_BCurve::TangentAngleAtKnot(cache, 3), std::numbers::pi);  // no corner point
  EXPECT_FALSE(cache.CutCornerAtKnot(3, 2 * std::numbers::pi));          // not interior
  const ScopedGeomTag cut(wrapper.CreateEntity());
  // The corner at t = 1 is the one that remains. The curve may move a little where the other was
  // cut, hence the loose bound below.
  EXPECT_EQ(G1DiscontinuityCount(cut.Get()), 1);
  EXPECT_LT(Deviation(cut.Get(), curve), 0.05);

  // Removing the corner point lowers the multiplicity of the knot from 3 to 2, so a second removal
  // finds no corner point to take.
  EXPECT_TRUE(KW_BCurve::RemoveKnotPoint(cache, 1));
  EXPECT_FALSE(KW_BCurve::RemoveKnotPoint(cache, 1));  // its multiplicity is now below p
}

TEST_F(BCurveCacheTest, WrapsTheAngleRoundAClosedPolygon) {
  KW_BCurve wrapper(NewCorneredCubic({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}));
  wrapper.LoadCache();
  // A copy, so the edits below do not touch the cache held by the wrapper.
  BCurveCache cache = *wrapper.Cache();
  // From the leg that ends the polygon to the leg that starts it.
  EXPECT_NEAR(KW_BCurve::TangentAngleAtKnot(cache, 0), std::numbers::pi / 2, 1e-12);
  // A first knot of multiplicity p has its corner point before the first.
  cache.knots.knots.front().multiplicity = 3;
  // The point goes together with the lowered multiplicity: the number of points must stay the sum
  // of the multiplicities minus the degree and 1.
  cache.points.erase(cache.points.begin());
  EXPECT_EQ(KW_BCurve::TangentAngleAtKnot(cache, 0), std::numbers::pi);
  EXPECT_FALSE(KW_BCurve::RemoveKnotPoint(cache, 0));
}

TEST_F(BCurveCacheTest, ClosesThePolygon) {
  BCurveCache cache;
  // Without points there is nothing to close.
  EXPECT_FALSE(cache.ClosePolygon());
  cache.points = {{{0, 0, 0}, 1}, {{1, 0, 0}, 1}, {{1e-6, 0, 0}, 1}};
  EXPECT_TRUE(cache.ClosePolygon());
  // The last point was 1e-6 away and is now exactly equal to the first, so later code can test for
  // equality.
  EXPECT_EQ(cache.points.back(), cache.points.front());
  EXPECT_TRUE(cache.closed);
}

TEST_F(BCurveCacheTest, InsertsEndKnotsByDegree) {
  const struct {
    int degree;
    std::vector<int> multiplicities;
  } cases[] = {{1, {2, 1, 1, 2}}, {2, {1, 1, 1, 1}}, {3, {1, 2, 2, 1}}, {4, {2, 2, 2, 2}}};
  for (const auto& [degree, multiplicities] : cases) {
    SCOPED_TRACE(degree);
    BCurveCache cache;
    cache.knots.degree = static_cast<unsigned>(degree);
    // One span with full end knots, which needs degree + 1 points. For the cubic, 4 points plus 1
    // + 2 + 2 + 1 inserted ones give 10.
    cache.knots.knots = {{0, degree + 1}, {1, degree + 1}};
    cache.points.assign(static_cast<std::size_t>(degree + 1), ControlPoint({0, 0, 0}, 1));
    for (int i = 0; i <= degree; ++i) cache.points[i].x = i;
    // Copied before the call under test, so that both caches start from the same state and the
    // same knots can be inserted by hand at 0.05, 0.1, 0.9 and 0.95.
    BCurveCache inserted = cache;
    for (const auto& [t, m] : {std::pair{0.05, multiplicities[0]},
                               {0.1, multiplicities[1]},
                               {0.9, multiplicities[2]},
                               {0.95, multiplicities[3]}}) {
      inserted.InsertKnot(t, m);
    }
    ASSERT_TRUE(cache.InsertEndKnots(1));
    EXPECT_TRUE(cache.periodic);
    EXPECT_EQ(cache.PointCount(), inserted.PointCount());
  }
}

}  // namespace
}  // namespace mendrix
