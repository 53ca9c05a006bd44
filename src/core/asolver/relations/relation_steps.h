// The judgements that the relation tests share. Directions need not be unit.
#pragma once

#include <cmath>
#include <numbers>

#include "core/util/relations/comparators.h"
#include "core/util/vector/angles.h"
#include "kernel/values/thresholds.h"

namespace mendrix::relation_steps {

inline constexpr double kRightAngle = std::numbers::pi / 2;

// Within kAngularResolution in the sine, so opposite directions are parallel too.
inline bool Parallel(const MX_VECTOR_t& u, const MX_VECTOR_t& v) {
  return IsAngleBetweenVectors(u, v, 0.0, kAngularResolution);
}
inline bool Perpendicular(const MX_VECTOR_t& u, const MX_VECTOR_t& v) {
  return IsAngleBetweenVectors(u, v, kRightAngle, kAngularResolution);
}

// Radii that agree within kLinearResolution.
inline bool SameRadius(double a, double b) { return std::abs(a - b) < kLinearResolution; }

inline bool Found(RelationResult result) {
  return result == RelationResult::kExact || result == RelationResult::kCorrectable;
}

// The result of a test run with the related surface first, its move turned round to move the
// other.
inline RelationResult Inverted(RelationResult result, RigidTransform& move) {
  if (result == RelationResult::kCorrectable) move.Invert();
  return result;
}

}  // namespace mendrix::relation_steps
