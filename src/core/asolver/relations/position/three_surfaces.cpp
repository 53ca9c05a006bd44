// Position tests against a plane and two further surfaces that rest on it.

#include <cmath>

#include "core/asolver/relations/position/position_steps.h"
#include "core/util/geometry/circles.h"
#include "core/util/geometry/lines_and_planes.h"

namespace mendrix {

using enum RelationResult;
using namespace position;

namespace {

using Vector = MX_VECTOR_t;

// Exactly, whatever the tolerances: the axis parallel to the plane at the radius's height.
bool RestsOn(const MX_CYL_form_t& cylinder, const MX_PLANE_form_t& plane) {
  // The height is a plain distance, without sign, so a cylinder on either side of the plane can
  // rest on it.
  const Vector& normal = Axis(plane);
  const double height =
      Distance(Location(cylinder), FootOnPlane(Location(cylinder), Location(plane), normal));
  return std::abs(Dot(normal, Axis(cylinder))) < kAngularResolution &&
         SameRadius(height, cylinder.radius);
}

// The axis along the normal, and the centre at the tube's height.
bool RestsOn(const MX_TORUS_form_t& torus, const MX_PLANE_form_t& plane) {
  const double height =
      Distance(Location(torus), FootOnPlane(Location(torus), Location(plane), Axis(plane)));
  return Parallel(Axis(plane), Axis(torus)) && SameRadius(height, torus.minor_radius);
}

}  // namespace

// The plane only admits or refuses: once both tori rest on it with tubes of the cylinder's radius,
// the move comes from the two tori alone. The moving cylinder's own height is not tested, since
// the delegated test brings it to the tori's level. Its kNoTest can come back from here too.
RelationResult PositionRelationCylPlaneTorusTorus(const RelationTestSet& tests, MX_SURF_t moving,
                                                  MX_SURF_t plane, MX_SURF_t first,
                                                  MX_SURF_t second, RigidTransform& move) {
  MX_CYL_form_t c{};
  MX_PLANE_form_t p{};
  MX_TORUS_form_t t1{}, t2{};
  if (!ReadForm(moving, c) || !ReadForm(plane, p) || !ReadForm(first, t1) || !ReadForm(second, t2))
    return kUnrelated;
  if (!Parallel(Axis(p), Axis(t1)) || !Parallel(Axis(p), Axis(t2)) ||
      !SameRadius(t1.minor_radius, c.radius) || !SameRadius(t2.minor_radius, c.radius) ||
      !RestsOn(t1, p) || !RestsOn(t2, p))
    return kUnrelated;
  return PositionRelationCylTorusTorus(tests, moving, first, second, move);
}

// Works in the tori's common mid-plane, where the cylinder is a line and each spine a circle. For
// each torus it finds where the line would have to lie to touch the spine on the side it is
// already nearest, keeping its direction. The cylinder can be placed only if both tori ask for the
// same line, and it is then translated there.
RelationResult PositionRelationCylTorusTorus(const RelationTestSet&, MX_SURF_t moving,
                                             MX_SURF_t first, MX_SURF_t second,
                                             RigidTransform& move) {
  MX_CYL_form_t c{};
  MX_TORUS_form_t t1{}, t2{};
  if (!ReadForm(moving, c) || !ReadForm(first, t1) || !ReadForm(second, t2)) return kUnrelated;
  const Vector a1 = UnitVector(Axis(t1)), axis = UnitVector(Axis(c));
  // These conditions describe the configuration rather than a misplacement, so failing them gives
  // kNoTest, unlike the failures further down. They also guarantee that the tori share a mid-plane
  // containing the cylinder's direction, on which the reduction to circles and a line rests.
  if (!Perpendicular(axis, a1) || !Parallel(a1, Axis(t2)) ||
      !IsFootAtLinePoint(Location(t1), Location(t2), a1) ||
      !SameRadius(c.radius, t1.minor_radius) || !SameRadius(c.radius, t2.minor_radius))
    return kNoTest;
  // Both centres brought to the common mid-plane.
  const Vector m1 = Midpoint(Location(t1), FootOnPlane(Location(t1), Location(t2), a1));
  const Vector m2 = Midpoint(Location(t2), FootOnPlane(Location(t2), Location(t1), a1));
  // The cylinder's location at the height of the mid-plane; the line through it along `axis` is
  // the one compared with the spines.
  const Vector level = FootOnPlane(Location(c), m1, a1);
  const MX_TORUS_form_t* tori[] = {&t1, &t2};
  const Vector middles[] = {m1, m2};
  Vector onLine[2];
  for (int i = 0; i < 2; ++i) {
    // The foot of the torus's centre on the cylinder's axis. The spine point nearest to it is
    // where a line of this direction touches the circle.
    const Vector foot = ProjectPointOnLine(Location(*tori[i]), level, axis);
    Vector onSpine{};
    if (!ClosestPointOnCircle(foot, {middles[i], a1, tori[i]->major_radius}, onSpine))
      return kUnrelated;
    // The location is carried to the line through the spine point, with no shift along the axis.
    // For an axis along x at y = 3 and a spine of radius 5 about the origin, the foot is (0, 3),
    // the spine point (0, 5), and the wanted line y = 5. A second spine of radius 5 about (20, 0)
    // asks for the same line, one of radius 6 for y = 6.
    onLine[i] = ProjectPointOnLine(level, onSpine, axis);
  }
  // The two spine points must lie on one line along the axis.
  constexpr double kSameLineSquared = 2.5e-17;
  // The limit is the square of 5e-9, so lines further apart than that leave the cylinder
  // unrelated.
  if (DistanceSquared(onLine[0], onLine[1]) > kSameLineSquared) return kUnrelated;
  // The move starts from the true location, not from `level`, so it also makes up any difference
  // in height.
  return SolveDistanceRelation(Location(c), Midpoint(onLine[0], onLine[1]), 0.0, move);
}

// As with the cylinder above, the plane is a gate only. Both cylinders must rest on it and match
// the torus's tube; the torus's own height is not tested, and the result, kNoTest included, is
// that of the test without the plane.
RelationResult PositionRelationTorusPlaneCylCyl(const RelationTestSet& tests, MX_SURF_t moving,
                                                MX_SURF_t plane, MX_SURF_t first, MX_SURF_t second,
                                                RigidTransform& move) {
  MX_TORUS_form_t t{};
  MX_PLANE_form_t p{};
  MX_CYL_form_t c1{}, c2{};
  if (!ReadForm(moving, t) || !ReadForm(plane, p) || !ReadForm(first, c1) || !ReadForm(second, c2))
    return kUnrelated;
  if (!RestsOn(c1, p) || !RestsOn(c2, p) || !SameRadius(t.minor_radius, c1.radius) ||
      !SameRadius(t.minor_radius, c2.radius))
    return kUnrelated;
  return PositionRelationTorusCylCyl(tests, moving, first, second, move);
}

RelationResult PositionRelationTorusPlaneCylTorus(const RelationTestSet& tests, MX_SURF_t moving,
                                                  MX_SURF_t plane, MX_SURF_t cylinder,
                                                  MX_SURF_t other, RigidTransform& move) {
  MX_TORUS_form_t t{}, u{};
  MX_PLANE_form_t p{};
  MX_CYL_form_t c{};
  if (!ReadForm(moving, t) || !ReadForm(plane, p) || !ReadForm(cylinder, c) || !ReadForm(other, u))
    return kUnrelated;
  // The fixed cylinder and torus must both rest on the plane with the moving torus's tube radius,
  // which puts the axis of one and the spine of the other at the same height from it.
  if (!RestsOn(c, p) || !RestsOn(u, p) || !SameRadius(t.minor_radius, c.radius) ||
      !SameRadius(t.minor_radius, u.minor_radius))
    return kUnrelated;
  return PositionRelationTorusCylTorus(tests, moving, cylinder, other, move);
}

}  // namespace mendrix
