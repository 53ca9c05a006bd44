// Relates a surface to one, two or three others, in three phases: directions, then radii, then
// positions. Each phase corrects the surface as the earlier ones left it.
//
// A kCorrectable result leaves in `move` the rigid move of the context's surface that makes every
// phase exact, the earlier corrections applied first. The surfaces are never changed, and the
// temporary copies that the phases need are gone on return.
#pragma once

#include "core/asolver/relations/relation_context.h"
#include "core/util/relations/comparators.h"

namespace mendrix {

// By the count of related surfaces; from 160000 more than three count as the first three.
// These start `move` from the identity.
RelationResult SolveRelation(const RelationContext& context, RigidTransform& move);
RelationResult RelateToOne(const RelationContext& context, RigidTransform& move);
RelationResult RelateToTwo(const RelationContext& context, RigidTransform& move);
RelationResult RelateToThree(const RelationContext& context, RigidTransform& move);

// The forms that the solver's nodes use: one to three related surfaces only, and the corrections
// composed onto what `move` holds already.
RelationResult SolveNodeRelation(const RelationContext& context, RigidTransform& move);
RelationResult RelateNodeToOne(const RelationContext& context, RigidTransform& move);
RelationResult RelateNodeToTwo(const RelationContext& context, RigidTransform& move);
RelationResult RelateNodeToThree(const RelationContext& context, RigidTransform& move);

}  // namespace mendrix
