/*
 * Finds the scaling about a given centre that makes the first surface's radius suit one or two
 * others. Each test reads the surfaces' forms, works out the radii at which they would touch or
 * fit, and has the radius solver compare them with the present one, often several in turn through
 * FirstFit. A form that cannot be read gives kUnrelated, whereas many tests answer kExact when
 * their arrangement does not apply, so that kExact can also mean that there is nothing to scale.
 */
#include "core/asolver/relations/scale/scale_tests.h"

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

#include "api/version.h"
#include "core/asolver/relations/relation_steps.h"
#include "core/asolver/relations/surface_forms.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/topology/construction.h"
#include "core/util/vector/angles.h"
#include "kernel/scoped_geom.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {

using enum RelationResult;
using namespace relation_steps;

namespace {

using Vector = MX_VECTOR_t;
using std::numbers::pi;

// From here a torus is fitted to a cylinder that rests on a plane.
bool FitsTorusToRestingCylinder(const RelationTestSet& tests) {
  return tests.From(Release(16, 0, 0));
}
// From here a torus between a cone and a plane is first fitted in the cone's section.
bool FitsTorusInConeSection(const RelationTestSet& tests) { return tests.From(Release(16, 1, 0)); }

// The first radius pair (has, wanted) that is correctable sets `move`; otherwise kExact if any
// pair is exact. This is what picking between the pairs in turn gives.
RelationResult FirstFit(std::initializer_list<std::pair<double, double>> pairs,
                        const Vector& centre, RigidTransform& move) {
  RelationResult result = kUnrelated;
  for (const auto& [has, wanted] : pairs) {
    RigidTransform fit;
    const RelationResult found = SolveRadiusRelation(has, wanted, centre, fit);
    if (found == kCorrectable) {
      move = fit;
      return kCorrectable;
    }
    // An exact pair does not end the search, since a later correctable one still takes precedence.
    if (found == kExact) result = kExact;
  }
  return result;
}

// Tries the torus's inner radius, outer radius and tube in turn: major 5 and minor 2 give 3, 7 and
// 2. When none fits the answer is kExact, so callers never get kUnrelated from here.
RelationResult SphereAgainstTorus(double radius, const MX_TORUS_form_t& torus, const Vector& centre,
                                  RigidTransform& move) {
  const double major = torus.major_radius, minor = torus.minor_radius;
  const RelationResult result = FirstFit(
      {{radius, std::abs(major - minor)}, {radius, major + minor}, {radius, minor}}, centre, move);
  return result == kUnrelated ? kExact : result;
}

// The first surface scaled to the radius of the second.
template <class First, class Second>
RelationResult EqualRadii(MX_SURF_t first, MX_SURF_t second, const Vector& centre,
                          RigidTransform& move) {
  First a{};
  Second b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return kUnrelated;
  return SolveRadiusRelation(a.radius, b.radius, centre, move);
}

}  // namespace

RelationResult ScaleRelationCylCyl(const RelationTestSet&, MX_SURF_t first, MX_SURF_t second,
                                   const Vector& centre, RigidTransform& move) {
  return EqualRadii<MX_CYL_form_t, MX_CYL_form_t>(first, second, centre, move);
}

RelationResult ScaleRelationSphereCyl(const RelationTestSet&, MX_SURF_t first, MX_SURF_t second,
                                      const Vector& centre, RigidTransform& move) {
  return EqualRadii<MX_SPHERE_form_t, MX_CYL_form_t>(first, second, centre, move);
}

// A coaxial cylinder touches the torus at its outer or inner radius, and one of the tube's radius
// fits the tube: major 5 and minor 2 give 7, 3 and 2. Unlike the sphere's test, this one stays
// kUnrelated when none fits.
RelationResult ScaleRelationCylTorus(const RelationTestSet&, MX_SURF_t first, MX_SURF_t second,
                                     const Vector& centre, RigidTransform& move) {
  MX_CYL_form_t a{};
  MX_TORUS_form_t b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return kUnrelated;
  const double major = b.major_radius, minor = b.minor_radius, radius = a.radius;
  return FirstFit({{radius, std::abs(major + minor)},
                   {radius, std::abs(major - minor)},
                   {radius, std::abs(minor)}},
                  centre, move);
}

RelationResult ScaleRelationSphereTorus(const RelationTestSet&, MX_SURF_t first, MX_SURF_t second,
                                        const Vector& centre, RigidTransform& move) {
  MX_SPHERE_form_t a{};
  MX_TORUS_form_t b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return kUnrelated;
  return SphereAgainstTorus(a.radius, b, centre, move);
}

// Applies only to tori whose centres coincide or are near enough to be brought together, checked
// first across B's axis and then along it; otherwise the answer is kExact.
RelationResult ScaleRelationTorusTorusConcentric(const RelationTestSet&, MX_SURF_t first,
                                                 MX_SURF_t second, const Vector& centre,
                                                 RigidTransform& move) {
  MX_TORUS_form_t a{}, b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return kUnrelated;
  const Vector foot = ProjectPointOnLine(Location(a), Location(b), Axis(b));
  const auto within = [](RelationResult r) { return r == kExact || r == kCorrectable; };
  if (!within(CheckDistanceRelation(Location(a), foot, 0.0)) ||
      !within(CheckDistanceRelation(foot, Location(b), 0.0)))
    return kExact;
  // The absolute value keeps the inner radius positive for a torus whose tube is wider than its
  // spine.
  const double innerA = std::abs(a.major_radius - a.minor_radius);
  const double outerA = a.major_radius + a.minor_radius;
  const double innerB = std::abs(b.major_radius - b.minor_radius);
  const double outerB = b.major_radius + b.minor_radius;
  return FirstFit({{innerA, innerB}, {innerA, outerB}, {outerA, outerB}, {outerA, innerB}}, centre,
                  move);
}

// Matches the inner or outer radius of one torus with the tube of the other, both ways round: A of
// major 3 and minor 1 has outer radius 4, which suits a tube of 4 on B. In the last two pairs A's
// tube is what is fitted, but the scaling still applies to all of A.
RelationResult ScaleRelationTorusTorusCrossed(const RelationTestSet&, MX_SURF_t first,
                                              MX_SURF_t second, const Vector& centre,
                                              RigidTransform& move) {
  MX_TORUS_form_t a{}, b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return kUnrelated;
  const double tubeA = std::abs(a.minor_radius), tubeB = std::abs(b.minor_radius);
  return FirstFit({{a.major_radius + a.minor_radius, tubeB},
                   {std::abs(a.major_radius - a.minor_radius), tubeB},
                   {tubeA, b.major_radius + b.minor_radius},
                   {tubeA, std::abs(b.major_radius - b.minor_radius)}},
                  centre, move);
}

// Offers concentric, crossed and equal-tube fits in that order. Each is solved into its own
// transform, so that one candidate does not overwrite another's move.
RelationResult ScaleRelationTorusTorus(const RelationTestSet& tests, MX_SURF_t first,
                                       MX_SURF_t second, const Vector& centre,
                                       RigidTransform& move) {
  RigidTransform concentricMove, crossedMove, tubeMove, either;
  const RelationResult concentric =
      ScaleRelationTorusTorusConcentric(tests, first, second, centre, concentricMove);
  const RelationResult crossed =
      ScaleRelationTorusTorusCrossed(tests, first, second, centre, crossedMove);
  MX_TORUS_form_t a{}, b{};
  const RelationResult tubes =
      ReadForm(first, a) && ReadForm(second, b)
          ? SolveRadiusRelation(a.minor_radius, b.minor_radius, centre, tubeMove)
          : kUnrelated;
  const RelationResult shared =
      PickRelationResult(concentric, concentricMove, crossed, crossedMove, either);
  return PickRelationResult(shared, either, tubes, tubeMove, move);
}

// Fits the cylinder between two parallel planes, its radius being half the distance between them:
// planes 10 apart ask for 5. Planes that are not parallel form no slot and ask for nothing.
RelationResult ScaleRelationCylPlanePlane(const RelationTestSet&, MX_SURF_t first, MX_SURF_t second,
                                          MX_SURF_t third, const Vector& centre,
                                          RigidTransform& move) {
  MX_CYL_form_t a{};
  MX_PLANE_form_t b{}, c{};
  if (!ReadForm(first, a) || !ReadForm(second, b) || !ReadForm(third, c)) return kUnrelated;
  if (!Parallel(Axis(b), Axis(c))) return kExact;
  const double slot = std::abs(Dot(Location(b) - Location(c), Axis(b)));
  return SolveRadiusRelation(a.radius, slot / 2, centre, move);
}

RelationResult ScaleRelationCylPlaneCyl(const RelationTestSet&, MX_SURF_t first, MX_SURF_t second,
                                        MX_SURF_t third, const Vector& centre,
                                        RigidTransform& move) {
  MX_CYL_form_t a{}, c{};
  MX_PLANE_form_t b{};
  if (!ReadForm(first, a) || !ReadForm(second, b) || !ReadForm(third, c)) return kUnrelated;
  // The free width between the plane and cylinder C, measured along the plane's normal. It is
  // signed, so a plane whose normal points from it towards C gives a negative gap and no scaling.
  const double gap = Dot(Location(b) - Location(c), Axis(b)) - c.radius;
  // Only growth is considered: a gap of 10 takes a radius of 4 to 5, while a radius of 5 or more
  // is left as it is.
  if (!(gap > 2 * a.radius)) return kExact;
  return SolveRadiusRelation(a.radius, gap / 2, centre, move);
}

RelationResult ScaleRelationCylCylCyl(const RelationTestSet&, MX_SURF_t first, MX_SURF_t second,
                                      MX_SURF_t third, const Vector& centre, RigidTransform& move) {
  MX_CYL_form_t a{}, b{}, c{};
  if (!ReadForm(first, a) || !ReadForm(second, b) || !ReadForm(third, c)) return kUnrelated;
  // The distance between the axes of B and C as seen along A's axis. With 12 between them and
  // radii 2 and 4, 6 remains free and A's wanted radius is 3; as above, A is only ever enlarged.
  const double apart = Length(Cross(Location(b) - Location(c), Axis(a)));
  if (!(apart > 2 * a.radius + b.radius + c.radius)) return kExact;
  return SolveRadiusRelation(a.radius, (apart - b.radius - c.radius) / 2, centre, move);
}

RelationResult ScaleRelationSphereTorusTorus(const RelationTestSet&, MX_SURF_t first,
                                             MX_SURF_t second, MX_SURF_t third,
                                             const Vector& centre, RigidTransform& move) {
  MX_SPHERE_form_t a{};
  MX_TORUS_form_t b{}, c{};
  if (!ReadForm(first, a) || !ReadForm(second, b) || !ReadForm(third, c)) return kUnrelated;
  const double radius = a.radius;
  // A sphere of either tube's radius fits that tube, so this is settled before any common centre
  // is sought; B's tube has the first say.
  for (const double tube : {b.minor_radius, c.minor_radius}) {
    const RelationResult result = SolveRadiusRelation(radius, tube, centre, move);
    if (result != kUnrelated) return result;
  }
  // A sphere about `middle` that touches B's tube.
  const auto touchingB = [&](const Vector& middle, const Vector& onSpine) {
    // One spine point is enough because `middle` lies on B's axis, equally far from the whole
    // spine. With a reach of 5 and a tube of 1, the sphere touches the far side at 6 and the near
    // side at 4.
    const double reach = Distance(middle, onSpine);
    return FirstFit({{radius, reach + b.minor_radius}, {radius, reach - b.minor_radius}}, centre,
                    move);
  };
  const Vector across = PerpendicularUnitVector(Axis(b));
  Vector meeting{};
  bool parallel = false;
  if (!Parallel(Axis(b), Axis(c))) {
    // A sphere centred on both axes must sit where they cross, so axes that miss each other leave
    // no centre to use.
    if (!LineLineIntersection(Location(b), Axis(b), Location(c), Axis(c), meeting, parallel) ||
        parallel)
      return kUnrelated;
    return touchingB(meeting, Location(b) + b.major_radius * across);
  }
  if (DistanceSquared(Location(b), Location(c)) < kLinearResolutionSquared) {
    return SphereAgainstTorus(radius, b, centre, move);
  }
  const Vector foot = ProjectPointOnLine(Location(b), Location(c), UnitVector(Axis(c)));
  // What follows needs a common axis and equal tubes: only then does a centre equally far from
  // both spines touch both tubes with one radius.
  if (DistanceSquared(Location(b), foot) > kLinearResolutionSquared ||
      !(std::abs(b.minor_radius - c.minor_radius) < kLinearResolution))
    return kUnrelated;
  const Vector onB = Location(b) + b.major_radius * across;
  const Vector onC = Location(c) + c.major_radius * across;
  // The bisector of the two spine points, taken in the plane that also holds the sphere's centre,
  // meets the axis at the point equally far from both. For spines of radius 3 at height 0 and 5 at
  // height 4, that is height 4, with a reach of 5.
  const Vector inPlane = UnitVector(Cross(onC - onB, Location(a) - onB));
  const Vector bisector = UnitVector(Cross(inPlane, onC - onB));
  if (!LineLineIntersection(Midpoint(onB, onC), bisector, Location(b), Axis(b), meeting,
                            parallel) ||
      parallel)
    return kUnrelated;
  return touchingB(meeting, onB);
}

RelationResult ScaleRelationTorusCylPlane(const RelationTestSet& tests, MX_SURF_t first,
                                          MX_SURF_t second, MX_SURF_t third, const Vector& centre,
                                          RigidTransform& move) {
  if (!FitsTorusToRestingCylinder(tests)) return kExact;
  MX_TORUS_form_t a{};
  MX_CYL_form_t b{};
  MX_PLANE_form_t c{};
  if (!ReadForm(first, a) || !ReadForm(second, b) || !ReadForm(third, c)) return kUnrelated;
  // The cylinder rests on the plane when its axis runs parallel to it at one radius; any other
  // arrangement is left unscaled.
  const Vector foot = ProjectPointOnPlane(Location(b), Location(c), Axis(c));
  if (!IsAngleBetweenVectors(Axis(b), Axis(c), pi / 2, kAngularResolution) ||
      !(std::abs(Distance(Location(b), foot) - b.radius) < kLinearResolution))
    return kExact;
  const double major = a.major_radius, minor = a.minor_radius;
  // Solved as if the cylinder were to be scaled to the torus, then inverted below: a cylinder of 2
  // against a tube of 2.1 gives 1.05, whose inverse takes the tube to 2.
  const RelationResult result = FirstFit({{b.radius, std::abs(major + minor)},
                                          {b.radius, std::abs(major - minor)},
                                          {b.radius, std::abs(minor)}},
                                         centre, move);
  if (result != kCorrectable) return kExact;
  move.Invert();  // so that it scales the torus
  return kCorrectable;
}

namespace {

// In the plane through the cone's axis: the major radius of the torus whose tube touches the
// plane and the cone's side line, and the centre that it would have. False where the section has
// no such tube.
bool TubeInConeSection(const MX_TORUS_form_t& torus, const MX_CONE_form_t& cone,
                       const MX_PLANE_form_t& plane, double& major, Vector& implied) {
  const Vector apex = ConeApex(cone), axis = UnitVector(Axis(cone));
  const Vector normal = UnitVector(Axis(plane));
  const Vector offAxis = Location(torus) - apex - Dot(Location(torus) - apex, axis) * axis;
  // A torus centred on the cone's axis has no sideways direction of its own, so any perpendicular
  // serves.
  const Vector outward = LengthSquared(offAxis) > kLinearResolutionSquared
                             ? UnitVector(offAxis)
                             : PerpendicularUnitVector(axis);
  const double sine = std::sin(cone.half_angle), cosine = std::cos(cone.half_angle);
  const Vector side = cosine * axis + sine * outward;        // the side line from the apex
  const Vector sideNormal = cosine * outward - sine * axis;  // away from the cone's inside
  // The tube's centre keeps to the sides of the plane and of the side line that it is on now.
  const Vector tubeCentre = Location(torus) + torus.major_radius * outward;
  // Shifting the plane and the side line by the tube radius, each towards the tube, gives two
  // lines that cross at a point `r` from both, which is where the tube's centre belongs.
  const double r = torus.minor_radius;
  const double planeSide = Dot(tubeCentre - Location(plane), normal) < 0.0 ? -r : r;
  const double coneSide = Dot(tubeCentre - apex, sideNormal) < 0.0 ? -r : r;
  const Vector alongPlane = UnitVector(outward - Dot(outward, normal) * normal);
  Vector onPlaneLine{}, onSideLine{};
  bool parallel = false;
  const double gap =
      LineLineClosestPoints(Location(plane) + planeSide * normal, alongPlane,
                            apex + coneSide * sideNormal, side, onPlaneLine, onSideLine, parallel);
  // Parallel lines have no crossing, and a gap means that the lines do not meet in one section.
  if (parallel || !(std::abs(gap) < kLinearResolution)) return false;
  // The foot on the cone's axis is the torus's centre and the distance to it the major radius.
  // With a 45 degree cone, a plane 10 from the apex and a tube of 1 inside the cone on the apex
  // side, the foot is at 9 and the major radius 7.59.
  implied = ProjectPointOnLine(onPlaneLine, apex, axis);
  major = Distance(onPlaneLine, implied);
  return true;
}

}  // namespace

RelationResult ScaleRelationTorusConePlane(const RelationTestSet& tests, MX_SURF_t first,
                                           MX_SURF_t second, MX_SURF_t third, const Vector& centre,
                                           RigidTransform& move) {
  MX_TORUS_form_t a{};
  MX_CONE_form_t b{};
  MX_PLANE_form_t c{};
  if (!ReadForm(first, a) || !ReadForm(second, b) || !ReadForm(third, c)) return kUnrelated;
  const double major = a.major_radius, minor = a.minor_radius;
  // The section fit is for a torus with a real hole whose axis is parallel to the plane's normal;
  // others go straight to the ratio method below.
  if (FitsTorusInConeSection(tests) && major - minor > kLinearResolution &&
      IsAngleBetweenVectors(Axis(a), Axis(c), 0.0, kAngularResolution)) {
    MX_PLANE_form_t turned = c;
    if (Dot(Axis(turned), Axis(a)) < 0.0) turned.placement.axis = -Axis(turned);
    double wanted = 0.0;
    Vector implied{};
    if (TubeInConeSection(a, b, turned, wanted, implied)) {
      const RelationResult fit = SolveRadiusRelation(major, wanted, centre, move);
      if (fit != kUnrelated) {
        // The fitted radius counts only if the centre it implies is near the torus's present one.
        const RelationResult placed = CheckDistanceRelation(implied, Location(a), 0.0);
        if (placed == kExact || placed == kCorrectable) return fit;
        // Drops the rejected scaling so that it does not linger in `move`.
        move.Reset();
      }
    }
  }
  const Vector apex = ConeApex(b);
  const double height = Dot(apex - Location(c), Axis(c));
  const double slope = std::tan(b.half_angle);
  const double bend = std::tan(pi / 4 - b.half_angle / 2);
  // The plane cuts the cone in a circle of radius |slope * height|, which equals major + minor *
  // bend for a tube inside the cone and major - minor * bend for one outside. Scaling keeps major
  // / minor, so that radius over `k` is the wanted minor: at 30 degrees, major 4 and minor 2
  // inside give k = 2.577, and a circle of 5 asks for 1.94.
  const double k = major < std::abs(slope * Distance(Location(a), apex)) ? major / minor + bend
                                                                         : major / minor - bend;
  // Guards the division below.
  if (std::abs(k) < kAngularResolution) return kUnrelated;
  RigidTransform tubeFit, backToCentre;
  const RelationResult tube =
      SolveRadiusRelation(minor, std::abs(slope * height) / std::abs(k), centre, tubeFit);
  // Scaling about `centre` also shifts the torus's own centre, so a scaled copy is made to see
  // where it lands, and a second move takes it back to where it was.
  ScopedEntity moved;
  MX_TORUS_form_t movedForm{};
  const RelationResult placed =
      tubeFit.TransformSurface(first, moved.Out()) && ReadForm(moved.Get(), movedForm)
          ? SolveDistanceRelation(Location(movedForm), Location(a), 0.0, backToCentre)
          : kUnrelated;
  return JoinRelationResults(tube, tubeFit, placed, backToCentre, move);
}

}  // namespace mendrix
