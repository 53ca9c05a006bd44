/*
 * Grades how far two directions, sizes or positions are from a wanted relation, and builds the
 * transform that closes a small gap. The Solve functions for angle, radius and distance call their
 * Check counterpart first and write a move only for a correctable result. Thresholds come from a
 * per-thread tolerance record that SetASolverTolerances replaces as a whole, so it has to be set
 * on the thread that does the checking. The last three functions merge two graded results and
 * their moves into one.
 */
#include "core/util/relations/comparators.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {

using enum RelationResult;

namespace {

using std::numbers::pi;
using Vector = MX_VECTOR_t;

constexpr double kExactRatio = 1e-11;
// Below this size a reference radius is not divided by.
constexpr double kLeastRadius = 5e-9;

// Below this sine the arc sine is the better conditioned way to an angle.
constexpr double kSmallSine = 0.5;

// Each thread starts with the default tolerances, and a change made on one thread is not seen on
// another.
thread_local RelationTolerances tolerances;

// The exact bound is tested first, so it holds even when the tolerance is smaller. A NaN error
// ends as kUnrelated.
RelationResult Grade(double error, double exact, double tolerance) {
  if (error < exact) return kExact;
  return error < tolerance ? kCorrectable : kUnrelated;
}

// Folds a target between 0 and 2 pi into the range up to pi / 2: 200 degrees becomes 160, then 20.
// The slack keeps a target that exceeds pi or pi / 2 by mere rounding from being folded.
double BetweenLines(double target) {
  if (target - pi > kAngularResolution) target = 2 * pi - target;
  return target - pi / 2 > kAngularResolution ? pi - target : target;
}

enum class Difference { kAbsolute, kRelative };

RelationResult CompareSizes(double reference, double value, Difference judged, double tolerance) {
  const double difference = std::abs(std::abs(value) - std::abs(reference));
  // The absolute test precedes the division, so two tiny sizes can still be exact. The ratio test
  // after it lets large sizes be exact although they differ by more than kLinearResolution.
  if (difference < kLinearResolution) return kExact;
  if (std::abs(reference) < kLeastRadius) return kUnrelated;
  const double ratio = std::abs(std::abs(value) / std::abs(reference) - 1.0);
  if (ratio < kExactRatio) return kExact;
  // With reference 100, value 100.005 and tolerance 1e-4, the ratio 5e-5 is correctable but the
  // difference 0.005 is not.
  return (judged == Difference::kRelative ? ratio : difference) < tolerance ? kCorrectable
                                                                            : kUnrelated;
}

bool IsFound(RelationResult result) { return result == kExact || result == kCorrectable; }

}  // namespace

RelationTolerances& ThreadRelationTolerances() { return tolerances; }

void SetASolverTolerances(double tolerance, double size) {
  const double linear = std::max(tolerance, kLinearResolution);
  // A tolerance of 0.01 over size 100 gives 1e-4, if that is above the angular resolution. A size
  // near zero is not divided by.
  const double angular =
      size < kLinearResolution ? tolerance : std::max(linear / size, kAngularResolution);
  tolerances = {.linear = linear, .angular = angular, .radius = linear};
}

RelationResult CheckAngleRelation(const Vector& first, const Vector& second, double target) {
  return CheckAngleRelationScaled(first, second, target, 1.0);
}

RelationResult CheckAngleRelationScaled(const Vector& first, const Vector& second, double target,
                                        double factor) {
  const double angle = AngleBetween(UnitVector(first), UnitVector(second));
  const double betweenLines = angle > pi / 2 ? pi - angle : angle;
  // The factor widens only the correctable band; the exact bound stays fixed.
  return Grade(std::abs(betweenLines - BetweenLines(target)), kAngularResolution,
               factor * tolerances.angular);
}

RelationResult SolveAngleRelation(const Vector& first, const Vector& second, double target,
                                  const Vector& pivot, RigidTransform& move) {
  const RelationResult result = CheckAngleRelation(first, second, target);
  if (result != kCorrectable) return result;
  const Vector from = UnitVector(first), to = UnitVector(second);
  const Vector across = Cross(from, to);
  // The arc tangent of sine and cosine stays accurate near both 0 and 90 degrees.
  const double excess = std::atan2(Length(across), std::abs(Dot(from, to))) - BetweenLines(target);
  // Beyond 90 degrees, turning first towards second widens the angle between their lines, so the
  // sign flips. At 91 degrees with target 90, the folded angle is 89 and the excess -1; first
  // turns 1 degree towards second and 90 remain.
  const bool opposed = AngleBetween(from, to) > pi / 2;
  move.SetRotation(pivot, UnitVector(across), opposed ? -excess : excess);
  return result;
}

RelationResult SolveAngleRelationAboutAxis(const Vector& first, const Vector& second, double target,
                                           RigidTransform& move) {
  return SolveAngleRelation(first, second, target, {}, move);
}

RelationResult CheckRadiusRelation(double reference, double value) {
  return CompareSizes(reference, value, Difference::kRelative, tolerances.radius);
}

RelationResult SolveRadiusRelation(double reference, double value, const Vector& centre,
                                   RigidTransform& move) {
  const RelationResult result = CheckRadiusRelation(reference, value);
  // A correctable result implies a reference of at least kLeastRadius, so the division holds.
  if (result == kCorrectable) move.SetScaling(std::abs(value) / std::abs(reference), centre);
  return result;
}

RelationResult CheckScaleRelation(double reference, double value) {
  return CheckScaleRelationScaled(reference, value, 1.0);
}

RelationResult CheckScaleRelationScaled(double reference, double value, double factor) {
  return CompareSizes(reference, value, Difference::kAbsolute, factor * tolerances.radius);
}

RelationResult CheckDistanceRelation(const Vector& first, const Vector& second, double target) {
  return CheckDistanceRelationScaled(first, second, target, 1.0);
}

RelationResult CheckDistanceRelationScaled(const Vector& first, const Vector& second, double target,
                                           double factor) {
  if (target < 0.0) return kUnrelated;
  return Grade(std::abs(Distance(first, second) - target), kLinearResolution,
               factor * tolerances.linear);
}

RelationResult SolveDistanceRelation(const Vector& first, const Vector& second, double target,
                                     RigidTransform& move) {
  const RelationResult result = CheckDistanceRelation(first, second, target);
  if (result != kCorrectable) return result;
  const Vector offset = second - first;
  // For a target near zero the whole offset is the move, which avoids normalising a vector that
  // may be almost null. Otherwise first moves along the offset, and away from second when it is
  // too close.
  move.SetTranslation(target < kNullLength ? offset
                                           : (Length(offset) - target) * UnitVector(offset));
  return result;
}

bool AlignDirectionsRotation(const Vector& from, const Vector& onto, RigidTransform& move) {
  const Vector across = Cross(from, onto);
  const double sine = Length(across), cosine = Dot(from, onto);
  if (!(sine > tolerances.angular)) return false;
  // The arc sine loses accuracy near 90 degrees, so the arc cosine takes over there.
  const double angle = sine < kSmallSine ? std::asin(sine) : std::acos(std::abs(cosine));
  // At 170 degrees the angle is 10 and the turn is 10 away from onto, which ends opposite to it
  // but on its line.
  move.SetRotation({}, UnitVector(across), cosine > 0.0 ? angle : -angle);
  return true;
}

RelationResult PickRelationResult(RelationResult first, const RigidTransform& firstMove,
                                  RelationResult second, const RigidTransform& secondMove,
                                  RigidTransform& move) {
  if (first != kCorrectable && second != kCorrectable)
    return first == kExact || second == kExact ? kExact : kUnrelated;
  move = first == kCorrectable ? firstMove : secondMove;
  return kCorrectable;
}

RelationResult CombineRelationResults(RelationResult first, const RigidTransform& firstMove,
                                      RelationResult second, const RigidTransform& secondMove,
                                      RigidTransform& move) {
  if (first != kCorrectable || second != kCorrectable)
    return PickRelationResult(first, firstMove, second, secondMove, move);
  // Compose applies its argument first, so firstMove acts before secondMove.
  move = secondMove.Compose(firstMove);
  return kCorrectable;
}

RelationResult JoinRelationResults(RelationResult first, const RigidTransform& firstMove,
                                   RelationResult second, const RigidTransform& secondMove,
                                   RigidTransform& move) {
  // This also turns away kNoTest. One exact and one correctable result then give the correctable
  // one's move.
  if (!IsFound(first) || !IsFound(second)) return kUnrelated;
  return CombineRelationResults(first, firstMove, second, secondMove, move);
}

}  // namespace mendrix
