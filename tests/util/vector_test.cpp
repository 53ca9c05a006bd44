/*
 * Pins the numeric behaviour of the vector helpers at the inputs where similar functions part
 * ways: tiny lengths, nearly parallel directions, cancelling products, huge angles and empty
 * lists. Expected values come from hand-worked cases or from an independent formula, and the
 * tolerances are part of the contract. Each test stands alone.
 */
#include <cmath>
#include <numbers>

#include "core/util/vector/angles.h"
#include "core/util/vector/exact_vector.h"
#include "core/util/vector/measures.h"
#include "core/util/vector/rotation.h"
#include "core/util/vector/vector3.h"
#include "kernel/values/parameters.h"
#include "support/library/samples.h"

namespace mendrix {
namespace {

using std::numbers::pi;

TEST(Vector, EachNormalisationAndAngleHasItsOwnThreshold) {
  EXPECT_THAT(UnitVector({1e-16, 0, 0}), IsAt(kOrigin, 0));
  EXPECT_THAT(UnitVector({1e-9, 0, 0}), IsAt(kX));
  EXPECT_THAT(NormalisedVector({1e-9, 0, 0}), IsAt(kOrigin, 0));
  EXPECT_THAT(NormalisedVector({0, 2e-8, 0}), IsAt({0, 1, 0}, 0));
  EXPECT_THAT(PreciseUnitVector({1e-21, 0, 0}), IsAt({1e-21, 0, 0}, 0));

  // The same short perpendicular pair gives 0 here and a right angle from AngleTo, so the two are
  // not interchangeable.
  EXPECT_EQ(AngleBetween({1e-8, 0, 0}, {0, 3e-8, 0}), 0.0);
  EXPECT_EQ(Vector3(1e-8, 0, 0).AngleTo({0, 3e-8, 0}), pi / 2);
  // Opposite directions count as parallel; the sideways limit for a unit vector lies between
  // 0.9e-11 and 2e-11.
  EXPECT_TRUE(AreParallel(kX, {-1, 0.9e-11, 0}));
  EXPECT_FALSE(AreParallel(kX, {1, 2e-11, 0}));

  const MX_UVBOX_t unit{0, 0, 1, 1};
  EXPECT_FALSE(UVEqual({0, 0}, {1e-11, 0}));
  EXPECT_FALSE(UVBoxStrictlyInside(unit, unit));
  EXPECT_TRUE(UVBoxStrictlyInside(unit, {-2e-11, -2e-11, 1 + 2e-11, 1 + 2e-11}));
}

TEST(Vector, PerpendicularDropsTheSmallestCoordinate) {
  // On a three-way tie y is dropped. Otherwise the two kept coordinates swap and the first is
  // negated: {0, 3, 4} gives {0, -4, 3} / 5.
  EXPECT_THAT(PerpendicularUnitVector({1, 1, 1}), IsAt(UnitVector({1, 0, -1})));
  EXPECT_THAT(PerpendicularUnitVector({0, 3, 4}), IsAt({0, -0.8, 0.6}));
  EXPECT_THAT(PerpendicularUnitVector({3, 4, 0}), IsAt({-0.8, 0.6, 0}));
  EXPECT_THAT(PerpendicularUnitVector(kOrigin), IsAt(kOrigin, 0));
}

TEST(Vector, AnglesKeepTheirDigitsAtBothEnds) {
  for (const auto angleBetween : {AngleBetween, AngleBetweenDirections, PreciseAngleBetween}) {
    // The cosine of 1e-13 rounds to 1, so an arccosine would return 0 here.
    EXPECT_NEAR(angleBetween({3, 0, 0}, {1, 1e-13, 0}), 1e-13, 1e-27);
    EXPECT_NEAR(angleBetween({3, 0, 0}, {-1, 1e-13, 0}), pi - 1e-13, 1e-15);
    EXPECT_EQ(angleBetween(kOrigin, kOrigin), 0.0);
  }
  // The vectors are pi / 4 apart, so a match on 3 * pi / 4 shows that the supplementary angle is
  // accepted.
  EXPECT_TRUE(IsAngleBetweenVectors(kX, {1, 1, 0}, 3 * pi / 4, 1e-9));
  EXPECT_FALSE(IsAngleBetweenVectors(kX, {1, 1, 0}, pi / 3, 1e-9));
  EXPECT_FALSE(IsAngleBetweenVectors(kX, kOrigin, 0, 1e-9));

  MX_VECTOR_t direction{};
  double azimuth = 0;
  double polar = 0;
  CartesianToSpherical({-2, -1, 2}, azimuth, polar);
  SphericalToDirection(azimuth, polar, direction);
  EXPECT_THAT(3.0 * direction, IsAt({-2, -1, 2}));
}

TEST(Vector, DoubleDoublesCarryThirtyDigits) {
  Random random;
  const DoubleDouble one{1.0};
  for (int i = 0; i < 100; ++i) {
    // The factors keep x below 0.7744, just under pi / 4, and their product generally fills the
    // low part too.
    const DoubleDouble x = TwoProduct(random.Real(0.1, 0.88), random.Real(0.1, 0.88));
    const DoubleDouble sine = PreciseSin(x);
    const DoubleDouble cosine = PreciseCos(x);
    EXPECT_DOUBLE_EQ(sine.hi, std::sin(x.hi));
    EXPECT_NEAR((sine * sine + cosine * cosine - one).hi, 0, 1e-30);
    EXPECT_NEAR((PreciseSqrt(x) * PreciseSqrt(x) - x).hi, 0, 1e-30);
    EXPECT_NEAR((PreciseReciprocal(x) * x - one).hi, 0, 1e-30);
  }
  // Plain arithmetic cancels to nothing in both of these.
  const double step = 0x1p-30;
  // The exact sum is (1 - step²) - 1; in doubles 1 - 2^-60 rounds to 1, losing the answer.
  EXPECT_EQ(PreciseDotOfVectors({1 + step, 1, 0}, {1 - step, -1, 0}), -step * step);
  EXPECT_THAT(PreciseUnitCross({1 + step, 1, 0}, {1, 1 - step, 0}), IsAt(-kZ, 0));
}

TEST(Vector, RotationsAgreeWithRodriguesInEveryOctant) {
  Random random;
  for (double angle = -14; angle < 14; angle += 0.37) {
    const MX_VECTOR_t v = random.Point();
    const MX_VECTOR_t axis = PreciseUnitVector(random.Point());
    // Rodrigues' formula holds only for a unit axis, hence the normalisation above.
    const MX_VECTOR_t expected = v * std::cos(angle) + Cross(axis, v) * std::sin(angle) +
                                 axis * (Dot(axis, v) * (1 - std::cos(angle)));
    EXPECT_THAT(RotateAboutAxis(v, axis, angle), IsAt(expected, 2e-15));
    EXPECT_THAT(PreciseRotateAboutAxis(v, axis, angle), IsAt(expected, 2e-15));
  }
  EXPECT_THAT(PreciseRotateAboutAxis(kX, kZ, pi / 2), IsAt({std::cos(pi / 2), 1, 0}, 1e-30));
  // As a double, 4 * pi misses two full turns by about 5e-16, yet the input must come back
  // exactly.
  EXPECT_THAT(PreciseRotateAboutAxis({1, 2, 3}, kZ, 4 * pi), IsAt({1, 2, 3}, 0));
  EXPECT_NEAR(Length(PreciseRotateAboutAxis(kX, kZ, 1e300)), 1, 1e-15);
  EXPECT_TRUE(std::isnan(PreciseRotateAboutAxis(kX, kZ, INFINITY).x));
}

TEST(Vector, MeasuresOfListsAndPairs) {
  const Points points{{3, 4, 0}, {1, 0, 0}};
  EXPECT_THAT(Centroid(points), IsAt({2, 2, 0}));
  EXPECT_THAT(Centroid({}), IsAt(kOrigin));
  EXPECT_EQ(Mean({}), 0);
  EXPECT_EQ(MaxDistanceToPoints(kOrigin, points), 5);
  EXPECT_EQ(MinDistanceToPoints(kOrigin, points), 1);
  // With no points the result is 1000, indistinguishable from a real distance of 1000.
  EXPECT_EQ(MinDistanceToPoints(kOrigin, {}), 1000);
  EXPECT_THAT(ClampedToLength({3, 4, 0}, 1), IsAt({0.6, 0.8, 0}));
  EXPECT_THAT(ClampedToLength({3, 4, 0}, 10), IsAt({3, 4, 0}));
  // Matches the midpoint of the two mutual projections, {1, 0, 0} and {1, 1, 0}; for opposite
  // vectors these cancel.
  EXPECT_THAT(OverlapVector({2, 0, 0}, {1, 1, 0}), IsAt({1, 0.5, 0}));
  EXPECT_THAT(OverlapVector(kX, -kX), IsAt(kOrigin));
}

}  // namespace
}  // namespace mendrix
