// Position tests of a torus against two surfaces.

#include <algorithm>
#include <cmath>

#include "api/version.h"
#include "core/asolver/relations/position/position_steps.h"
#include "core/util/geometry/circles.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/topology/construction.h"
#include "core/util/vector/measures.h"
#include "kernel/scoped_geom.h"

namespace mendrix {

using enum RelationResult;
using namespace position;

namespace {

using Vector = MX_VECTOR_t;

// From here a torus between two cones or cylinders merges the two corrections into one move.
bool MergesAlongAxes(const RelationTestSet& tests) { return tests.From(Release(15, 1, 0)); }
// From here an elbow between two cylinders, a torus among two tori, is placed directly.
bool PlacesElbowDirectly(const RelationTestSet& tests) { return tests.From(Release(16, 0, 0)); }
// From here a torus coaxial with the cylinder of a cylinder and a torus is related in turn.
bool RelatesCoaxialInTurn(const RelationTestSet& tests) { return tests.From(Release(30, 0, 0)); }

// One step of a sequence, and whether it moves its first surface, the related one, rather than
// the torus.
struct Step {
  // Takes its surfaces in the order of its name and gives the move of the first of them, which is
  // why the flag below is needed.
  PositionTest* test;
  bool movesRelated;
};

// Relates the torus by the first step, then its moved copy by the second; both must hold.
RelationResult InTurn(const RelationTestSet& tests, MX_SURF_t torus, Step first,
                      MX_SURF_t firstRelated, Step second, MX_SURF_t secondRelated,
                      RigidTransform& move) {
  // When the test moves the related surface, the inverse of its move gives the torus the same
  // relative placement: a cylinder to be shifted by +2 along x becomes a torus shifted by -2.
  const auto run = [&](const Step& step, MX_SURF_t related, MX_SURF_t moved,
                       RigidTransform& found) {
    const RelationResult result = step.movesRelated ? step.test(tests, related, moved, found)
                                                    : step.test(tests, moved, related, found);
    if (step.movesRelated) found.Invert();
    return result;
  };
  RigidTransform firstMove, secondMove;
  const RelationResult ra = run(first, firstRelated, torus, firstMove);
  ScopedEntity moved;
  // The second test measures from where the first move leaves the torus, so the second move is
  // valid only after the first. If the copy cannot be made, the second step counts as unrelated.
  const RelationResult rb = firstMove.TransformSurface(torus, moved.Out())
                                ? run(second, secondRelated, moved.Get(), secondMove)
                                : kUnrelated;
  // Receives both results and both moves in the order they were found; the second move was
  // measured on a torus that already had the first.
  return JoinRelationResults(ra, firstMove, rb, secondMove, move);
}

// The flag must agree with the test's argument order. The torus comes second in the first four
// tests, so they move the related surface and need inverting; in the last the torus itself is
// first. A wrong flag would swap the arguments and reverse the move.
constexpr Step kConeFirst{PositionRelationConeTorus, true};
constexpr Step kCylFirst{PositionRelationCylTorus, true};
constexpr Step kPlaneFirst{PositionRelationPlaneTorus, true};
constexpr Step kSphereFirst{PositionRelationSphereTorus, true};
constexpr Step kTorusFirst{PositionRelationTorusTorus, false};

// The sphere, when it and the cone or cylinder have the tube's radius, lies on their axis.
template <class Form>
bool SphereOnAxisIfTubesAgree(MX_SURF_t torus, MX_SURF_t axial, MX_SURF_t sphere) {
  MX_TORUS_form_t t{};
  Form a{};
  MX_SPHERE_form_t s{};
  if (!ReadForm(torus, t) || !ReadForm(axial, a) || !ReadForm(sphere, s)) return false;
  // True here means that the condition does not apply: with differing radii the sphere is left to
  // the step that relates it.
  if (!SameRadius(t.minor_radius, RadiusOf(a)) || !SameRadius(t.minor_radius, s.radius))
    return true;
  return DistanceSquared(Location(s), FootOnLine(Location(s), Location(a), Axis(a))) <=
         kLinearResolutionSquared;
}

// A torus between two cones or cylinders, each correction made as a move along the other's axis.
template <class Form>
RelationResult BetweenTwoAxes(const RelationTestSet& tests, MX_SURF_t torus, MX_SURF_t first,
                              MX_SURF_t second, PositionTest oneSurface, bool merged,
                              RigidTransform& move) {
  // Each surface is first related to the torus on its own, then the two corrections are combined
  // according to how the axes lie: parallel, skew or meeting. `merged` selects the stricter
  // combination, in which both surfaces must be related and the final move is limited to the
  // linear tolerance.
  Form k1{}, k2{};
  MX_TORUS_form_t t{};
  if (!ReadForm(torus, t) || !ReadForm(first, k1) || !ReadForm(second, k2)) return kUnrelated;
  RigidTransform t1, t2;
  // Here the cone or cylinder is the moving surface, so both moves are inverted below before they
  // serve as moves of the torus.
  const RelationResult r1 = oneSurface(tests, first, torus, t1);
  const RelationResult r2 = oneSurface(tests, second, torus, t2);
  if (merged && (r1 == kUnrelated || r2 == kUnrelated)) return kUnrelated;
  // Must be settled before the corrections are combined: with nothing to correct, the merged path
  // would end with a shift of no length and report kUnrelated.
  if (r1 == kExact && r2 == kExact) return kExact;
  t1.Invert();
  t2.Invert();
  const Vector a1 = UnitVector(Axis(k1)), a2 = UnitVector(Axis(k2));
  // Parallel axes have no common normal, so they cannot reach the cross product below. Unmerged,
  // the first surface alone gives the result; merged, one of the two is picked.
  if (Parallel(a1, a2)) {
    if (merged) return PickRelationResult(r1, t1, r2, t2, move);
    move = t1;
    return r1;
  }
  const Vector u = UnitVector(Cross(a1, a2));
  // Projected on the common normal, the offset between any point of each axis is the distance
  // between the axes. For the z axis and a line along x through (0, 4, 0) it is 4, so the axes are
  // skew.
  if (std::abs(Dot(Location(k1) - Location(k2), u)) >= kLinearResolution) {  // skew axes
    if (!Perpendicular(a1, a2)) return kUnrelated;
    // At right angles the two corrections are made one after the other, each by the same test with
    // the cone or cylinder as its moving surface.
    const Step step{oneSurface, true};
    return InTurn(tests, torus, step, first, step, second, move);
  }
  if (!SameRadius(RadiusOf(k1), RadiusOf(k2))) return kUnrelated;
  const double linear = ThreadRelationTolerances().linear;
  if (!merged) {
    RigidTransform sum;
    // Sliding along one axis leaves the torus's placement against that surface alone, so the first
    // correction is made along the second axis and the other way round. A correction of length 1
    // at 60 degrees to the slide takes a slide of 2.
    if (r1 == kCorrectable) AddMoveCovering(TranslationOf(t1), a2, sum);
    if (r2 == kCorrectable) AddMoveCovering(TranslationOf(t2), a1, sum);
    move = sum;
    return kCorrectable;
  }
  // An exact surface contributes a zero vector, because its transform is meaningful only after
  // kCorrectable.
  const Vector v1 = r1 == kCorrectable ? TranslationOf(t1) : Vector{};
  const Vector v2 = r2 == kCorrectable ? TranslationOf(t2) : Vector{};
  // Each correction is split into a part along the common normal and a part in the plane of the
  // axes. With u along z, (1, 0, 3) gives (0, 0, 3) and (1, 0, 0).
  const Vector z1 = Dot(v1, u) * u, z2 = Dot(v2, u) * u;
  const Vector p1 = v1 - z1, p2 = v2 - z2;
  // Slides along the axes have no reach along `u`, so these parts are handled apart and form the
  // start of the shift.
  Vector shift = OverlapVector(z1, z2);
  // A correction of one is made by a move along the other's axis.
  AddCappedMoveMaking(p1, a2, linear, shift);
  AddCappedMoveMaking(p2, a1, linear, shift);
  // At least one surface needed correcting by now, so a shift of no length means that the
  // correction could not be made.
  if (LengthSquared(shift) < kLinearResolutionSquared) return kUnrelated;
  // Each slide is capped separately, but their sum can still be longer: two slides of the full
  // tolerance at right angles add up to 1.41 times it.
  move.SetTranslation(ClampedToLength(shift, linear));
  return kCorrectable;
}

}  // namespace

// The cone goes first, and the plane is then judged against the torus as the cone's correction
// leaves it. Swapping the steps could give another move.
RelationResult PositionRelationTorusConePlane(const RelationTestSet& tests, MX_SURF_t torus,
                                              MX_SURF_t cone, MX_SURF_t plane,
                                              RigidTransform& move) {
  return InTurn(tests, torus, kConeFirst, cone, kPlaneFirst, plane, move);
}

RelationResult PositionRelationTorusCylPlane(const RelationTestSet& tests, MX_SURF_t torus,
                                             MX_SURF_t cylinder, MX_SURF_t plane,
                                             RigidTransform& move) {
  return InTurn(tests, torus, kCylFirst, cylinder, kPlaneFirst, plane, move);
}

// The sphere is checked against the cone's axis before any step is run: a sphere and cone of the
// tube's radius that do not line up cannot both continue the same tube.
RelationResult PositionRelationTorusConeSphere(const RelationTestSet& tests, MX_SURF_t torus,
                                               MX_SURF_t cone, MX_SURF_t sphere,
                                               RigidTransform& move) {
  if (!SphereOnAxisIfTubesAgree<MX_CONE_form_t>(torus, cone, sphere)) return kUnrelated;
  return InTurn(tests, torus, kConeFirst, cone, kSphereFirst, sphere, move);
}

RelationResult PositionRelationTorusCylSphere(const RelationTestSet& tests, MX_SURF_t torus,
                                              MX_SURF_t cylinder, MX_SURF_t sphere,
                                              RigidTransform& move) {
  if (!SphereOnAxisIfTubesAgree<MX_CYL_form_t>(torus, cylinder, sphere)) return kUnrelated;
  return InTurn(tests, torus, kCylFirst, cylinder, kSphereFirst, sphere, move);
}

// Only a torus whose axis is parallel to the cone's is related; any other direction ends before
// the steps run.
RelationResult PositionRelationTorusConeTorus(const RelationTestSet& tests, MX_SURF_t torus,
                                              MX_SURF_t cone, MX_SURF_t other,
                                              RigidTransform& move) {
  MX_TORUS_form_t t{};
  MX_CONE_form_t k{};
  if (!ReadForm(torus, t) || !ReadForm(cone, k) || !Parallel(Axis(t), Axis(k))) return kUnrelated;
  return InTurn(tests, torus, kConeFirst, cone, kTorusFirst, other, move);
}

// Handles a torus whose axis is parallel to the cylinder's by relating it to both in turn, and one
// at right angles to the cylinder by direct construction. In the second case the cylinder's axis
// and both spines are treated as a line and two circles in one plane, and the torus's centre is
// sought where its spine touches both.
RelationResult PositionRelationTorusCylTorus(const RelationTestSet& tests, MX_SURF_t torus,
                                             MX_SURF_t cylinder, MX_SURF_t other,
                                             RigidTransform& move) {
  MX_TORUS_form_t t{}, u{};
  MX_CYL_form_t c{};
  if (!ReadForm(torus, t) || !ReadForm(cylinder, c) || !ReadForm(other, u)) return kUnrelated;
  const bool coaxial = Parallel(Axis(t), Axis(c));
  // Before 15.1.0 only the coaxial arrangement has a rule, and its result is returned without the
  // later version check.
  if (!MergesAlongAxes(tests)) {
    if (!coaxial) return kUnrelated;
    return InTurn(tests, torus, kCylFirst, cylinder, kTorusFirst, other, move);
  }
  if (coaxial) {
    const RelationResult result =
        InTurn(tests, torus, kCylFirst, cylinder, kTorusFirst, other, move);
    // From 15.1.0 up to 30.0.0 the coaxial case reports kNoTest whatever was found, though `move`
    // may have been written.
    return RelatesCoaxialInTurn(tests) ? result : kNoTest;
  }
  // Asks for the other torus's centre and the cylinder's location to be level along the tori's
  // common direction, so that the cylinder's axis lies in the other torus's mid-plane.
  if (!Perpendicular(Axis(t), Axis(c)) || !Parallel(Axis(t), Axis(u)) ||
      !IsFootAtLinePoint(Location(u), Location(c), UnitVector(Axis(u))))
    return kNoTest;
  if (!SameRadius(c.radius, u.minor_radius)) return kUnrelated;
  const Vector axisT = UnitVector(Axis(t));
  Vector g = FootOnLine(Location(u), Location(c), Axis(c));
  const Vector h = FootOnPlane(Location(u), g, axisT);
  const Vector middle = Midpoint(Location(u), h);
  // Any small height left between the cylinder's axis and the other centre is shared equally, by
  // bringing both to the level halfway.
  g = FootOnPlane(g, middle, axisT);
  const Vector w = UnitVector(middle - g);
  const double major = t.major_radius;
  // The centre must lie one major radius from the cylinder's axis, on either side, and at the sum
  // or difference of the major radii from the other centre. For an axis along x, the other centre
  // at (0, 8) with major radius 6, and major radius 3 here, the lines are y = 3 and y = -3 and the
  // circles have radii 9 and 3. Only y = 3 meets the circle of 9, at x = 7.48 and x = -7.48, and
  // the nearer point is taken.
  return SolveToLineCircleMeeting(Location(t), g + major * w, g - major * w, UnitVector(Axis(c)),
                                  middle, axisT,
                                  {u.major_radius + major, std::abs(major - u.major_radius)}, move);
}

RelationResult PositionRelationTorusSphereTorus(const RelationTestSet& tests, MX_SURF_t torus,
                                                MX_SURF_t sphere, MX_SURF_t other,
                                                RigidTransform& move) {
  MX_TORUS_form_t t{}, u{};
  MX_SPHERE_form_t s{};
  if (!ReadForm(torus, t) || !ReadForm(sphere, s) || !ReadForm(other, u)) return kUnrelated;
  RigidTransform scratch;
  // A probe only: it asks whether the sphere already sits properly on the other torus, and its
  // move is thrown away. Only then can a single placement of the torus be expected to suit both.
  if (PositionRelationSphereTorus(tests, sphere, other, scratch) == kExact)
    return InTurn(tests, torus, kSphereFirst, sphere, kTorusFirst, other, move);
  // The sphere and the other torus do not fit each other, so one of them has to be ignored. A
  // sphere that differs from the tube's radius is preferred, and the result is inverted because
  // the test moves the sphere.
  if (!SameRadius(t.minor_radius, s.radius))
    return Inverted(PositionRelationSphereTorus(tests, sphere, torus, move), move);
  if (!SameRadius(t.minor_radius, u.minor_radius))
    return PositionRelationTorusTorus(tests, torus, other, move);
  // All the radii agree, yet the sphere is off the other torus, so there is no ground for
  // preferring either.
  return kUnrelated;
}

RelationResult PositionRelationTorusPlaneTorus(const RelationTestSet& tests, MX_SURF_t torus,
                                               MX_SURF_t plane, MX_SURF_t other,
                                               RigidTransform& move) {
  MX_TORUS_form_t t{}, u{};
  MX_PLANE_form_t p{};
  if (!ReadForm(torus, t) || !ReadForm(plane, p) || !ReadForm(other, u)) return kUnrelated;
  const double height = Distance(Location(u), FootOnPlane(Location(u), Location(p), Axis(p)));
  // The other torus must rest on the plane, on either side, with its tube touching it. The plane
  // contributes nothing more, as the move comes from the two tori alone.
  if (!Parallel(Axis(p), Axis(u)) || !Parallel(Axis(t), Axis(u)) ||
      !SameRadius(t.minor_radius, u.minor_radius) || !SameRadius(height, u.minor_radius))
    return kUnrelated;
  return PositionRelationTorusTorus(tests, torus, other, move);
}

RelationResult PositionRelationTorusPlanePlane(const RelationTestSet&, MX_SURF_t torus,
                                               MX_SURF_t first, MX_SURF_t second,
                                               RigidTransform& move) {
  MX_TORUS_form_t t{};
  MX_PLANE_form_t p1{}, p2{};
  if (!ReadForm(torus, t) || !ReadForm(first, p1) || !ReadForm(second, p2)) return kUnrelated;
  Vector point{}, direction{};
  // The planes must cross in a line, and the torus's axis must run along it.
  if (!PlanePlaneIntersection(Location(p1), Axis(p1), Location(p2), Axis(p2), point, direction) ||
      !Parallel(Axis(t), direction))
    return kUnrelated;
  // The centre goes to its foot on that line, so the torus keeps its place along it. For planes x
  // = 0 and y = 0, a centre at (2, 1, 5) goes to (0, 0, 5).
  return SolveDistanceRelation(Location(t), ProjectPointOnLine(Location(t), point, direction), 0.0,
                               move);
}

// The unmerged combination: a cone that is unrelated does not by itself rule out a move, and with
// parallel axes the first cone decides alone.
RelationResult PositionRelationTorusConeConeV1(const RelationTestSet& tests, MX_SURF_t torus,
                                               MX_SURF_t first, MX_SURF_t second,
                                               RigidTransform& move) {
  return BetweenTwoAxes<MX_CONE_form_t>(tests, torus, first, second, PositionRelationConeTorus,
                                        false, move);
}

// Chooses by version between the two combinations of the same single-cone test, the merged one
// from 15.1.0.
RelationResult PositionRelationTorusConeCone(const RelationTestSet& tests, MX_SURF_t torus,
                                             MX_SURF_t first, MX_SURF_t second,
                                             RigidTransform& move) {
  if (!MergesAlongAxes(tests))
    return PositionRelationTorusConeConeV1(tests, torus, first, second, move);
  return BetweenTwoAxes<MX_CONE_form_t>(tests, torus, first, second, PositionRelationConeTorus,
                                        true, move);
}

RelationResult PositionRelationTorusCylCylV1(const RelationTestSet& tests, MX_SURF_t torus,
                                             MX_SURF_t first, MX_SURF_t second,
                                             RigidTransform& move) {
  return BetweenTwoAxes<MX_CYL_form_t>(tests, torus, first, second, PositionRelationCylTorus, false,
                                       move);
}

// The merged combination for cylinders, which the test below uses from 15.1.0 until 16.0.0, when
// direct placement takes over.
RelationResult PositionRelationTorusCylCylV2(const RelationTestSet& tests, MX_SURF_t torus,
                                             MX_SURF_t first, MX_SURF_t second,
                                             RigidTransform& move) {
  return BetweenTwoAxes<MX_CYL_form_t>(tests, torus, first, second, PositionRelationCylTorus, true,
                                       move);
}

// Older versions are passed on to the combinations of single corrections. From 16.0.0 the torus's
// centre is constructed from the cylinders instead: skew axes are read as a ring around one
// cylinder, meeting axes as an elbow between two pipes.
RelationResult PositionRelationTorusCylCyl(const RelationTestSet& tests, MX_SURF_t torus,
                                           MX_SURF_t first, MX_SURF_t second,
                                           RigidTransform& move) {
  if (!MergesAlongAxes(tests))
    return PositionRelationTorusCylCylV1(tests, torus, first, second, move);
  if (!PlacesElbowDirectly(tests))
    return PositionRelationTorusCylCylV2(tests, torus, first, second, move);
  MX_TORUS_form_t t{};
  MX_CYL_form_t c1{}, c2{};
  if (!ReadForm(torus, t) || !ReadForm(first, c1) || !ReadForm(second, c2)) return kUnrelated;
  const Vector a1 = UnitVector(Axis(c1)), a2 = UnitVector(Axis(c2));
  if (Parallel(a1, a2)) return kUnrelated;
  const Vector n = UnitVector(Cross(a1, a2));
  // The torus's centre is dropped onto two parallel planes, each holding one axis, so the distance
  // between the feet is the distance between the axes.
  const Vector q1 = FootOnPlane(Location(t), Location(c1), n);
  const Vector q2 = FootOnPlane(Location(t), Location(c2), n);
  const double major = t.major_radius, minor = t.minor_radius;
  if (DistanceSquared(q1, q2) >= kLinearResolutionSquared) {
    // Skew axes: a ring about one cylinder, whose tube the other continues.
    if (!Perpendicular(a1, a2)) return kNoTest;
    const bool alongFirst = Parallel(Axis(t), a1), alongSecond = Parallel(Axis(t), a2);
    // The axes are at right angles, so the torus can be parallel to one at most; equal flags mean
    // that it is parallel to neither and encircles neither cylinder.
    if (alongFirst == alongSecond) return kUnrelated;
    const double coaxialRadius = alongFirst ? c1.radius : c2.radius;
    const double crossingRadius = alongFirst ? c2.radius : c1.radius;
    if (!SameRadius(minor, crossingRadius)) return kUnrelated;
    // The ring either fits around the cylinder with its inner side or lies within it with its
    // outer side. With major radius 10 and minor radius 2, the coaxial cylinder must have radius 8
    // or 12. The first comparison rules out a torus without a hole.
    const bool inside =
        major - minor > kLinearResolution && SameRadius(major - minor, coaxialRadius);
    if (!inside && !SameRadius(major + minor, coaxialRadius)) return kUnrelated;
    Vector p1{}, p2{};
    bool parallel = false;
    const double gap = LineLineClosestPoints(Location(c1), a1, Location(c2), a2, p1, p2, parallel);
    // The crossing cylinder can continue the tube only if its axis touches the spine, which is one
    // major radius from the ring's axis.
    if (!SameRadius(gap, major)) return kUnrelated;
    // The centre goes to the point of the encircled cylinder's axis that is nearest the crossing
    // axis.
    return SolveDistanceRelation(Location(t), alongFirst ? p1 : p2, 0.0, move);
  }
  // Axes that meet: an elbow joining two pipes of the tube's radius.
  if (!SameRadius(c1.radius, c2.radius) || !SameRadius(c1.radius, minor)) return kUnrelated;
  const Vector middle = Midpoint(q1, q2);
  // Feet of the torus's present centre on both axes; the directions from them back to the centre
  // tell in which of the four corners between the pipes the elbow lies.
  const Vector f1 = FootOnLine(middle, Location(c1), a1), f2 = FootOnLine(middle, Location(c2), a2);
  // Lines through these points along the axes hold the centres whose spine touches each pipe's
  // axis. For pipes along x and y through the origin, major radius 4 and a centre at (3, 5), they
  // are y = 4 and x = 4, which meet at (4, 4).
  const Vector o1 = f1 + major * UnitVector(middle - f1), o2 = f2 + major * UnitVector(middle - f2);
  Vector s1{}, s2{};
  bool parallel = false;
  const double gap = LineLineClosestPoints(o1, a1, o2, a2, s1, s2, parallel);
  // Written as a negation so that a gap that is not a number is refused as well.
  if (!(std::abs(gap) < kLinearResolution) || parallel) return kUnrelated;
  return SolveDistanceRelation(Location(t), Midpoint(s1, s2), 0.0, move);
}

// A spine through both sphere centres has its own centre one major radius from each, which leaves
// a circle of possible places. The torus is solved to the point of that circle nearest to where it
// is now.
RelationResult PositionRelationTorusSphereSphere(const RelationTestSet&, MX_SURF_t torus,
                                                 MX_SURF_t first, MX_SURF_t second,
                                                 RigidTransform& move) {
  MX_TORUS_form_t t{};
  MX_SPHERE_form_t s1{}, s2{};
  if (!ReadForm(torus, t) || !ReadForm(first, s1) || !ReadForm(second, s2)) return kUnrelated;
  if (!SameRadius(t.minor_radius, s1.radius) || !SameRadius(s1.radius, s2.radius))
    return kUnrelated;
  const Vector &c1 = Location(s1), &c2 = Location(s2);
  const double major = t.major_radius, apart = DistanceSquared(c1, c2);
  // The circle on which the torus's centre must lie for its spine to pass through both centres.
  SpaceCircle centres{Midpoint(c1, c2), UnitVector(Axis(t)), major};
  // Spheres that share a centre give no direction between them, and dividing by their distance
  // would fail. They keep the circle already set: one major radius about the shared centre, square
  // to the torus's axis.
  if (!(apart < kLinearResolutionSquared)) {
    // No chord of the spine is longer than its diameter. This also keeps the root below from
    // taking a negative number.
    if (apart > 4 * major * major) return kUnrelated;
    // The circle lies in the plane halfway between the centres. With major radius 5 and centres 6
    // apart, its radius is the root of 25 - 9, which is 4.
    centres = {Midpoint(c1, c2), (c2 - c1) / std::sqrt(apart),
               std::sqrt(major * major - apart / 4)};
  }
  Vector onCircle{};
  if (!ClosestPointOnCircle(Location(t), centres, onCircle)) return kUnrelated;
  return SolveDistanceRelation(Location(t), onCircle, 0.0, move);
}

// Relates the torus to both others only when all three tubes have the same radius; otherwise it is
// related to a single torus whose tube differs from its own. With equal tubes, tori in a common
// plane are solved as circles and any others by way of cylinders of the major radii.
RelationResult PositionRelationTorusTorusTorus(const RelationTestSet& tests, MX_SURF_t torus,
                                               MX_SURF_t first, MX_SURF_t second,
                                               RigidTransform& move) {
  MX_TORUS_form_t a{}, b{}, c{};
  if (!ReadForm(torus, a) || !ReadForm(first, b) || !ReadForm(second, c)) return kUnrelated;
  const double tubeA = std::abs(a.minor_radius), tubeB = std::abs(b.minor_radius),
               tubeC = std::abs(c.minor_radius);
  // Coplanar tori: A's spine touches both others' in their common mid-plane.
  const auto inCommonPlane = [&] {
    const Vector axis = UnitVector(Axis(a));
    const Vector middleB = Midpoint(Location(b), FootOnPlane(Location(b), Location(c), axis));
    const Vector middleC = Midpoint(Location(c), FootOnPlane(Location(c), Location(b), axis));
    const double ra = std::abs(a.major_radius), rb = std::abs(b.major_radius),
                 rc = std::abs(c.major_radius);
    // Spines touch from outside at the sum of the major radii and from inside at their difference:
    // 2 and 5 give centre distances of 7 and 3.
    const double outB = rb + ra, inB = std::abs(ra - rb), outC = rc + ra, inC = std::abs(ra - rc);
    // Pairs are tried in this order and the first that can be met wins, so touching both from
    // outside is preferred to any pair with an inside contact.
    return SolveToCircleMeeting(Location(a), middleB, middleC, axis,
                                {{outB, outC}, {outB, inC}, {inB, outC}, {inB, inC}}, move);
  };
  // The spines seen as cylinders along B's axis.
  const auto asCylinders = [&] {
    const Vector across = PerpendicularUnitVector(Axis(b));
    RigidTransform spineMove, cylinderMove;
    const RelationResult spines = PositionRelationTorusTorus(tests, torus, first, spineMove);
    ScopedEntity cylinders[3];
    const MX_TORUS_form_t* forms[] = {&a, &b, &c};
    // All three cylinders take B's axis direction, whatever the direction of A or C. The major
    // radius is made positive for the cylinder, while its sign still decides which way the
    // reference direction points.
    for (int i = 0; i < 3; ++i)
      cylinders[i].Reset(CreateCylinderFromBasis(std::abs(forms[i]->major_radius), Axis(b),
                                                 Location(*forms[i]),
                                                 UnitVector(forms[i]->major_radius * across)));
    // The cylinder for A has to follow the first correction, so that the cylinder test measures
    // only what is left to do.
    if (spines == kCorrectable) {
      MX_SURF_t moved = MX_ENTITY_null;
      spineMove.TransformSurface(cylinders[0].Get(), moved);
      cylinders[0].Reset(moved);  // none when it cannot be moved, so that the next step fails
    }
    const RelationResult placed = PositionRelationCylCylCyl(
        tests, cylinders[0].Get(), cylinders[1].Get(), cylinders[2].Get(), cylinderMove);
    return CombineRelationResults(spines, spineMove, placed, cylinderMove, move);
  };
  // This path needs A and B to agree, so a differing B goes on to the older checks in every
  // version.
  if (PlacesElbowDirectly(tests) && SameRadius(tubeA, tubeB)) {
    if (!SameRadius(tubeA, tubeC)) return PositionRelationTorusTorus(tests, torus, second, move);
    if (Parallel(Axis(a), Axis(b)) && Parallel(Axis(b), Axis(c)) &&
        IsFootAtLinePoint(Location(b), Location(c), UnitVector(Axis(b))))
      return inCommonPlane();
    return asCylinders();
  }
  // A torus with a different tube is related alone, the first being asked before the second. Past
  // both checks all tubes agree, which happens only before 16.0.0, and the cylinders are then used
  // even for coplanar tori.
  if (!SameRadius(tubeA, tubeB)) return PositionRelationTorusTorus(tests, torus, first, move);
  if (!SameRadius(tubeA, tubeC)) return PositionRelationTorusTorus(tests, torus, second, move);
  return asCylinders();
}

}  // namespace mendrix
