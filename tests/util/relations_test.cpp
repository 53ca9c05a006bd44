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

// A unit direction in the xy plane, at the given angle from x.
MX_VECTOR_t Heading(double angle) { return {std::cos(angle), std::sin(angle), 0}; }

TEST(Relations, AnAngleIsCorrectedOnlyWithinTheTolerance) {
  // The tolerances stay set between calls, so each test sets its own before it compares anything.
  SetASolverTolerances(1e-4, 0);
  const MX_VECTOR_t fixed = Heading(0), pivot{1, 2, 3};
  EXPECT_EQ(CheckAngleRelation(Heading(kRightAngle), fixed, kRightAngle), kExact);
  // An error of 1e-3 is ten times the tolerance, so the pair counts as unrelated and not as a near
  // miss.
  EXPECT_EQ(CheckAngleRelation(Heading(kRightAngle + 1e-3), fixed, kRightAngle), kUnrelated);

  // Each heading misses its target by 5e-5, half the tolerance. Directions count as undirected
  // lines: a heading just short of half a turn is corrected to the target 0, and one near pi + 0.5
  // to the target 0.5.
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
    // Absolute values are compared because the corrected direction may point either way along its
    // line.
    EXPECT_NEAR(std::abs(move.ApplyToDirection(Heading(heading)).y), std::sin(target), 1e-10);
    EXPECT_NEAR(std::abs(move.ApplyToDirection(Heading(heading)).x), std::cos(target), 1e-10);
    // The correction has to be a turn about the pivot, so the pivot must stay where it is.
    EXPECT_LT(Distance(move.ApplyToPoint(pivot), pivot), 1e-12);
  }
}

TEST(Relations, ADistanceIsCorrectedAlongTheJoiningLine) {
  SetASolverTolerances(1e-4, 0);
  const MX_VECTOR_t fixed{1, 1, 1};
  // Once too far and once too near, at 0.20005 and 0.19995. Either way the point slides along the
  // line to the fixed point until the distance is exactly 0.2.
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
  // Compose applies its argument first. The turn takes (2, 0, 1) to (1, 1, 1), and doubling about
  // (0, 1, 0) gives (2, 1, 2). In the other order the result would be (2, 3, 2).
  const RigidTransform both = grow.Compose(turn);
  const MX_VECTOR_t point{2, 0, 1}, moved = both.ApplyToPoint(point);
  EXPECT_LT(Distance(moved, MX_VECTOR_t{2, 1, 2}), 1e-12);
  ASSERT_TRUE(both.Inverse(inverse));
  EXPECT_LT(Distance(inverse.ApplyToPoint(moved), point), 1e-12);
}

TEST(Relations, TolerancesFollowTheOperationsToleranceAndSize) {
  // With a size the angular tolerance is the linear one divided by it: 1e-3 / 2 = 5e-4. With size
  // 0 the tolerance itself is used. Small results are raised: the linear 1e-10 becomes 1e-8, and
  // the angular 1e-8 / 1e5 = 1e-13 becomes 1e-11.
  const struct {
    double tolerance, size, linear, angular;
  } cases[] = {{1e-3, 0, 1e-3, 1e-3},
               {1e-10, 0, 1e-8, 1e-10},
               {1e-3, 2, 1e-3, 5e-4},
               {1e-8, 1e5, 1e-8, 1e-11}};
  for (const auto [tolerance, size, linear, angular] : cases) {
    SetASolverTolerances(tolerance, size);
    const RelationTolerances& set = ThreadRelationTolerances();
    EXPECT_DOUBLE_EQ(set.linear, linear);
    EXPECT_DOUBLE_EQ(set.radius, linear);
    EXPECT_DOUBLE_EQ(set.angular, angular);
  }
  // Puts back the values the other tests use, since the last case would otherwise stay in force.
  SetASolverTolerances(1e-4, 0);
}

TEST(Relations, RadiiCompareRelativelyAndScalesAbsolutely) {
  SetASolverTolerances(1e-4, 0);
  EXPECT_EQ(CheckRadiusRelation(2, 2 + 5e-9), kExact);
  EXPECT_EQ(CheckRadiusRelation(-2, 2), kExact);
  EXPECT_EQ(CheckRadiusRelation(1e-9, 1), kUnrelated);
  // The difference is divided by the radius: 5e-4 / 10 = 5e-5 is within 1e-4, while 0.01 / 10 =
  // 1e-3 is not. The sign of a radius does not count.
  EXPECT_EQ(CheckRadiusRelation(10, 10 + 5e-4), kCorrectable);
  EXPECT_EQ(CheckRadiusRelation(10, 10.01), kUnrelated);
  // Scales are compared by their plain difference, so the same 5e-4 is too much here. Passing a
  // size of 10 to the scaled form makes it acceptable again.
  EXPECT_EQ(CheckScaleRelation(10, 10 + 5e-4), kUnrelated);
  EXPECT_EQ(CheckScaleRelation(10, 10 + 5e-5), kCorrectable);
  EXPECT_EQ(CheckScaleRelationScaled(10, 10 + 5e-4, 10), kCorrectable);

  const MX_VECTOR_t centre{1, 2, 3};
  RigidTransform move;
  // The correction scales by 1.00005 about the centre, so a point 10 away ends 10.0005 away. The
  // negative target is used by its magnitude.
  ASSERT_EQ(SolveRadiusRelation(10, -(10 + 5e-4), centre, move), kCorrectable);
  EXPECT_LT(Distance(move.ApplyToPoint(centre), centre), 1e-12);
  EXPECT_LT(Distance(move.ApplyToPoint(centre + MX_VECTOR_t{10, 0, 0}),
                     centre + MX_VECTOR_t{10 + 5e-4, 0, 0}),
            1e-12);
}

TEST(Relations, DirectionsAreAlignedOnlyWhenTheyDiffer) {
  SetASolverTolerances(1e-4, 0);
  RigidTransform move;
  // The translation is a marker: when no turn is needed, the move must come back as it went in.
  // Directions almost opposite to each other already count as aligned.
  move.SetTranslation({0, 0, 5});
  EXPECT_FALSE(AlignDirectionsRotation(Heading(0), Heading(std::numbers::pi + 5e-5), move));
  EXPECT_LT(Distance(move.ApplyToPoint({}), MX_VECTOR_t{0, 0, 5}), 1e-12);
  for (const double angle : {0.3, 2.0, -0.3}) {
    SCOPED_TRACE(angle);
    ASSERT_TRUE(AlignDirectionsRotation(Heading(0), Heading(angle), move));
    // Only the cross product is tested, since ending parallel or opposite is equally good.
    EXPECT_LT(std::abs(Cross(move.ApplyToDirection(Heading(0)), Heading(angle)).z), 1e-12);
  }
}

TEST(Relations, ResultsMergeAsAlternativesOrAsJointNeeds) {
  constexpr MX_VECTOR_t kUntouched{0, 0, 5};
  RigidTransform first, second;
  first.SetTranslation({1, 0, 0});
  // The shift takes the origin to (1, 0, 0) and the quarter turn then takes it to (0, 1, 0).
  // Turning first would leave it at (1, 0, 0), which is also where the shift alone takes it.
  second.SetRotation({}, {0, 0, 1}, kRightAngle);  // so that the order of the two moves shows
  // The merged result by pick, join and combine, and where the merged move takes the origin.
  const struct {
    RelationResult a, b, pick, join, combine;
    // Picking takes the first correction on offer, even beside an exact result, and passes over
    // results without a test. Joining needs both sides, so one that is unrelated or untested makes
    // the whole unrelated and leaves the move untouched.
    MX_VECTOR_t pickMove, joinMove;
  } cases[] = {
      {kCorrectable, kCorrectable, kCorrectable, kCorrectable, kCorrectable, {1, 0, 0}, {0, 1, 0}},
      {kCorrectable, kExact, kCorrectable, kCorrectable, kCorrectable, {1, 0, 0}, {1, 0, 0}},
      {kCorrectable, kNoTest, kCorrectable, kUnrelated, kCorrectable, {1, 0, 0}, kUntouched},
      {kUnrelated, kCorrectable, kCorrectable, kUnrelated, kCorrectable, {}, kUntouched},
      {kExact, kCorrectable, kCorrectable, kCorrectable, kCorrectable, {}, {}},
      {kExact, kExact, kExact, kExact, kExact, kUntouched, kUntouched},
      {kNoTest, kExact, kExact, kUnrelated, kExact, kUntouched, kUntouched},
      {kUnrelated, kNoTest, kUnrelated, kUnrelated, kUnrelated, kUntouched, kUntouched},
  };
  for (const auto& [a, b, pick, join, combine, pickMove, joinMove] : cases) {
    // The trace shows the pair as two digits, the first result in the tens.
    SCOPED_TRACE(static_cast<int>(a) * 10 + static_cast<int>(b));
    const auto merged = [&](auto merge, RelationResult expected, const MX_VECTOR_t& origin) {
      RigidTransform move;
      // Starts from a move that neither input can produce, so that a merge which should not write
      // the move is caught.
      move.SetTranslation(kUntouched);
      EXPECT_EQ(merge(a, first, b, second, move), expected);
      EXPECT_LT(Distance(move.ApplyToPoint({}), origin), 1e-12);
    };
    merged(PickRelationResult, pick, pickMove);
    merged(JoinRelationResults, join, joinMove);
    // Combining differs from picking only in composing two corrections.
    merged(CombineRelationResults, combine,
           a == kCorrectable && b == kCorrectable ? joinMove : pickMove);
  }
}

}  // namespace
}  // namespace mendrix
