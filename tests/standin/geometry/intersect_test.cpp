// Intersections of curves and surfaces, held against closed forms and distances.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/analytic_curves.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/bcurve.h"
#include "geometry/bform.h"
#include "geometry/bsurface.h"
#include "geometry/closest_point.h"
#include "geometry/derived_surfaces.h"
#include "geometry/intersect/curve_curve.h"
#include "geometry/intersect/curve_surface.h"
#include "geometry/intersect/surface_surface.h"
#include "geometry/pieces.h"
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

  // A polyline that starts at the end of a line, turns back and crosses it 5e-8 short of that end:
  // two meetings, the crossing apart from the joint.
  const Vec3 corners[] = {{0, 0, 0}, {0, 1e-3, 0}, {-5e-8, 1e-3, 0}, {-5e-8, -1e-3, 0}};
  const double breaks[] = {0, 1, 2, 3};
  const CurvePtr hook = MakeBCurve(BCurveForm::Of(SplineBasis::Clamped(1, breaks), corners));
  const auto returning =
      IntersectCurves(*LineThrough({-1e-3, 0, 0}, {0, 0, 0}), {0, 1e-3}, *hook, hook->Range());
  ASSERT_EQ(returning.size(), 2u);
  EXPECT_NEAR(returning[0].point.x, -5e-8, 1e-10);
  EXPECT_NEAR(returning[0].second, 2.5, 1e-6);
  EXPECT_EQ(returning[1].point.x, 0);

  // Crossing within a resolution of that end, the polyline still passes it twice: two meetings,
  // apart on the polyline, as a loop that a curve cut at its crossing meets again.
  const Vec3 close[] = {{0, 0, 0}, {0, 1e-3, 0}, {-2e-9, 1e-3, 0}, {-2e-9, -1e-3, 0}};
  const auto twice =
      IntersectCurves(*LineThrough({-1e-3, 0, 0}, {0, 0, 0}), {0, 1e-3},
                      *MakeBCurve(BCurveForm::Of(SplineBasis::Clamped(1, breaks), close)), {0, 3});
  ASSERT_EQ(twice.size(), 2u);
  EXPECT_NEAR(twice[0].second, 2.5, 1e-6);
  EXPECT_NEAR(twice[1].second, 0, 1e-6);
}

// A line through the middle of a circle meets it at its seam, found at both ends of its range, and
// across. What a caller passes over is left out as if it were dropped from the whole answer.
TEST(CurveIntersection, LeavesOutWhatTheCallerPassesOverAsIfDroppedAfterwards) {
  const auto circle = std::make_shared<Circle>(Frame{}, 0.01);
  const CurvePtr line = LineThrough({0, 0, 0}, {1, 0, 0});
  const CurvePieces circlePieces = CutIntoPieces(*circle, circle->Range());
  const CurvePieces linePieces = CutIntoPieces(*line, {-1, 1});
  const auto whole = IntersectCurves(*circle, circlePieces, *line, linePieces);
  ASSERT_EQ(whole.size(), 2u);
  ASSERT_NEAR(whole[1].first, kPi, 1e-9);

  struct Case {
    const char* name;
    double passedOver;  // on the circle
    std::vector<std::size_t> kept;
  };
  for (const Case& test : {Case{"the seam's start", 0, {1}}, Case{"the seam's end", kTwoPi, {0, 1}},
                           Case{"across", kPi, {0}}}) {
    SCOPED_TRACE(test.name);
    const ZoneTest passOver = [&](Interval zone) {
      return zone.Grown(1e-6).Contains(test.passedOver);
    };
    const auto left = IntersectCurves(*circle, circlePieces, *line, linePieces, passOver);
    ASSERT_EQ(left.size(), test.kept.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
      EXPECT_EQ(left[i].first, whole[test.kept[i]].first);
      EXPECT_EQ(left[i].second, whole[test.kept[i]].second);
      EXPECT_EQ(left[i].kind, whole[test.kept[i]].kind);
    }
  }
}

// Where the first curve meets a closed one at that one's seam, the hits at both ends of its range
// are one meeting, whether the curves cross, touch or run together across the seam.
TEST(CurveIntersection, MeetsAClosedSecondCurveOnceAtItsSeam) {
  const auto circle = std::make_shared<Circle>(Frame{}, 0.01);
  struct Case {
    const char* name;
    CurvePtr first;
    Interval range;
    std::vector<MeetingKind> kinds;
  };
  const Case cases[] = {
      {"a crossing", LineThrough({0.01, 0, 0}, {0.02, 0.01, 0}), {-2, 1}, {kCrossing, kCrossing}},
      {"a touch", LineThrough({0.01, -1, 0}, {0.01, 1, 0}), {0, 2}, {kTangent}},
      {"an overlap", circle, {-1, 1}, {kOverlap}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto meetings = IntersectCurves(*test.first, test.range, *circle, circle->Range());
    ASSERT_EQ(meetings.size(), test.kinds.size());
    for (std::size_t i = 0; i < meetings.size(); ++i) EXPECT_EQ(meetings[i].kind, test.kinds[i]);
    EXPECT_LT(Distance(meetings.back().point, {0.01, 0, 0}), kLengthResolution);
  }
}

// A zigzag of thousands of legs packed into a few resolutions: nearly every pair of its pieces
// overlaps, and the search for places where it meets itself must still end in its own time.
TEST(CurveIntersection, BoundsTheSelfCrossingSearchOfACurveWithinAFewResolutions) {
  constexpr int kLegs = 6000;
  std::vector<Vec3> corners;
  std::vector<double> breaks;
  for (int k = 0; k <= kLegs; ++k) {
    const double along = 3e-8 * k / kLegs;
    corners.push_back({along, k % 2 == 0 ? 0 : 3e-8, (k / 2) % 2 == 0 ? 0 : 2e-8});
    breaks.push_back(k);
  }
  const CurvePtr zigzag = MakeBCurve(BCurveForm::Of(SplineBasis::Clamped(1, breaks), corners));
  const std::clock_t start = std::clock();
  FindSelfIntersections(*zigzag, zigzag->Range());
  EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 3.0);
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

// A cone whose apex is at `apex`, opening along `axis`.
SurfacePtr ConeAt(Vec3 apex, Vec3 axis, double halfAngle) {
  return At<Cone>(apex + 0.01 * Unit(axis), axis, 0.01 * std::tan(halfAngle), halfAngle);
}

// Each point at which a ruling of the cone meets the other surface lies on a branch or is a touch:
// nothing of the intersection is missing. Gives the count of those away from the apex.
int ExpectEveryRulingMeetingFound(const SurfaceIntersection& found, const Cone& cone,
                                  const Surface& other) {
  const Frame frame = cone.frame;
  int meetings = 0;
  for (int k = 0; k < 97; ++k) {
    const Vec3 ruling = std::cos(cone.halfAngle) * frame.axis +
                        std::sin(cone.halfAngle) * frame.Radial((k + 0.37) * kTwoPi / 97);
    const CurvePtr line = LineThrough(cone.Apex(), cone.Apex() + ruling);
    for (const SurfaceMeeting& meeting : IntersectCurveWithSurface(*line, {0, 10}, other)) {
      double least = kInfinity;
      for (const Branch& branch : found.branches) {
        least =
            std::min(least, ClosestPoint(*branch.curve, meeting.point, branch.interval).distance);
      }
      for (const Vec3 touch : found.touches)
        least = std::min(least, Distance(touch, meeting.point));
      EXPECT_LT(least, kLengthResolution) << "ruling " << k << " at " << meeting.t;
      if (meeting.t > 1e-6) ++meetings;
    }
  }
  return meetings;
}

struct RulingCase {
  const char* name;
  SurfacePtr first, second;
  std::vector<CurveKind> kinds;  // the tangent line or lines first
  std::size_t tangents, touches = 0;
};

// A cone touching a cylinder or a cone along the z axis, at the origin or along it.
std::vector<RulingCase> RulingContacts() {
  const double r = 0.01;
  const auto leaning = [](double halfAngle, double side, double up) {
    return Vec3{-side * std::sin(halfAngle), 0, up * std::cos(halfAngle)};
  };
  const SurfacePtr rod = At<Cylinder>(-r * kX, kZ, r);
  const SurfacePtr narrow = ConeAt(0.003 * kZ, leaning(0.3, 1, 1), 0.3);
  const SurfacePtr wide = ConeAt({}, leaning(1.0, 1, 1), 1.0);
  return {
      {"cone leaning into a rod", rod, ConeAt({}, leaning(0.3, 1, 1), 0.3), {kLine, kEllipse}, 1},
      {"cone leaning away from a rod", rod, ConeAt({}, leaning(0.3, -1, 1), 0.3), {kLine}, 1},
      {"cone opening downwards in a rod",
       rod,
       ConeAt({}, leaning(0.5, 1, -1), 0.5),
       {kLine, kEllipse},
       1},
      {"cones side by side", narrow, ConeAt(0.007 * kZ, leaning(0.4, -1, 1), 0.4), {kLine}, 1},
      {"wide cones side by side", wide, ConeAt(0.004 * kZ, leaning(1.0, -1, 1), 1.0), {kLine}, 1},
      {"cone in a cone", narrow, ConeAt(0.008 * kZ, leaning(0.6, 1, 1), 0.6), {kLine, kEllipse}, 1},
      {"cones at one apex", narrow, ConeAt(0.003 * kZ, leaning(0.5, 1, 1), 0.5), {kLine}, 1},
      {"cones along a stretch", narrow, ConeAt(0.009 * kZ, leaning(0.4, -1, -1), 0.4), {kLine}, 1},
      {"cones along a stretch, leaning alike",
       narrow,
       ConeAt(0.009 * kZ, leaning(0.4, 1, -1), 0.4),
       {kLine, kEllipse},
       1},
      {"wide cones along a stretch",
       wide,
       ConeAt(0.004 * kZ, leaning(1.0, 1, -1), 1.0),
       {kLine, kBCurve},
       1},
      {"wide cones facing apart",
       wide,
       ConeAt(-0.004 * kZ, leaning(1.0, 1, -1), 1.0),
       {kBCurve},
       0},
      {"cones from one apex, opposed",
       wide,
       ConeAt({}, leaning(0.8, 1, -1), 0.8),
       {kLine, kLine},
       0},
      {"cones facing apart", narrow, ConeAt(-0.005 * kZ, leaning(0.4, -1, -1), 0.4), {}, 0}};
}

TEST(SurfaceIntersection, FindsTheLineAlongWhichAConeTouchesAndWhereItPartsAgain) {
  const Transform turn = Transform::Rotation({{0.02, -0.01, 0.03}, Unit({1, 2, 2})}, 0.9);
  Transform grown = turn;
  grown.scale = 300;
  for (const RulingCase& contact : RulingContacts()) {
    for (const Transform& place : {turn, grown}) {
      SCOPED_TRACE(testing::Message() << contact.name << " at scale " << place.scale);
      const SurfacePtr first = contact.first->Transformed(place);
      const SurfacePtr second = contact.second->Transformed(place);
      const SurfaceIntersection found = IntersectSurfaces(first, second);
      EXPECT_TRUE(found.complete);
      ASSERT_EQ(found.branches.size(), contact.kinds.size());
      EXPECT_EQ(found.touches.size(), contact.touches);
      for (std::size_t i = 0; i < found.branches.size(); ++i) {
        const Branch& branch = found.branches[i];
        EXPECT_EQ(branch.curve->Kind(), contact.kinds[i]);
        EXPECT_EQ(branch.tangent, i < contact.tangents);
        ExpectOnBoth(branch, *first, *second);
      }
      int meetings = ExpectEveryRulingMeetingFound(found, *second->As<Cone>(), *first);
      if (const auto* cone = first->As<Cone>()) {
        meetings += ExpectEveryRulingMeetingFound(found, *cone, *second);
      }
      EXPECT_EQ(meetings > 0, contact.tangents < found.branches.size() &&
                                  found.branches.back().curve->Kind() != kLine);
    }
  }
}

TEST(SurfaceIntersection, TakesACylinderAndConeForTouchingOnlyWithinTheSlack) {
  const double r = 0.01, halfAngle = 0.3;
  const SurfacePtr rod = At<Cylinder>(-r * kX, kZ, r);
  const auto coneTurnedBy = [&](double angle) {
    const Vec3 axis{-std::sin(halfAngle), 0, std::cos(halfAngle)};
    return ConeAt({}, Rotated(axis, Unit({0.3, 1, 0.2}), angle), halfAngle);
  };
  const SurfaceIntersection near = IntersectSurfaces(rod, coneTurnedBy(1e-11));
  ASSERT_TRUE(near.complete);
  ASSERT_EQ(near.branches.size(), 2u);
  EXPECT_TRUE(near.branches[0].tangent);
  const SurfaceIntersection off = IntersectSurfaces(rod, coneTurnedBy(1e-6));
  for (const Branch& branch : off.branches) EXPECT_FALSE(branch.tangent);
}

// A B-surface that an analytic one touches along a curve inside it: no formula knows the pair, and
// the contact has to be followed where the gap between them has a valley of about zero.
TEST(SurfaceIntersection, FollowsTheCurveAlongWhichASplineTouches) {
  struct Case {
    const char* name;
    SurfacePtr analytic, spline;
    double length;  // of the contact
  };
  const double r = 0.01;
  const Case cases[] = {
      {"ball in a tube", At<Sphere>({}, kZ, r),
       AsSpline(At<Cylinder>({}, kZ, r), UvBox{{0, kTwoPi}, {-0.02, 0.03}}), kTwoPi * r},
      {"torus on a floor", At<Plane>({}, kZ), AsSpline(At<Torus>(r * kZ, kZ, 0.05, r)),
       kTwoPi * 0.05},
      {"ball in half a tube", At<Sphere>({}, kZ, r),
       AsSpline(At<Cylinder>({}, kZ, r), UvBox{{0, kPi}, {-0.02, 0.03}}), kPi * r},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool swapped : {false, true}) {
      const SurfaceIntersection found = swapped ? IntersectSurfaces(c.spline, c.analytic)
                                                : IntersectSurfaces(c.analytic, c.spline);
      EXPECT_TRUE(found.complete);
      ASSERT_EQ(found.branches.size(), 1u);
      EXPECT_TRUE(found.branches[0].tangent);
      ExpectOnBoth(found.branches[0], *c.analytic, *c.spline);
      EXPECT_NEAR(ArcLength(*found.branches[0].curve, found.branches[0].interval), c.length, 1e-6);
    }
  }
}

// A ball pressed a hair into a spline tube of its own radius: they cross at a shallow angle on
// either side of the circle where they touched, in a thin lens whose tips are points of contact.
TEST(SurfaceIntersection, FollowsBothSidesOfAThinLens) {
  const double r = 0.1, pressed = 1.2e-7;
  const SurfacePtr ball = At<Sphere>(-pressed * kX, kZ, r);
  const SurfacePtr tube = AsSpline(At<Cylinder>({}, kZ, r), UvBox{{0, kTwoPi}, {-0.02, 0.03}});
  // The sides are widest opposite the push, at heights of about the root of 2 r times the push.
  const double height = std::sqrt(2 * pressed * r - pressed * pressed);
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "tube first" : "ball first");
    const SurfaceIntersection found =
        swapped ? IntersectSurfaces(tube, ball) : IntersectSurfaces(ball, tube);
    EXPECT_TRUE(found.complete);
    for (const Branch& branch : found.branches) ExpectOnBoth(branch, *ball, *tube);
    for (const double z : {-height, height}) {
      const Vec3 widest{-r, 0, z};
      EXPECT_TRUE(std::ranges::any_of(
          found.branches,
          [&](const Branch& branch) {
            return !branch.tangent &&
                   ClosestPoint(*branch.curve, widest, branch.interval).distance <
                       kLengthResolution;
          }))
          << "no crossing through the side at height " << z;
    }
  }
}

// A rod that ran on from a spline fillet, tangent to it along the fillet's side, then tilted and
// shifted by a hair: it crosses the fillet at a shallow angle beside that side. Some seeds on the
// crossing cannot be followed on their own, but the branch that others lead to runs through them,
// so the intersection is whole.
TEST(SurfaceIntersection, CountsASeedOnAnotherSeedsBranchAsFollowed) {
  const double radius = 0.0015, tube = 0.0005, tilt = 5e-8, shift = 2.5e-8;
  const SurfacePtr fillet =
      AsSpline(At<Torus>(Vec3{}, kZ, radius + tube, tube), UvBox{{0, 1.48}, {0.5 * kPi, kPi}});
  const Vec3 pivot{0, 0, -0.014}, axis{0, std::sin(tilt), std::cos(tilt)};
  const SurfacePtr rod = At<Cylinder>(pivot - 0.014 * axis + shift * kX, axis, radius);
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "fillet first" : "rod first");
    const SurfaceIntersection found =
        swapped ? IntersectSurfaces(fillet, rod) : IntersectSurfaces(rod, fillet);
    EXPECT_TRUE(found.complete);
    for (const Branch& branch : found.branches) ExpectOnBoth(branch, *rod, *fillet);
    EXPECT_TRUE(std::ranges::any_of(found.branches, [](const Branch& branch) {
      return !branch.tangent;
    })) << "no crossing";
  }
}

TEST(SurfaceIntersection, FindsTheCommonPointOfSeveral) {
  std::vector<SurfacePtr> surfaces{At<Plane>({}, kZ), At<Cylinder>({}, kZ, 5.0),
                                   At<Plane>(3 * kX, kX)};
  EXPECT_LT(Distance(CommonPoint(surfaces, {3.1, 3.8, 0.1}).value(), {3, 4, 0}), 1e-12);
  surfaces.push_back(At<Plane>(4.001 * kY, kY));
  EXPECT_FALSE(CommonPoint(surfaces, {3, 4, 0}));
}

// A slope that rises along x, for x within `length` of 0 and y from 0 to `length`, its height
// roughened by up to `ripple` from one of `rows` rows of control points to the next.
SurfacePtr RoughSlope(double length, int rows, double ripple) {
  std::vector<double> breaks;
  for (int j = 0; j <= rows; ++j) breaks.push_back(length * j / rows);
  BSurfaceForm form{.u = {SplineBasis::Clamped(1, std::vector<double>{-length, length})},
                    .v = {SplineBasis::Clamped(3, breaks)}};
  const int count = form.v.basis.Count();
  form.vertices.resize(std::size_t{2} * count * 3);
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < count; ++j) {
      const double x = i == 0 ? -length : length;
      const double y = form.v.basis.Greville(j);
      form.SetVertex(i, j, {x, y, 0.3 * x + ((j * 7919) % 13 - 6) / 6.0 * ripple});
    }
  }
  return MakeBSurface(std::move(form));
}

// The least processor time that following the plane's meeting with a rough slope takes.
double LeastTimeAlongRoughSlope(double size) {
  const SurfacePtr floor = At<Plane>({}, kZ);
  const SurfacePtr rough = RoughSlope(size, 2000, 2e-9);
  const CurvePtr guide = LineThrough({0, 0.1 * size, 0}, {0, 0.9 * size, 0});
  double least = kInfinity;
  for (int run = 0; run < 3; ++run) {
    const std::clock_t start = std::clock();
    const auto branch = IntersectAlong(floor, rough, *guide, {0, 0.8 * size});
    least = std::min(least, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    if (branch) ExpectOnBoth(*branch, *floor, *rough);
  }
  return least;
}

// At a ten-thousandth of the size, the same roughness lies between points closer than the
// resolution; no chart can follow it, and the attempt must not cost more for that.
TEST(SurfaceIntersection, GivesUpAChartFinerThanTheResolutionWithoutMoreWork) {
  const double large = LeastTimeAlongRoughSlope(1e-2);
  const double tiny = LeastTimeAlongRoughSlope(1e-6);
  EXPECT_LT(tiny, 3 * large) << large << " s at 1e-2, " << tiny << " s at 1e-6";
}

}  // namespace
}  // namespace standin
