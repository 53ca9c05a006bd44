// Whether the axes and normals of surfaces stand as those of tangent or coaxial surfaces do, and
// the turn of the first surface about `pivot` that makes them exact.
//
// Each test gives kExact, kCorrectable (with `move` set) or kUnrelated. The surfaces must be of
// the classes in the test's name, in that order.
#pragma once

#include "core/asolver/relations/relation_context.h"
#include "core/util/relations/comparators.h"

namespace mendrix {

// The unit directions x at right angles to `a` with x . b = +-cos(angle), for unit a and b and an
// angle in [0, pi/2]. False when there are none.
bool PerpendicularDirectionsAtAngle(const MX_VECTOR_t& a, const MX_VECTOR_t& b, double angle,
                                    MX_VECTOR_t& first, MX_VECTOR_t& second);

// The shapes of the tests, for two surfaces and for three.
using DirectionTest = RelationResult(const RelationTestSet& tests, MX_SURF_t first,
                                     MX_SURF_t second, const MX_VECTOR_t& pivot,
                                     RigidTransform& move);
using DirectionTestThree = RelationResult(const RelationTestSet& tests, MX_SURF_t first,
                                          MX_SURF_t second, MX_SURF_t third,
                                          const MX_VECTOR_t& pivot, RigidTransform& move);

// Axes that meet at the sum or the difference of the half angles.
DirectionTest DirectionRelationConeCone;
// Axes that meet at the cone's half angle.
DirectionTest DirectionRelationConeCyl;
DirectionTest DirectionRelationCylCyl;
DirectionTest DirectionRelationPlanePlane;
DirectionTest DirectionRelationPlaneCyl;
// The normal at a right angle less the half angle to the axis, as for a tangent plane.
DirectionTest DirectionRelationPlaneCone;
// Parallel or perpendicular axes.
DirectionTest DirectionRelationConeTorus;
DirectionTest DirectionRelationCylTorus;
DirectionTest DirectionRelationPlaneTorus;
// Also the first axis in the plane of the second and the line of the centres.
DirectionTest DirectionRelationTorusTorus;

// Along the planes' common line, or parallel to both planes.
DirectionTestThree DirectionRelationCylPlanePlane;
// The plane tangent to both cylinders.
DirectionTestThree DirectionRelationPlaneCylCyl;
DirectionTestThree DirectionRelationCylCylCyl;
// Along a common tangent of the tori's spines.
DirectionTestThree DirectionRelationCylTorusTorus;
DirectionTestThree DirectionRelationConePlaneCone;
// Inclined to both planes at the half angle.
DirectionTestThree DirectionRelationConePlanePlane;
// A torus or cone whose axis runs along the planes' common line or bisects them.
DirectionTestThree DirectionRelationAxisPlanePlane;

}  // namespace mendrix
