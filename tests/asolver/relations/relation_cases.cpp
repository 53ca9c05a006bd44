/*
 * Runs a relation on an arrangement without and then with its error, applies the answered move to
 * the first surface and asks again, so that a correction must land exactly.
 */
#include "asolver/relations/relation_cases.h"

#include "kernel/values/vector.h"
#include "support/geometry.h"

namespace mendrix::relation_cases {

void ExpectCorrectedExactly(const NearCase& near, double reach) {
  SCOPED_TRACE(near.name);
  RigidTransform move;
  EXPECT_EQ(near.relation(near.make(0.0), move), RelationResult::kExact);

  Surfaces surfaces = near.make(near.error);
  // Must end the check on failure, since the steps below rely on a correcting move.
  ASSERT_EQ(near.relation(surfaces, move), RelationResult::kCorrectable);
  MX_SURF_t moved = MX_ENTITY_null;
  ASSERT_TRUE(move.TransformSurface(surfaces[0], moved));
  EXPECT_LT(support::GreatestGap(moved, surfaces[0]), reach);
  surfaces[0] = moved;
  RigidTransform again;
  EXPECT_EQ(near.relation(surfaces, again), RelationResult::kExact);
}

MX_VECTOR_t Tilted(const MX_VECTOR_t& direction, double angle) {
  const MX_VECTOR_t unit = UnitVector(direction);
  RigidTransform turn;
  turn.SetRotation({}, PerpendicularUnitVector(unit), angle);
  return turn.ApplyToDirection(unit);
}

}  // namespace mendrix::relation_cases
