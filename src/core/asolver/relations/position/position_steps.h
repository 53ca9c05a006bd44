// What the position tests share: the conventions by which they compare and choose.
#pragma once

#include <initializer_list>
#include <utility>

#include "core/asolver/relations/position/position_tests.h"
#include "core/asolver/relations/relation_steps.h"
#include "core/asolver/relations/surface_forms.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix::position {

using namespace relation_steps;

// Of two candidates, the one nearer to `reference`; the second on a tie.
inline const MX_VECTOR_t& Nearer(const MX_VECTOR_t& reference, const MX_VECTOR_t& first,
                                 const MX_VECTOR_t& second) {
  return DistanceSquared(reference, first) < DistanceSquared(reference, second) ? first : second;
}
// The same, with the first on a tie.
inline const MX_VECTOR_t& NearerOrFirst(const MX_VECTOR_t& reference, const MX_VECTOR_t& first,
                                        const MX_VECTOR_t& second) {
  return DistanceSquared(reference, second) < DistanceSquared(reference, first) ? second : first;
}

// The foot of the point on the line through `origin` along `axis`, which need not be unit.
inline MX_VECTOR_t FootOnLine(const MX_VECTOR_t& point, const MX_VECTOR_t& origin,
                              const MX_VECTOR_t& axis) {
  const MX_VECTOR_t unit = UnitVector(axis);
  return origin + Dot(point - origin, unit) * unit;
}
inline MX_VECTOR_t FootOnPlane(const MX_VECTOR_t& point, const MX_VECTOR_t& origin,
                               const MX_VECTOR_t& normal) {
  const MX_VECTOR_t unit = UnitVector(normal);
  return point - Dot(point - origin, unit) * unit;
}

// Solves `point` to where a circle about `first` meets one about `second`, both at right angles
// to `normal`, for each pair of radii in turn until one gives kExact or kCorrectable. Of two
// meeting points the nearer to `point` is taken, the second on a tie.
RelationResult SolveToCircleMeeting(const MX_VECTOR_t& point, const MX_VECTOR_t& first,
                                    const MX_VECTOR_t& second, const MX_VECTOR_t& normal,
                                    std::initializer_list<std::pair<double, double>> radii,
                                    RigidTransform& move);

// Solves `point` to where one of the two lines along `along`, through `upper` and `lower`, meets
// the circle about `centre` at right angles to `normal`, for each radius in turn until one gives
// kExact or kCorrectable. Of the points the nearest to `point` is taken, those of the upper line
// and the first of each line on ties. kUnrelated when no line meets any of the circles.
RelationResult SolveToLineCircleMeeting(const MX_VECTOR_t& point, const MX_VECTOR_t& upper,
                                        const MX_VECTOR_t& lower, const MX_VECTOR_t& along,
                                        const MX_VECTOR_t& centre, const MX_VECTOR_t& normal,
                                        std::initializer_list<double> radii, RigidTransform& move);

// Composes onto `sum` a move along `along` whose reach along `correction` covers it, of length
// |correction| over the cosine between them; nothing when they are near perpendicular.
void AddMoveCovering(const MX_VECTOR_t& correction, const MX_VECTOR_t& along, RigidTransform& sum);

// Adds to `shift` the move along the unit `along` that makes `correction`, of at most `limit` in
// length; nothing for a correction within resolution or one near perpendicular to `along`.
void AddCappedMoveMaking(const MX_VECTOR_t& correction, const MX_VECTOR_t& along, double limit,
                         MX_VECTOR_t& shift);

// The translation that a move made of translations applies.
inline MX_VECTOR_t TranslationOf(const RigidTransform& move) { return move.ApplyToPoint({}); }

}  // namespace mendrix::position
