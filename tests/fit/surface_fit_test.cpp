/*
 * Fits planes, spheres, cylinders, cones and tori to points taken from exact shapes, and checks
 * that the exact parameters come back. The points are patches about a common axis, built once per
 * test by the fixture. A shape is both the start and the result of a fit, so each test sets the
 * start before a call and reads the answer from the same variable. Further tests cover parts held
 * fixed, noisy or unusable points, release-dependent results, and equality of the wide and the
 * point-by-point evaluation.
 */
#include "api/version.h"
#include "core/fit/shapes/cone_fit.h"
#include "core/fit/shapes/cylinder_fit.h"
#include "core/fit/shapes/flat_fit.h"
#include "core/fit/shapes/sphere_fit.h"
#include "core/fit/shapes/torus_fit.h"
#include "core/fit/solver/wide_lanes.h"
#include "support/library/posed_samples.h"

namespace mendrix {
namespace {

constexpr double kExact = 1e-9;

class SurfaceFit : public PosedSamples {
 protected:
  // Runs fit(free) with every choice of free parts.
  template <class Fit>
  static void ForEachChoice(const Fit& fit) {
    // The three bits run through all eight choices: 0 holds every part and 7 frees them all. An
    // ASSERT that fails inside the callback leaves only that callback, so the remaining choices
    // still run.
    for (int bits = 0; bits < 8; ++bits) {
      SCOPED_TRACE(bits);
      fit(FreeParts{(bits & 4) != 0, (bits & 2) != 0, (bits & 1) != 0});
    }
  }

  Points TorusPatch(double major, double minor) const {
    // Each profile gives a height along the axis and a distance from it. With a major distance of
    // 0 this circle is centred on the axis, and the patch is one of a sphere.
    return Patch([&](double t) {
      return std::pair{minor * std::sin(2 * t - 0.5), major + minor * std::cos(2 * t - 0.5)};
    });
  }

  // Enough shaken copies of the points for a fit to be factorised by blocks.
  Points ShakenCopies(const Points& points) {
    Points copies;
    for (int copy = 0; copy < 8; ++copy) {
      // Shaking is done afresh for each copy, always from the exact points, so that noise does not
      // build up from copy to copy.
      const Points shaken = Shaken(points, 1e-3);
      copies.insert(copies.end(), shaken.begin(), shaken.end());
    }
    return copies;
  }

  // Heights are measured from At(0), which is therefore the centre of the sphere and the torus and
  // the apex of the cone. These initialisers may call Patch because the base class is complete
  // before the members are built.
  const Points plane_ = Patch([](double t) { return std::pair{0.0, 1 + t}; });
  const Points sphere_ = TorusPatch(0.0, 0.5);
  const Points cylinder_ = Patch([](double t) { return std::pair{t, 0.5}; });
  const Points cone_ = Patch([](double t) { return std::pair{1 + t, (1 + t) * std::tan(0.3)}; });
  const Points torus_ = TorusPatch(1.0, 0.3);
  Deviation deviation_;
};

TEST_F(SurfaceFit, Plane) {
  PlaneShape plane;
  std::array<double, 3> scatter;
  ASSERT_TRUE(FitPlane(plane_, plane, deviation_, &scatter));
  EXPECT_THAT(plane.normal, IsAlongAxis());
  EXPECT_LT(deviation_.largest, kExact);
  // The scatter comes in falling order: two large values for the spread within the plane, and one
  // near zero across it.
  EXPECT_TRUE(scatter[0] > scatter[1] && scatter[1] > 1 && scatter[2] < kExact);

  // Points on one line leave the normal open, yet the fit succeeds: it puts the plane through
  // their mean, (1, 0, 0), with a normal along y.
  ASSERT_TRUE(FitPlane(Points{kOrigin, kX, 2 * kX}, plane, deviation_));
  EXPECT_THAT(plane, testing::FieldsAre(IsAt(kX), IsAt(kY)));
}

TEST_F(SurfaceFit, SphereWithAnyPartsHeld) {
  ForEachChoice([&](FreeParts free) {
    // Held parts start exact and free ones start off, so every choice has the same answer. With
    // neither position nor size free there is nothing to solve; the call returns false and the
    // checks below show the exact start unchanged.
    SphereShape sphere{free.position ? At(0.1, 0.1) : At(0), free.size ? 0.3 : 0.5};
    ASSERT_EQ(FitSphereConstrained(sphere_, free, sphere, deviation_), free.position || free.size);
    EXPECT_THAT(sphere.centre, IsAt(At(0), kExact));
    EXPECT_NEAR(sphere.radius, 0.5, kExact);
  });
}

TEST_F(SurfaceFit, CylinderWithAnyPartsHeld) {
  ForEachChoice([&](FreeParts free) {
    CylinderShape cylinder{free.position ? At(0, 0.1) : At(0), free.direction ? Tilted() : axis_,
                           free.size ? 0.3 : 0.5};
    // With the position held, just one of direction and size may be free, which makes six of the
    // eight choices available.
    const bool isOffered = free.position || free.direction != free.size;
    ASSERT_EQ(FitCylinderConstrained(cylinder_, free, cylinder, deviation_), isOffered);
    // A refused choice can still hold its inexact start, for example with direction and size free,
    // so the checks must not run.
    if (!isOffered) return;
    // The fitted point may lie anywhere along the axis, so its distance from the line is measured
    // and not its distance from At(0).
    EXPECT_LT(LineDistance(cylinder.point, At(0), axis_), kExact);
    EXPECT_THAT(cylinder.direction, IsAt(axis_, kExact));
    EXPECT_NEAR(cylinder.radius, 0.5, kExact);
  });
}

TEST_F(SurfaceFit, TorusWithAnyPartsHeld) {
  ForEachChoice([&](FreeParts free) {
    TorusShape torus{free.position ? At(0.05, 0.05) : At(0), free.direction ? Tilted() : axis_,
                     free.size ? 0.9 : 1.0, free.size ? 0.35 : 0.3};
    // With the position held, only the size alone can be fitted, which leaves five choices.
    const bool isOffered = free.position || (free.size && !free.direction);
    ASSERT_EQ(FitTorusConstrained(torus_, free, torus, deviation_), isOffered);
    if (!isOffered) return;
    EXPECT_THAT(torus.centre, IsAt(At(0), kExact));
    EXPECT_THAT(torus.axis, IsAt(axis_, kExact));
    EXPECT_NEAR(torus.majorRadius, 1.0, kExact);
    EXPECT_NEAR(torus.minorRadius, 0.3, kExact);
  });
}

TEST_F(SurfaceFit, TorusAboutALineAndWithOneRadius) {
  TorusShape torus{At(0.1, 0.3), {}, 0.9, 0.2};
  // The start has no axis of its own because the line supplies it. At(5) is just a point on that
  // line, well away from the centre to be found.
  ASSERT_TRUE(FitTorusFromCircles(torus_, {At(5), axis_}, torus, deviation_));
  EXPECT_THAT(torus.centre, IsAt(At(0), kExact));
  EXPECT_NEAR(torus.minorRadius, 0.3, kExact);

  torus = {At(0.05, 0.05), Tilted(), 0.45, 0.0};
  // Both radii of these points are 0.5, so one number stands for the two and the minor radius is
  // not passed.
  ASSERT_TRUE(FitTorusFixedRadius(TorusPatch(0.5, 0.5), torus.centre, torus.axis, torus.majorRadius,
                                  deviation_));
  EXPECT_THAT(torus.axis, IsAt(axis_, kExact));
  EXPECT_NEAR(torus.majorRadius, 0.5, kExact);
}

// The torus models take four points at a time where the processor can; the fits, over enough
// points to be factorised by blocks, must end at the same bits as point by point. Points at the
// start's centre, on its axis, and on its spine circles are where the gradient branches; the four
// points that hold one go point by point.
TEST_F(SurfaceFit, ToriEndAtTheSameBitsFourPointsAtATime) {
  const MX_VECTOR_t startCentre = At(0.05, 0.05);
  // Perpendicular to the start's axis, so 0.9 and 0.45 times this reach the spine circles of the
  // two starts below.
  const MX_VECTOR_t across = UnitVector(Cross(Tilted(), MX_VECTOR_t{0.0, 0.0, 1.0}));
  Points points = ShakenCopies(torus_);
  const MX_VECTOR_t branching[] = {startCentre, startCentre + 0.9 * across,
                                   startCentre + 0.45 * across};
  // Inserted at 1, 5 and 9, in rising order so that none shifts an earlier one. This puts one in
  // each of the first three groups of four.
  for (int k = 0; k < 3; ++k) points.insert(points.begin() + 1 + 4 * k, branching[k]);
  const auto fit = [&](bool wide) {
    AllowWideLanes(wide);
    TorusShape torus{startCentre, Tilted(), 0.9, 0.35};
    TorusShape horn{startCentre, Tilted(), 0.45, 0.45};
    Deviation deviation, hornDeviation;
    // EXPECT is needed here, as ASSERT cannot be used in a lambda that returns a value.
    EXPECT_TRUE(FitTorus(points, torus, deviation));
    EXPECT_TRUE(
        FitTorusFixedRadius(points, horn.centre, horn.axis, horn.majorRadius, hornDeviation));
    // The switch outlasts the call, so it is turned back on for whatever runs next.
    AllowWideLanes(true);
    const auto numbers = [](const TorusShape& t) {
      return std::vector<double>{t.centre.x, t.centre.y, t.centre.z,    t.axis.x,
                                 t.axis.y,   t.axis.z,   t.majorRadius, t.minorRadius};
    };
    std::vector<double> all = numbers(torus);
    const std::vector<double> more = numbers(horn);
    all.insert(all.end(), more.begin(), more.end());
    all.insert(all.end(), {deviation.largest, deviation.mean, hornDeviation.largest});
    return all;
  };
  // Compared without tolerance over 19 numbers: eight for each torus and three deviations. A NaN
  // in either run also fails, since it equals nothing.
  EXPECT_EQ(fit(true), fit(false));
}

// So does the free cone model, whose apex lies on the points' axis here: a short fit and one
// factorised by blocks, from a start with a radius and from one with an apex. A point on the
// start's axis is where the gradient branches.
TEST_F(SurfaceFit, ConesEndAtTheSameBitsFourPointsAtATime) {
  const MX_VECTOR_t startPoint = At(1, 0.02);
  Points many = ShakenCopies(cone_);
  many.insert(many.begin() + 1, startPoint);
  const auto fit = [&](bool wide) {
    AllowWideLanes(wide);
    std::vector<double> all;
    const Points* const sets[] = {&cone_, &many};
    for (const Points* points : sets) {
      // A start radius of 0 asks for the apex and a positive one for a point with a radius. With
      // two sets of points this makes four fits of ten numbers each.
      for (const double startRadius : {0.0, 0.25}) {
        ConeShape cone{startPoint, Tilted(), 0.2, startRadius};
        Deviation deviation;
        EXPECT_TRUE(FitCone(*points, cone, deviation));
        all.insert(all.end(), {cone.point.x, cone.point.y, cone.point.z, cone.direction.x,
                               cone.direction.y, cone.direction.z, cone.halfAngle, cone.radius,
                               deviation.largest, deviation.mean});
      }
    }
    AllowWideLanes(true);
    return all;
  };
  EXPECT_EQ(fit(true), fit(false));
}

TEST_F(SurfaceFit, ConeGivesItsApexOrItsRadiusFromEitherDirection) {
  // The cone's radius at a given height is height * tan(0.3): 0 at the apex and about 0.309 at
  // height 1.
  const auto isCone = [&](double height) {
    return testing::FieldsAre(IsAt(At(height), kExact), IsAt(axis_, kExact),
                              testing::DoubleNear(0.3, kExact),
                              testing::DoubleNear(height * std::tan(0.3), kExact));
  };
  // A start that points the wrong way must still end along the axis in the widening direction,
  // with a positive half angle.
  for (const double sense : {1.0, -1.0}) {
    for (const double startRadius : {0.0, 0.25}) {
      SCOPED_TRACE(testing::Message() << sense << ' ' << startRadius);
      const ConeShape start{At(1, 0.02), sense * axis_, 0.1, startRadius};
      ConeShape cone = start;
      ASSERT_TRUE(FitCone(cone_, cone, deviation_));
      // The start radius decides which point is returned: with 0 it moves to the apex, and with
      // 0.25 it stays level with the start, at height 1.
      EXPECT_THAT(cone, isCone(startRadius > 0 ? 1.0 : 0.0));
      cone = start;
      ASSERT_TRUE(FitConeFixedAxis(cone_, {At(7), axis_}, 0, cone, deviation_));
      EXPECT_THAT(cone, isCone(startRadius > 0 ? 1.0 : 0.0));
    }
  }
  ConeShape tilted{At(0.2), Tilted(), 0.2, 9.0};
  // Gives the apex even though the start has a radius.
  ASSERT_TRUE(FitConeDefault(cone_, tilted, deviation_));
  EXPECT_THAT(tilted, isCone(0.0));
}

TEST_F(SurfaceFit, ConeAboutAnAxisPutItsApexInTheLocalFrameInEarlyReleases) {
  // Along the model's x axis the early step, read in the frame that runs against it, lands
  // beyond the start point instead of at the apex.
  Points cone;
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 10; ++j) {
      // A ten by ten grid over heights 1 to 2 and angles 0 to 1.53, about a quarter turn, with the
      // apex at the origin.
      const double height = 1 + i / 9.0, radius = height * std::tan(0.3), angle = 0.17 * j;
      cone.push_back({height, radius * std::cos(angle), radius * std::sin(angle)});
    }
  }
  for (const auto& [behaviour, apex] :
       {std::pair{0, kOrigin}, std::pair{Release(33, 0, 0), kOrigin},
        std::pair{Release(32, 1, 0), MX_VECTOR_t{2, 0, 0}}}) {
    SCOPED_TRACE(behaviour);
    ConeShape fitted{kX, kX, 0.2, 0.0};
    ASSERT_TRUE(FitConeFixedAxis(cone, {kOrigin, kX}, behaviour, fitted, deviation_));
    EXPECT_THAT(fitted.point, IsAt(apex, kExact));
    EXPECT_NEAR(fitted.halfAngle, 0.3, kExact);
  }
}

TEST_F(SurfaceFit, ConeHasNoApexOnACylinder) {
  ConeShape cone{At(0), axis_, 0.1, 0.4};
  ASSERT_TRUE(FitCone(cylinder_, cone, deviation_));
  EXPECT_EQ(cone.halfAngle, 0.0);
  EXPECT_NEAR(cone.radius, 0.5, kExact);
  // These two must deliver an apex, which a cylinder lacks, so they fail where FitCone succeeded
  // with a half angle of 0. The deviation remains that of a close fit, unlike the failure value
  // given for unusable points.
  EXPECT_FALSE(FitConeDefault(cylinder_, cone, deviation_));
  EXPECT_FALSE(FitConeFixedAxis(cylinder_, {At(0), axis_}, 0, cone, deviation_));
  EXPECT_LT(deviation_.largest, kExact);
}

TEST_F(SurfaceFit, StaysWithinNoiseAndFailsOnUnusablePoints) {
  const auto check = [&](const Points& exact, auto start, auto fit) {
    // A copy, because the fit writes into it and each later attempt needs the same start again.
    auto shape = start;
    ASSERT_TRUE(fit(Shaken(exact, 1e-5), shape, deviation_));
    // The noise is about 1e-5, so a fit may neither stray much beyond it nor report a mean far
    // from half of it.
    EXPECT_LT(deviation_.largest, 1.5e-5);
    EXPECT_THAT(deviation_.mean, testing::DoubleNear(5e-6, 2e-6));
    Points spoilt = exact;
    // One coordinate that is not a number must make the whole fit fail, just as having only two
    // points does.
    spoilt[3].y = NAN;
    for (const Points& unusable : {Points{kX, kY}, spoilt}) {
      shape = start;
      EXPECT_FALSE(fit(unusable, shape, deviation_));
      EXPECT_EQ(deviation_.largest, kFailedDeviation);
    }
  };
  // FitPlane can also take a scatter argument, so its bare name would not fit a call with three
  // arguments; the other fits can be passed directly.
  check(plane_, PlaneShape{}, [](PointSpan points, PlaneShape& plane, Deviation& deviation) {
    return FitPlane(points, plane, deviation);
  });
  check(sphere_, SphereShape{At(0.1), 0.4}, FitSphere);
  check(cylinder_, CylinderShape{At(0, 0.1), Tilted(), 0.4}, FitCylinder);
  check(cone_, ConeShape{At(1), Tilted(), 0.2, 0.3}, FitCone);
  check(torus_, TorusShape{At(0.05), Tilted(), 0.9, 0.3}, FitTorus);
}

}  // namespace
}  // namespace mendrix
