// Whether the moving surface, the first, sits where the others want it, and the rigid move that
// puts it there.
//
// Each test gives kExact, kCorrectable (with `move` set to the move of the first surface) or
// kUnrelated, and kNoTest only where the configuration has no rule. After any other result than
// kCorrectable, `move` may hold anything. A surface whose form cannot be read gives kUnrelated.
// The surfaces must be of the classes in the test's name, in that order, and are never changed.
#pragma once

#include "core/asolver/relations/relation_context.h"
#include "core/util/relations/comparators.h"

namespace mendrix {

using PositionTest = RelationResult(const RelationTestSet& tests, MX_SURF_t moving,
                                    MX_SURF_t related, RigidTransform& move);
using PositionTestTwo = RelationResult(const RelationTestSet& tests, MX_SURF_t moving,
                                       MX_SURF_t first, MX_SURF_t second, RigidTransform& move);
using PositionTestThree = RelationResult(const RelationTestSet& tests, MX_SURF_t moving,
                                         MX_SURF_t first, MX_SURF_t second, MX_SURF_t third,
                                         RigidTransform& move);

// Against one surface.
PositionTest PositionRelationPlanePlane;
// The plane touches the cylinder.
PositionTest PositionRelationPlaneCyl;
// The plane passes through the apex; before 160000, touches the cone.
PositionTest PositionRelationPlaneCone;
// The centre on the axis.
PositionTest PositionRelationSphereCyl;
// The sphere inside the cone, touching it along a circle.
PositionTest PositionRelationSphereCone;
// The apex on the cylinder's axis or surface.
PositionTest PositionRelationConeCyl;
// Either apex on the other cone.
PositionTest PositionRelationConeCone;
// Axes that meet, or lie at the distance of touching cylinders.
PositionTest PositionRelationCylCyl;

// Against one surface, with a torus.
PositionTest PositionRelationConeTorus;
PositionTest PositionRelationCylTorus;
PositionTest PositionRelationPlaneTorus;
PositionTest PositionRelationSphereTorus;
// The sphere centred on the axis, touching the tube.
PositionTest PositionRelationSphereTorusOnAxis;
PositionTest PositionRelationTorusTorus;
// Tubes that touch, on a common axis.
PositionTest PositionRelationTorusTorusCoaxial;
// Spines that touch each other, or the line where the mid-planes meet.
PositionTest PositionRelationTorusTorusSpines;

// Against two surfaces.
PositionTestTwo PositionRelationConeConeCone;
PositionTestTwo PositionRelationCylCylCyl;
PositionTestTwo PositionRelationConePlaneCone;
PositionTestTwo PositionRelationCylPlaneCyl;
PositionTestTwo PositionRelationConePlanePlane;
PositionTestTwo PositionRelationConePlanePlaneV1;
PositionTestTwo PositionRelationConePlanePlaneV2;
PositionTestTwo PositionRelationCylPlanePlane;
PositionTestTwo PositionRelationCylPlanePlaneV1;
PositionTestTwo PositionRelationCylPlanePlaneV2;
// A ball where two pipes of its radius meet.
PositionTestTwo PositionRelationSphereCylCyl;
// A ball where a pipe enters an elbow.
PositionTestTwo PositionRelationSphereCylTorus;
PositionTestTwo PositionRelationSphereTorusTorus;

// A torus against two surfaces.
PositionTestTwo PositionRelationTorusConePlane;
PositionTestTwo PositionRelationTorusCylPlane;
PositionTestTwo PositionRelationTorusConeSphere;
PositionTestTwo PositionRelationTorusCylSphere;
PositionTestTwo PositionRelationTorusConeTorus;
PositionTestTwo PositionRelationTorusCylTorus;
PositionTestTwo PositionRelationTorusSphereTorus;
PositionTestTwo PositionRelationTorusPlanePlane;
PositionTestTwo PositionRelationTorusPlaneTorus;
PositionTestTwo PositionRelationTorusConeCone;
PositionTestTwo PositionRelationTorusConeConeV1;
PositionTestTwo PositionRelationTorusCylCyl;
PositionTestTwo PositionRelationTorusCylCylV1;
PositionTestTwo PositionRelationTorusCylCylV2;
// Balls of the tube's radius centred on the spine.
PositionTestTwo PositionRelationTorusSphereSphere;
PositionTestTwo PositionRelationTorusTorusTorus;

// Against three surfaces; a plane on which the others rest comes first.
PositionTestThree PositionRelationCylPlaneTorusTorus;
PositionTestTwo PositionRelationCylTorusTorus;
PositionTestThree PositionRelationTorusPlaneCylCyl;
PositionTestThree PositionRelationTorusPlaneCylTorus;

}  // namespace mendrix
