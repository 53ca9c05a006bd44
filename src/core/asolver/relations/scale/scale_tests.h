// Whether a radius of the first surface is the one that the others call for, and the scaling of
// the first surface about `centre` that makes it so.
//
// Each test gives kExact, kCorrectable (with `move` set) or kUnrelated. A rule that does not apply
// to the configuration imposes nothing: kExact. The surfaces must be of the classes in the test's
// name, in that order.
#pragma once

#include "core/asolver/relations/relation_context.h"
#include "core/util/relations/comparators.h"

namespace mendrix {

// The shapes of the tests, for two surfaces and for three.
using ScaleTest = RelationResult(const RelationTestSet& tests, MX_SURF_t first, MX_SURF_t second,
                                 const MX_VECTOR_t& centre, RigidTransform& move);
using ScaleTestThree = RelationResult(const RelationTestSet& tests, MX_SURF_t first,
                                      MX_SURF_t second, MX_SURF_t third, const MX_VECTOR_t& centre,
                                      RigidTransform& move);

ScaleTest ScaleRelationCylCyl;
ScaleTest ScaleRelationSphereCyl;
// The cylinder on an equator of the torus, or on its tube.
ScaleTest ScaleRelationCylTorus;
// Never kUnrelated.
ScaleTest ScaleRelationSphereTorus;
ScaleTest ScaleRelationTorusTorus;
// An equator of one on an equator of the other, when they share a centre and an axis.
ScaleTest ScaleRelationTorusTorusConcentric;
// An equator of one on the tube of the other.
ScaleTest ScaleRelationTorusTorusCrossed;

// The cylinder fills the slot between parallel planes.
ScaleTestThree ScaleRelationCylPlanePlane;
// The cylinder fills the gap between the plane and the other cylinder.
ScaleTestThree ScaleRelationCylPlaneCyl;
// The cylinder bridges the gap between the other two.
ScaleTestThree ScaleRelationCylCylCyl;
ScaleTestThree ScaleRelationSphereTorusTorus;
// The torus fits the cylinder that rests on the plane; the move scales the torus.
ScaleTestThree ScaleRelationTorusCylPlane;
// The tube touches both the cone and the plane.
ScaleTestThree ScaleRelationTorusConePlane;

}  // namespace mendrix
