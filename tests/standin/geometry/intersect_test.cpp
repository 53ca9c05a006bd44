// Intersections of curves and surfaces, held against closed forms and distances.
#include <gtest/gtest.h>

#include "geometry/analytic_curves.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/bform.h"
#include "geometry/closest_point.h"
#include "geometry/derived_surfaces.h"
#include "geometry/intersect/curve_curve.h"
#include "geometry/intersect/curve_surface.h"
#include "geometry/intersect/surface_surface.h"
#include "geometry/sampling.h"

namespace standin {
namespace {

using enum MeetingKind;
using enum CurveKind;

constexpr Vec3 kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

template <class T, class... Sizes>
std::shared_ptr<const T> At(Vec3 location, Vec3 axis, Sizes... sizes) {
  return std::make_shared<T>(Frame::About(location, axis), sizes...);
}

SurfacePtr AsSpline(const SurfacePtr& surface, std::optional<UvBox> box = {}) {
  return ToBForm(*surface, box.value_or(surface->Range())).surface;
}

void ExpectOnBoth(const Branch& branch, const Surface& first, const Surface& second) {
  double gap = 0;
  for (const double t : EvenParams(Common(branch.interval, {-500, 1500}), 997)) {
    const Vec3 point = branch.curve->Point(t);
    gap =
        std::max({gap, ClosestPoint(first, point).distance, ClosestPoint(second, point).distance});
  }
  EXPECT_LT(gap, 0.5 * kLengthResolution);
}

TEST(CurveIntersection, TellsCrossingsTangentsAndOverlapsApart) {
  const auto circle = std::make_shared<Circle>(Frame{}, 0.01);
  const auto line = [](double y) { return LineThrough({0, y, 0}, {1, y, 0}); };
  const auto meet = [&](const CurvePtr& other) {
    return IntersectCurves(*circle, circle->Range(), *other, other->Range());
  };
  const auto crossings = meet(line(0.005));
  ASSERT_EQ(crossings.size(), 2u);
  EXPECT_EQ(crossings[0].kind, kCrossing);
  EXPECT_NEAR(crossings[0].first, kPi / 6, 1e-9);
  EXPECT_NEAR(crossings[1].second, -0.005 * std::sqrt(3), 1e-11);

  const auto touch = meet(line(0.01));
  ASSERT_EQ(touch.size(), 1u);
  EXPECT_EQ(touch[0].kind, kTangent);
  EXPECT_NEAR(touch[0].first, kPi / 2, 1e-6);
  EXPECT_TRUE(meet(line(0.01 + 3e-8)).empty());
  EXPECT_EQ(meet(line(0)).size(), 2u) << "the seam counts once";

  const auto overlap = meet(ToBForm(*circle, {1, 2.5}).curve);
  ASSERT_EQ(overlap.size(), 1u);
  EXPECT_EQ(overlap[0].kind, kOverlap);
  EXPECT_NEAR(overlap[0].firstZone.low, 1, 1e-9);
  EXPECT_NEAR(overlap[0].firstZone.high, 2.5, 1e-9);

  const auto joint = IntersectCurves(*circle, {0, 1}, *circle, {1, 2});
  ASSERT_EQ(joint.size(), 1u);
  EXPECT_NE(joint[0].kind, kOverlap);
  EXPECT_EQ(joint[0].first, 1);
}

TEST(CurveSurfaceIntersection, FindsEveryPassThroughATorus) {
  const SurfacePtr torus = At<Torus>({}, kZ, 0.05, 0.01);
  for (const SurfacePtr& surface : {torus, AsSpline(torus)}) {
    const auto meet = [&](const CurvePtr& curve) {
      return IntersectCurveWithSurface(*curve, curve->Range(), *surface);
    };
    const auto through = meet(LineThrough({}, {1, 1, 0}));
    ASSERT_EQ(through.size(), 4u);
    const double expected[] = {-0.06, -0.04, 0.04, 0.06};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(through[i].t, expected[i], 1e-10);

    const auto over = meet(LineThrough({0, 0, 0.01}, {1, 1, 0.01}));
    ASSERT_EQ(over.size(), 2u);
    EXPECT_EQ(over[0].kind, kTangent);
    EXPECT_TRUE(meet(LineThrough({}, kZ)).empty());
    const auto on = meet(At<Circle>({}, kZ, 0.06));
    ASSERT_EQ(on.size(), 1u);
    EXPECT_EQ(on[0].kind, kOverlap);
  }
}

struct PairCase {
  const char* name;
  SurfacePtr first, second;
  std::size_t branches;
  CurveKind kind;
  std::size_t touches = 0;
};

std::vector<PairCase> Pairs(double s) {
  const SurfacePtr rod = At<Cylinder>({}, kZ, s), cone = At<Cone>({}, kZ, s, 0.4);
  const SurfacePtr ring = At<Torus>({}, kZ, 3 * s, s), ball = At<Sphere>({}, kX, s);
  const auto swept = std::make_shared<SweptSurface>(At<Ellipse>({}, kZ, 2 * s, s), kZ);
  return {
      {"planes", At<Plane>(s * kX, {1, 2, 3}), At<Plane>({}, kZ), 1, kLine},
      {"slanted cut", rod, At<Plane>(s * kZ, {1, 0, 2}), 1, kEllipse},
      {"lengthwise cut", rod, At<Plane>(0.5 * s * kX, kX), 2, kLine},
      {"plane on rod", rod, At<Plane>(s * kX, kX), 1, kLine},
      {"cone section", cone, At<Plane>(s * kZ, {1, 0, 2}), 1, kEllipse},
      {"through apex", cone, At<Plane>({}, kX), 2, kLine},
      {"coaxial", ring, At<Cylinder>({}, -kZ, 3.5 * s), 2, kCircle},
      {"ball in rod", ball, rod, 1, kCircle},
      {"ball on plane", ball, At<Plane>(s * kZ, kZ), 0, kCircle, 1},
      {"equal rods", rod, At<Cylinder>({}, {1, 0, 1}, s), 2, kEllipse},
      {"ball in tube", ring, At<Sphere>(3 * s * kY, kZ, s), 1, kCircle},
      {"unequal rods", rod, At<Cylinder>(0.2 * s * kY, kX, 0.5 * s), 2, kIntersection},
      {"grazing rods", rod, At<Cylinder>(1.49 * s * kY, kX, 0.5 * s), 1, kIntersection},
      {"hyperbola", cone, At<Plane>(0.5 * s * kX, kX), 1, kIntersection},
      {"rod through ring", ring, At<Cylinder>(3 * s * kX, {0, 0.2, 1}, 0.4 * s), 2, kIntersection},
      {"spline ring", AsSpline(ring), At<Plane>({}, {0.1, 0.1, 1}), 2, kIntersection},
      {"two splines", AsSpline(ball), AsSpline(At<Sphere>(s * kY, kZ, 0.8 * s)), 1, kIntersection},
      {"open patch", AsSpline(rod, UvBox{{0, 2}, {-s, s}}), At<Plane>({}, {0.3, 0, 1}), 1,
       kIntersection},
      {"swept", swept, At<Plane>({}, {0.3, 0, 1}), 1, kIntersection}};
}

TEST(SurfaceIntersection, GivesEachBranchOnceAndOnBothSurfacesAtAnySize) {
  for (const double size : {1e-3, 12.0}) {
    for (const PairCase& pair : Pairs(size)) {
      SCOPED_TRACE(testing::Message() << pair.name << " at " << size);
      const SurfaceIntersection found = IntersectSurfaces(pair.first, pair.second);
      EXPECT_TRUE(found.complete);
      EXPECT_EQ(found.branches.size(), pair.branches);
      EXPECT_EQ(found.touches.size(), pair.touches);
      for (const Branch& branch : found.branches) {
        EXPECT_EQ(branch.curve->Kind(), pair.kind);
        ExpectOnBoth(branch, *pair.first, *pair.second);
      }
    }
  }
}

TEST(SurfaceIntersection, FindsTheCircleAtWhichARodContinuesATube) {
  const auto found =
      IntersectSurfaces(At<Torus>({}, kZ, 0.03, 0.01), At<Cylinder>(0.03 * kX, kY, 0.01));
  ASSERT_FALSE(found.branches.empty());
  EXPECT_TRUE(found.complete);
  EXPECT_EQ(found.branches[0].curve->Kind(), kCircle);
  EXPECT_TRUE(found.branches[0].tangent);
}

TEST(SurfaceIntersection, ChoosesBranchesBySeedOrBox) {
  const SurfacePtr rod = At<Cylinder>({}, kZ, 0.01), pin = At<Cylinder>({}, kX, 0.004);
  const Vec3 on{0.01, 0, 0.004};
  for (const IntersectionLimits& limits : {IntersectionLimits{.seed = on + 1e-4 * kX},
                                           {.box = Box::Around(on, 1e-6)},
                                           {.second = UvBox{{0, kTwoPi}, {0, 1}}}}) {
    const auto found = IntersectSurfaces(rod, pin, limits);
    ASSERT_EQ(found.branches.size(), 1u);
    EXPECT_LT(ClosestPoint(*found.branches[0].curve, on).distance, 1e-8);
    EXPECT_TRUE(found.branches[0].curve->Param().periodic);
  }
}

TEST(SurfaceIntersection, FollowsAGuideWhetherTheSurfacesCrossOrTouch) {
  const SurfacePtr floor = At<Plane>({}, kZ), rod = At<Cylinder>({}, kZ, 0.05);
  const SurfacePtr fillet = AsSpline(At<Torus>(0.01 * kZ, kZ, 0.05, 0.01));
  const auto guide = std::make_shared<Circle>(Frame{{0, 0, 2e-5}, -kZ}, 0.05003);
  for (const SurfacePtr& other : {rod, AsSpline(rod, UvBox{{0, kTwoPi}, {-1, 1}}), fillet}) {
    for (const Interval stretch : {Interval{1, 4}, guide->Range()}) {
      const auto branch = IntersectAlong(floor, other, *guide, stretch);
      ASSERT_TRUE(branch);
      ExpectOnBoth(*branch, *floor, *other);
      EXPECT_EQ(branch->tangent, other == fillet);
      EXPECT_NEAR(ArcLength(*branch->curve, branch->interval), 0.05 * stretch.Length(), 1e-5);
      EXPECT_GT(Dot(branch->curve->Tangent(branch->interval.low), guide->Tangent(stretch.low)),
                0.99);
    }
  }
  EXPECT_FALSE(IntersectAlong(At<Plane>(-1e-6 * kZ, kZ), fillet, *guide, {1, 4}));
}

TEST(SurfaceIntersection, FindsTheSideOnWhichAFilletEnds) {
  const SurfacePtr floor = At<Plane>({}, kZ);
  const SurfacePtr fillet =
      AsSpline(At<Torus>(0.01 * kZ, kZ, 0.05, 0.01), UvBox{{0, kTwoPi}, {-0.5 * kPi, 0}});
  const Circle guide(Frame{{}, -kZ}, 0.04998);
  const auto along = IntersectAlong(floor, fillet, guide, {1, 3});
  ASSERT_TRUE(along);
  ExpectOnBoth(*along, *floor, *fillet);
  EXPECT_LT(Distance(along->curve->Point(along->interval.low), guide.Point(1)), 3e-5);

  const SurfaceIntersection whole = IntersectSurfaces(floor, fillet);
  EXPECT_TRUE(whole.complete);
  ASSERT_EQ(whole.branches.size(), 1u);
  EXPECT_TRUE(whole.branches[0].tangent);
}

TEST(SurfaceIntersection, FindsTheCommonPointOfSeveral) {
  std::vector<SurfacePtr> surfaces{At<Plane>({}, kZ), At<Cylinder>({}, kZ, 5.0),
                                   At<Plane>(3 * kX, kX)};
  EXPECT_LT(Distance(CommonPoint(surfaces, {3.1, 3.8, 0.1}).value(), {3, 4, 0}), 1e-12);
  surfaces.push_back(At<Plane>(4.001 * kY, kY));
  EXPECT_FALSE(CommonPoint(surfaces, {3, 4, 0}));
}

}  // namespace
}  // namespace standin
