// Near relations, and the moves that make them exact.

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "core/util/relations/comparators.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using enum RelationResult;

constexpr double kRightAngle = std::numbers::pi / 2;

MX_VECTOR_t Heading(double angle) { return {std::cos(angle), std::sin(angle), 0}; }

TEST(Relations, AnAngleIsCorrectedOnlyWithinTheTolerance) {
  SetASolverTolerances(1e-4, 0);
  const MX_VECTOR_t fixed = Heading(0), pivot{1, 2, 3};
  EXPECT_EQ(CheckAngleRelation(Heading(kRightAngle), fixed, kRightAngle), kExact);
  EXPECT_EQ(CheckAngleRelation(Heading(kRightAngle + 1e-3), fixed, kRightAngle), kUnrelated);

  const struct {
    double heading, target;
  } cases[] = {{5e-5, 0},
               {std::numbers::pi - 5e-5, 0},
               {kRightAngle - 5e-5, kRightAngle},
               {kRightAngle + 5e-5, kRightAngle},
               {0.5 + 5e-5, 0.5},
               {std::numbers::pi + 0.5 - 5e-5, 0.5}};
  for (const auto [heading, target] : cases) {
    SCOPED_TRACE(heading);
    RigidTransform move;
    ASSERT_EQ(SolveAngleRelation(Heading(heading), fixed, target, pivot, move), kCorrectable);
    EXPECT_NEAR(std::abs(move.ApplyToDirection(Heading(heading)).y), std::sin(target), 1e-10);
    EXPECT_NEAR(std::abs(move.ApplyToDirection(Heading(heading)).x), std::cos(target), 1e-10);
    EXPECT_LT(Distance(move.ApplyToPoint(pivot), pivot), 1e-12);
  }
}

TEST(Relations, ADistanceIsCorrectedAlongTheJoiningLine) {
  SetASolverTolerances(1e-4, 0);
  const MX_VECTOR_t fixed{1, 1, 1};
  for (const double error : {5e-5, -5e-5}) {
    const MX_VECTOR_t moving = fixed + (0.2 + error) * Heading(1);
    RigidTransform move;
    ASSERT_EQ(SolveDistanceRelation(moving, fixed, 0.2, move), kCorrectable);
    EXPECT_LT(Distance(move.ApplyToPoint(moving), fixed + 0.2 * Heading(1)), 1e-12);
  }
  EXPECT_EQ(CheckDistanceRelation(fixed + 0.21 * Heading(1), fixed, 0.2), kUnrelated);
}

TEST(Relations, MovesComposeInOrderAndInvert) {
  RigidTransform turn, grow, inverse;
  turn.SetRotation({1, 0, 0}, {0, 0, 1}, kRightAngle);
  ASSERT_TRUE(grow.SetScaling(2, {0, 1, 0}));
  const RigidTransform both = grow.Compose(turn);
  const MX_VECTOR_t point{2, 0, 1}, moved = both.ApplyToPoint(point);
  EXPECT_LT(Distance(moved, MX_VECTOR_t{2, 1, 2}), 1e-12);
  ASSERT_TRUE(both.Inverse(inverse));
  EXPECT_LT(Distance(inverse.ApplyToPoint(moved), point), 1e-12);
}

}  // namespace
}  // namespace mendrix
