// Position tests against one plane, cylinder, cone or sphere.

#include <cmath>

#include "api/version.h"
#include "core/asolver/relations/position/position_steps.h"
#include "core/util/geometry/entity_projection.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/topology/construction.h"

namespace mendrix {

using enum RelationResult;
using namespace position;

namespace {

using Vector = MX_VECTOR_t;

// From here the directions are checked as well, and cones and cylinders with axes that do not
// meet are related.
bool ChecksDirectionsToo(const RelationTestSet& tests) { return tests.From(Release(16, 0, 0)); }

}  // namespace

// Slides the moving plane along the other's normal: its location is solved to its own foot on the
// related plane, at distance zero. Only the one point is measured, so the parallel test is what
// makes the whole planes coincide afterwards. Before 16.0.0 that test is skipped and the location
// alone decides.
RelationResult PositionRelationPlanePlane(const RelationTestSet& tests, MX_SURF_t moving,
                                          MX_SURF_t related, RigidTransform& move) {
  MX_PLANE_form_t a{}, b{};
  if (!ReadForm(moving, a) || !ReadForm(related, b)) return kUnrelated;
  if (ChecksDirectionsToo(tests) && !Parallel(Axis(a), Axis(b))) return kUnrelated;
  return SolveDistanceRelation(Location(a), FootOnPlane(Location(a), Location(b), Axis(b)), 0.0,
                               move);
}

// The cylinder's location is dropped onto the plane, and that foot is asked to lie one radius from
// the location. With radius 5 and the location 7 above the plane, the distance found is 7 against
// a wanted 5. The cylinder's location stands for its whole axis, which holds only while the axis
// runs parallel to the plane; hence the perpendicular test on the next lines.
RelationResult PositionRelationPlaneCyl(const RelationTestSet& tests, MX_SURF_t moving,
                                        MX_SURF_t related, RigidTransform& move) {
  MX_PLANE_form_t plane{};
  MX_CYL_form_t cylinder{};
  if (!ReadForm(moving, plane) || !ReadForm(related, cylinder)) return kUnrelated;
  if (ChecksDirectionsToo(tests) && !Perpendicular(Axis(plane), Axis(cylinder))) return kUnrelated;
  return SolveDistanceRelation(FootOnPlane(Location(cylinder), Location(plane), Axis(plane)),
                               Location(cylinder), cylinder.radius, move);
}

RelationResult PositionRelationPlaneCone(const RelationTestSet& tests, MX_SURF_t moving,
                                         MX_SURF_t related, RigidTransform& move) {
  MX_PLANE_form_t plane{};
  MX_CONE_form_t cone{};
  if (!ReadForm(moving, plane) || !ReadForm(related, cone)) return kUnrelated;
  // A plane through the apex is accepted at any tilt, so no direction is compared here.
  if (ChecksDirectionsToo(tests)) {
    const Vector apex = ConeApex(cone);
    return SolveDistanceRelation(FootOnPlane(apex, Location(plane), Axis(plane)), apex, 0.0, move);
  }
  // Before, the plane had to touch the cone.
  Vector foot{}, onCone{};
  // The cone's location goes to its foot on the plane, and that foot to the nearest point of the
  // cone. The relation is then between these last two, so failing to find either leaves nothing to
  // measure.
  if (!ProjectPointOnPlaneEntity(Location(cone), moving, foot) ||
      !ClosestPointOnCone(foot, related, onCone))
    return kUnrelated;
  return SolveDistanceRelation(foot, onCone, 0.0, move);
}

// The sphere's centre is solved to its own foot on the axis, so the move is at right angles to the
// axis and the sphere keeps its place along it. The radii are not compared.
RelationResult PositionRelationSphereCyl(const RelationTestSet&, MX_SURF_t moving,
                                         MX_SURF_t related, RigidTransform& move) {
  MX_SPHERE_form_t sphere{};
  MX_CYL_form_t cylinder{};
  if (!ReadForm(moving, sphere) || !ReadForm(related, cylinder)) return kUnrelated;
  return SolveDistanceRelation(Location(sphere),
                               FootOnLine(Location(sphere), Location(cylinder), Axis(cylinder)),
                               0.0, move);
}

RelationResult PositionRelationSphereCone(const RelationTestSet&, MX_SURF_t moving,
                                          MX_SURF_t related, RigidTransform& move) {
  MX_SPHERE_form_t sphere{};
  MX_CONE_form_t cone{};
  if (!ReadForm(moving, sphere) || !ReadForm(related, cone)) return kUnrelated;
  const double sine = std::sin(cone.half_angle);
  // Both divisions below blow up as the half angle nears zero, where the cone has no apex within
  // reach.
  if (std::abs(sine) < kAngularResolution) return kUnrelated;
  // From the cone's location along its axis to the centre of the sphere that touches it inside.
  const double along = sphere.radius / sine - cone.radius / std::tan(cone.half_angle);
  // With cone radius 1, half angle 30 degrees and sphere radius 2, `along` is 2 / 0.5 - 1 / 0.577,
  // about 2.27. The apex lies 1.73 behind the location, so the centre is 4 from the apex and 4 *
  // sin 30 = 2 from the side, which is the sphere's radius.
  return SolveDistanceRelation(Location(sphere), Location(cone) + along * UnitVector(Axis(cone)),
                               0.0, move);
}

RelationResult PositionRelationConeCyl(const RelationTestSet& tests, MX_SURF_t moving,
                                       MX_SURF_t related, RigidTransform& move) {
  MX_CONE_form_t cone{};
  MX_CYL_form_t cylinder{};
  if (!ReadForm(moving, cone) || !ReadForm(related, cylinder)) return kUnrelated;
  const Vector apex = ConeApex(cone);
  const Vector foot = FootOnLine(apex, Location(cylinder), Axis(cylinder));
  if (ChecksDirectionsToo(tests)) {
    // The axis has precedence over the surface: the surface is tried only when this finds nothing,
    // and then overwrites `move`.
    const RelationResult onAxis = SolveDistanceRelation(apex, foot, 0.0, move);
    if (Found(onAxis)) return onAxis;
  }
  const Vector outward = UnitVector(apex - foot);
  if (LengthSquared(outward) == 0.0) return kUnrelated;  // no nearest point of the surface
  // The target is on the apex's own side of the cylinder. With radius 3 and the apex 5 from the
  // axis, the gap is 2.
  return SolveDistanceRelation(apex, foot + cylinder.radius * outward, 0.0, move);
}

RelationResult PositionRelationConeCone(const RelationTestSet&, MX_SURF_t moving, MX_SURF_t related,
                                        RigidTransform& move) {
  MX_CONE_form_t a{}, b{};
  if (!ReadForm(moving, a) || !ReadForm(related, b)) return kUnrelated;
  const Vector apexA = ConeApex(a), apexB = ConeApex(b);
  Vector onB{}, onA{};
  if (!ClosestPointOnCone(apexA, related, onB) || !ClosestPointOnCone(apexB, moving, onA))
    return kUnrelated;
  // Each candidate gets its own transform, because both are solved before one is picked and copied
  // to `move`.
  RigidTransform first, second;
  const RelationResult aOnB = SolveDistanceRelation(apexA, onB, 0.0, first);
  // onA is a point of A, so this too moves A.
  const RelationResult bOnA = SolveDistanceRelation(onA, apexB, 0.0, second);
  return PickRelationResult(aOnB, first, bOnA, second, move);
}

RelationResult PositionRelationCylCyl(const RelationTestSet& tests, MX_SURF_t moving,
                                      MX_SURF_t related, RigidTransform& move) {
  MX_CYL_form_t a{}, b{};
  if (!ReadForm(moving, a) || !ReadForm(related, b)) return kUnrelated;
  Vector onA = Location(a), onB{};
  // For unit axes the cross product's length is the sine of the angle between them, so comparing
  // squares spares a root. Parallel axes have no single closest pair, so A's location and its foot
  // on B's axis stand in for one.
  if (LengthSquared(Cross(Axis(a), Axis(b))) < kAngularResolutionSquared) {
    onB = FootOnLine(Location(a), Location(b), Axis(b));
  } else {
    if (!ChecksDirectionsToo(tests)) return kUnrelated;
    Vector p{}, q{};
    bool parallel = false;
    const double gap =
        LineLineClosestPoints(Location(a), Axis(a), Location(b), Axis(b), p, q, parallel);
    if (std::abs(gap) < kLinearResolution) return kExact;  // the axes meet
    const RelationResult meet = SolveDistanceRelation(p, q, 0.0, move);
    // Only a correctable result ends here. Otherwise the closest points of the two axes carry on
    // as the pair whose distance is compared with the radii.
    if (meet == kCorrectable) return meet;
    onA = p;
    onB = q;
  }
  // Radii 5 and 2 give a wanted axis distance of 7 for cylinders touching from outside and 3 for
  // one touching inside the other. Equal radii make the inner distance zero, which for parallel
  // axes means a common axis.
  RigidTransform outside, inside;
  const RelationResult touching =
      SolveDistanceRelation(onA, onB, std::abs(a.radius + b.radius), outside);
  const RelationResult within =
      SolveDistanceRelation(onA, onB, std::abs(a.radius - b.radius), inside);
  return PickRelationResult(touching, outside, within, inside, move);
}

}  // namespace mendrix
