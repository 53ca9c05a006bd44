// Whether two directions, radii or positions relate exactly, nearly or not at all.
//
// A Check function only answers. A Solve function also writes, when the answer is kCorrectable, the
// move of its first argument that makes the relation exact.
#pragma once

#include "core/util/relations/rigid_transform.h"

namespace mendrix {

enum class RelationResult {
  kNoTest = 0,  // the classes have none; no comparator gives this
  kExact = 1,
  kCorrectable = 2,
  kUnrelated = 3
};

// What separates kCorrectable from kUnrelated. They are the thread's, and outlast the call.
struct RelationTolerances {
  double linear = 1e-4;
  double angular = 1e-4;
  double radius = 1e-4;
};
RelationTolerances& ThreadRelationTolerances();

// The angular tolerance is what `tolerance` subtends over `size`; for size 0, `tolerance` itself.
void SetASolverTolerances(double tolerance, double size);

// Angles are those between lines, so a direction and its opposite are the same. `factor` scales the
// tolerance.
RelationResult CheckAngleRelation(const MX_VECTOR_t& first, const MX_VECTOR_t& second,
                                  double target);
RelationResult CheckAngleRelationScaled(const MX_VECTOR_t& first, const MX_VECTOR_t& second,
                                        double target, double factor);
RelationResult SolveAngleRelation(const MX_VECTOR_t& first, const MX_VECTOR_t& second,
                                  double target, const MX_VECTOR_t& pivot, RigidTransform& move);
// With the origin as pivot.
RelationResult SolveAngleRelationAboutAxis(const MX_VECTOR_t& first, const MX_VECTOR_t& second,
                                           double target, RigidTransform& move);

// Signs are ignored. The radius forms take the tolerance as relative, the scale forms as absolute.
RelationResult CheckRadiusRelation(double reference, double value);
RelationResult SolveRadiusRelation(double reference, double value, const MX_VECTOR_t& centre,
                                   RigidTransform& move);
RelationResult CheckScaleRelation(double reference, double value);
RelationResult CheckScaleRelationScaled(double reference, double value, double factor);

RelationResult CheckDistanceRelation(const MX_VECTOR_t& first, const MX_VECTOR_t& second,
                                     double target);
RelationResult CheckDistanceRelationScaled(const MX_VECTOR_t& first, const MX_VECTOR_t& second,
                                           double target, double factor);
RelationResult SolveDistanceRelation(const MX_VECTOR_t& first, const MX_VECTOR_t& second,
                                     double target, RigidTransform& move);

// The rotation about the origin that turns the unit vector `from` onto the line of `onto`. False,
// with `move` untouched, if they are within the angular tolerance already.
bool AlignDirectionsRotation(const MX_VECTOR_t& from, const MX_VECTOR_t& onto,
                             RigidTransform& move);

// Two results as one; `move` is written only for kCorrectable.
// Either will do: the first correctable one wins, even over an exact one.
RelationResult PickRelationResult(RelationResult first, const RigidTransform& firstMove,
                                  RelationResult second, const RigidTransform& secondMove,
                                  RigidTransform& move);
// Whichever were found count; two corrections are made in turn.
RelationResult CombineRelationResults(RelationResult first, const RigidTransform& firstMove,
                                      RelationResult second, const RigidTransform& secondMove,
                                      RigidTransform& move);
// The same, but both are needed.
RelationResult JoinRelationResults(RelationResult first, const RigidTransform& firstMove,
                                   RelationResult second, const RigidTransform& secondMove,
                                   RigidTransform& move);

}  // namespace mendrix
