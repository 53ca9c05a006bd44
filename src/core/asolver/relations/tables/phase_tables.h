// Which pair test answers a phase, chosen by the classes of the moving surface and of the surfaces
// that it relates to. kNoTest where the classes have none.
//
// The tables that are not node forms give kUnrelated when a class cannot be asked; the node forms
// take such a surface as one of no class. A kCorrectable result leaves in `move` the move of
// `moving`, also where the test ran with the surfaces the other way round.
#pragma once

#include "core/asolver/relations/relation_context.h"
#include "core/util/relations/comparators.h"

namespace mendrix {

RelationResult DirectionRelationTable(const RelationContext& context, MX_SURF_t moving,
                                      MX_SURF_t related, RigidTransform& move);
RelationResult DirectionRelationTableTwo(const RelationContext& context, MX_SURF_t moving,
                                         MX_SURF_t first, MX_SURF_t second, RigidTransform& move);
RelationResult DirectionRelationNodeTable(const RelationContext& context, MX_SURF_t moving,
                                          MX_SURF_t related, RigidTransform& move);
RelationResult DirectionRelationNodeTableTwo(const RelationContext& context, MX_SURF_t moving,
                                             MX_SURF_t first, MX_SURF_t second,
                                             RigidTransform& move);
RelationResult DirectionRelationNodeTableThree(const RelationContext& context, MX_SURF_t moving,
                                               MX_SURF_t first, MX_SURF_t second, MX_SURF_t third,
                                               RigidTransform& move);

RelationResult ScaleRelationTable(const RelationContext& context, MX_SURF_t moving,
                                  MX_SURF_t related, RigidTransform& move);
RelationResult ScaleRelationTableTwo(const RelationContext& context, MX_SURF_t moving,
                                     MX_SURF_t first, MX_SURF_t second, RigidTransform& move);
RelationResult ScaleRelationNodeTable(const RelationContext& context, MX_SURF_t moving,
                                      MX_SURF_t related, RigidTransform& move);
RelationResult ScaleRelationNodeTableTwo(const RelationContext& context, MX_SURF_t moving,
                                         MX_SURF_t first, MX_SURF_t second, RigidTransform& move);
RelationResult ScaleRelationNodeTableThree(const RelationContext& context, MX_SURF_t moving,
                                           MX_SURF_t first, MX_SURF_t second, MX_SURF_t third,
                                           RigidTransform& move);

RelationResult PositionRelationTable(const RelationContext& context, MX_SURF_t moving,
                                     MX_SURF_t related, RigidTransform& move);
RelationResult PositionRelationTableTwo(const RelationContext& context, MX_SURF_t moving,
                                        MX_SURF_t first, MX_SURF_t second, RigidTransform& move);
RelationResult PositionRelationTableThree(const RelationContext& context, MX_SURF_t moving,
                                          MX_SURF_t first, MX_SURF_t second, MX_SURF_t third,
                                          RigidTransform& move);
RelationResult PositionRelationNodeTable(const RelationContext& context, MX_SURF_t moving,
                                         MX_SURF_t related, RigidTransform& move);
RelationResult PositionRelationNodeTableTwo(const RelationContext& context, MX_SURF_t moving,
                                            MX_SURF_t first, MX_SURF_t second,
                                            RigidTransform& move);
RelationResult PositionRelationNodeTableThree(const RelationContext& context, MX_SURF_t moving,
                                              MX_SURF_t first, MX_SURF_t second, MX_SURF_t third,
                                              RigidTransform& move);

}  // namespace mendrix
