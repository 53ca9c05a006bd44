// Position tests of a cone, cylinder or sphere against two surfaces.

#include <cmath>

#include "api/version.h"
#include "core/asolver/relations/position/position_steps.h"
#include "core/asolver/relations/position/working_frame.h"
#include "core/util/geometry/circles.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/topology/construction.h"
#include "core/util/vector/measures.h"

namespace mendrix {

using enum RelationResult;
using namespace position;

namespace {

using Vector = MX_VECTOR_t;

// From here the corner of two planes is found from their common line.
bool PlacesOnCommonLine(const RelationTestSet& tests) { return tests.From(Release(16, 0, 0)); }
// From here the two plane corrections are merged into one move along and across the line.
bool MergesAcrossCommonLine(const RelationTestSet& tests) { return tests.From(Release(15, 1, 0)); }
// From here a cylinder between parallel ones, or on a plane beside one, is placed directly.
bool PlacesParallelAxesDirectly(const RelationTestSet& tests) {
  return tests.From(Release(16, 0, 0));
}

// The result is correctable whatever the shift, so the caller must first rule out a shift too
// small to count, as AcrossTwoPlanes does just before calling.
RelationResult Translated(const Vector& shift, RigidTransform& move) {
  move.SetTranslation(shift);
  return kCorrectable;
}

// A touches B and C from outside: its axis lies at rA + rB from B's, which passes through the
// frame's origin, and at rA + rC from C's.
template <class Frame>
RelationResult TriangleInFrame(const Frame& frame, RigidTransform& move) {
  // From here the problem is flat: each axis is a point in the frame's xy plane, with B at the
  // origin, C at q and A at p.
  const Vector p = Flat(Location(frame.Moving())), q = Flat(Location(frame.Second()));
  const double rA = RadiusOf(frame.Moving());
  const double toB = rA + RadiusOf(frame.First()), toC = rA + RadiusOf(frame.Second());
  const double d = Length(q);
  // The cosine below divides by both lengths. When the axes of B and C coincide, d is zero and
  // there is no triangle to build.
  if (std::abs(toB * d) < kLinearResolution) return kUnrelated;
  // Law of cosines for the angle at B between the directions to C and to A. With radii 1, 2 and 3
  // for A, B and C, and d = 5, toB is 3, toC is 4 and the cosine is (9 + 25 - 16) / 30 = 0.6. If C
  // lies at (5, 0), A belongs at (1.8, 2.4) or (1.8, -2.4).
  double cosine = (toB * toB + d * d - toC * toC) / (2 * d * toB);
  // Without the limit acos would return NaN. At 1 the angle is zero, so both candidates fall on
  // the direction from B to C.
  if (std::abs(cosine) > 1.0) cosine = 1.0;  // also below -1, as it always was
  RigidTransform turn, back;
  turn.SetRotation({}, {0, 0, 1}, std::acos(cosine));
  turn.Inverse(back);
  const Vector q1 = turn.ApplyToPoint(q), q2 = back.ApplyToPoint(q);
  // Both candidates have the length of q, so the larger dot product marks the one at the smaller
  // angle to A's present place. A tie goes to q2.
  const Vector candidate = Dot(p, q1) > Dot(p, q2) ? q1 : q2;
  if (Length(candidate) < kLinearResolution) return kUnrelated;
  RigidTransform found;
  // Only the direction of the candidate counts; its length is still that of q, so it is rescaled
  // to toB. The move found here is in the frame's coordinates, which is why it goes out through
  // Answer.
  const RelationResult result = SolveDistanceRelation(p, toB * UnitVector(candidate), 0.0, found);
  return frame.Answer(result, found, move);
}

template <class Form>
RelationResult TriangleOfThree(const RelationTestSet&, MX_SURF_t moving, MX_SURF_t first,
                               MX_SURF_t second, RigidTransform& move) {
  WorkingFrame<Form, Form, Form> frame;
  // Open has to succeed before CentreOnFirst, and TriangleInFrame relies on both, since it
  // measures toB from the origin.
  if (!frame.Open(moving, first, second) || !frame.CentreOnFirst()) return kUnrelated;
  return TriangleInFrame(frame, move);
}

// A touches the plane, on its side, and C, whose axis is parallel to A's.
template <class Form>
RelationResult BesidePlaneInFrame(MX_SURF_t moving, MX_SURF_t plane, MX_SURF_t other,
                                  RigidTransform& move) {
  WorkingFrame<Form, MX_PLANE_form_t, Form> frame;
  // With the plane at x = 0, the distance of A's axis from it is just the size of p.x, and
  // touching means x = rA or x = -rA.
  if (!frame.Open(moving, plane, other) || !frame.PutPlaneAtZeroX(frame.First())) return kUnrelated;
  const Vector p = Flat(Location(frame.Moving())), q = Flat(Location(frame.Second()));
  const double rA = RadiusOf(frame.Moving()), rC = RadiusOf(frame.Second());
  // A stays on the side of the plane where it is now. An axis lying exactly in the plane goes to
  // the negative side.
  const double x = p.x > 0.0 ? rA : -rA;
  // The present distance between the axes decides whether A and C are to touch from inside or
  // outside. With rA = 2 and rC = 5, a distance of 3 gives a reach of 3 and a distance of 8 gives
  // a reach of 7. The reach is negative when A is the larger one and they touch inside, which does
  // no harm because it is only used squared.
  const double apart = Distance(p, q);
  const double reach = apart <= rA || apart <= rC ? rC - rA : rC + rA;  // inside, or outside
  // Pythagoras: A's axis must lie at x and at the reach from q, so h is the square of its y offset
  // from C. A reach of 5 with a gap of 3 in x gives h = 16 and y = q.y + 4 or q.y - 4.
  const double h = reach * reach - (q.x - x) * (q.x - x);
  double y = q.y;
  // When h is negative or close to zero, y stays level with C's axis and no root is taken.
  // Otherwise the root is added or subtracted so that A stays on the side of C, in y, where it
  // already is.
  if (!(h <= 0.0 || std::abs(h) < kLinearResolution))
    y = q.y <= p.y ? q.y + std::sqrt(h) : q.y - std::sqrt(h);
  RigidTransform found;
  const RelationResult result = SolveDistanceRelation(p, {x, y, 0.0}, 0.0, found);
  return frame.Answer(result, found, move);
}

// Uses the flat construction only when the axes are parallel. Otherwise the other surface takes no
// part beyond having its form and axis read, and the plane test alone answers. That test takes the
// plane first and so yields a move for the plane, which has to be inverted to move the other
// surface instead.
template <class Form>
RelationResult BesidePlane(const RelationTestSet& tests, MX_SURF_t moving, MX_SURF_t plane,
                           MX_SURF_t other, PositionTest planeFirst, RigidTransform& move) {
  Form a{}, c{};
  if (!ReadForm(moving, a) || !ReadForm(other, c)) return kUnrelated;
  if (!Parallel(Axis(a), Axis(c))) return Inverted(planeFirst(tests, plane, moving, move), move);
  return BesidePlaneInFrame<Form>(moving, plane, other, move);
}

// Of the points where the line meets the circle, the first unless the second is strictly nearer
// to `reference`.
bool NearestMeeting(const Vector& origin, const Vector& direction, const SpaceCircle& circle,
                    const Vector& reference, Vector& point) {
  MeetingPoints meeting;
  // On failure the point is left unset, so callers must look at the result before they read it.
  if (!CoplanarLineCircleIntersection(origin, direction, circle, meeting)) return false;
  point = meeting.count == 2 ? NearerOrFirst(reference, meeting.points[0], meeting.points[1])
                             : meeting.points[0];
  return true;
}

// The moving surface's two planes' corrections in one.
template <class Form>
RelationResult AcrossTwoPlanes(const RelationTestSet& tests, MX_SURF_t moving, MX_SURF_t first,
                               MX_SURF_t second, PositionTest planeFirst, bool merged,
                               RigidTransform& move) {
  MX_PLANE_form_t p1{}, p2{};
  if (!ReadForm(first, p1) || !ReadForm(second, p2)) return kUnrelated;
  RigidTransform t1, t2;
  // The plane is passed first, so t1 and t2 describe moves of the planes. Each branch below
  // inverts them before using them on the moving surface.
  const RelationResult r1 = planeFirst(tests, first, moving, t1);
  const RelationResult r2 = planeFirst(tests, second, moving, t2);
  const Vector &n1 = Axis(p1), &n2 = Axis(p2);
  const double linear = ThreadRelationTolerances().linear;
  if (r1 == kExact && r2 == kExact) return kExact;
  if (!merged) {
    // As the first releases did: each correctable side moves across the other plane's line.
    if (Parallel(n1, n2)) {
      t1.Inverse(move);
      return r1;
    }
    // The common line's direction exists only because parallel normals have already returned;
    // their cross product would have no direction.
    const Vector u = UnitVector(Cross(n1, n2));
    RigidTransform sum;
    const auto add = [&](const RigidTransform& side, const Vector& across) {
      RigidTransform inverse;
      side.Inverse(inverse);
      AddMoveCovering(TranslationOf(inverse), across, sum);
    };
    // The cross product of u and n2 lies within the second plane, so moving along it closes the
    // gap to the first plane and leaves the distance to the second as it was. The next line does
    // the same with the roles swapped.
    if (r1 == kCorrectable) add(t1, UnitVector(Cross(u, n2)));
    if (r2 == kCorrectable) add(t2, UnitVector(Cross(u, n1)));
    move = sum;
    return kCorrectable;
  }
  // The merged form needs both planes to be within reach; one unrelated plane rejects the pair.
  if (r1 == kUnrelated || r2 == kUnrelated) return kUnrelated;
  t1.Invert();
  t2.Invert();
  // Parallel planes have no common line to split the corrections along, so one answer is picked
  // from the two.
  if (Parallel(n1, n2)) return PickRelationResult(r1, t1, r2, t2, move);
  const Vector u = UnitVector(Cross(n1, n2));
  // d1 lies in the first plane and d2 in the second, both at right angles to the common line.
  const Vector d1 = UnitVector(Cross(u, n1)), d2 = UnitVector(Cross(u, n2));
  // A plane that is already satisfied adds nothing, so its transform is not read.
  const Vector v1 = r1 == kCorrectable ? TranslationOf(t1) : Vector{};
  const Vector v2 = r2 == kCorrectable ? TranslationOf(t2) : Vector{};
  // Each correction is split into a part along the common line, which changes the distance to
  // neither plane, and a remainder across it. The parts along the line can simply be added; the
  // remainders need the other plane's direction.
  const Vector a1 = Dot(v1, u) * u, a2 = Dot(v2, u) * u;
  const Vector c1 = v1 - a1, c2 = v2 - a2;
  Vector shift = ClampedToLength(a1 + a2, linear);
  // A plane's correction is made by a move within the other plane.
  AddCappedMoveMaking(c1, d2, linear, shift);
  AddCappedMoveMaking(c2, d1, linear, shift);
  // Parts can cancel or be skipped as too small. A shift of practically nothing is then reported
  // as unrelated, not as a correction.
  if (LengthSquared(shift) < kLinearResolutionSquared) return kUnrelated;
  // The three parts are capped one by one, so their sum can still exceed the tolerance, by up to
  // three times if they line up. This last cap bounds the whole move.
  return Translated(ClampedToLength(shift, linear), move);
}

}  // namespace

// Cones take the triangle construction in every release; the test set is passed on but not
// consulted.
RelationResult PositionRelationConeConeCone(const RelationTestSet& tests, MX_SURF_t moving,
                                            MX_SURF_t first, MX_SURF_t second,
                                            RigidTransform& move) {
  return TriangleOfThree<MX_CONE_form_t>(tests, moving, first, second, move);
}

// From the release checked here, parallel cylinders are solved in model space as a meeting of two
// circles, which also allows A to touch B or C from inside. Earlier releases, and axes that are
// not all parallel, go to the triangle, which knows outside contact only.
RelationResult PositionRelationCylCylCyl(const RelationTestSet& tests, MX_SURF_t moving,
                                         MX_SURF_t first, MX_SURF_t second, RigidTransform& move) {
  MX_CYL_form_t a{}, b{}, c{};
  if (!ReadForm(moving, a) || !ReadForm(first, b) || !ReadForm(second, c)) return kUnrelated;
  if (!PlacesParallelAxesDirectly(tests) || !Parallel(Axis(b), Axis(a)) ||
      !Parallel(Axis(c), Axis(a)))
    return TriangleOfThree<MX_CYL_form_t>(tests, moving, first, second, move);
  const Vector axis = UnitVector(Axis(a));
  // Projecting A's location onto both axes puts all three points in one plane square to the axis,
  // as the coplanar circle intersection needs. A's direction can stand in for the others because
  // they are parallel.
  const Vector footB = ProjectPointOnLine(Location(a), Location(b), axis);
  const Vector footC = ProjectPointOnLine(Location(a), Location(c), axis);
  const double outB = b.radius + a.radius, inB = std::abs(a.radius - b.radius);
  const double outC = c.radius + a.radius, inC = std::abs(a.radius - c.radius);
  // The order sets the preference: outside both, then inside contact with C, with B, and with
  // both. Radii 2, 5 and 3 for A, B and C give the pairs (7, 5), (7, 1), (3, 5) and (3, 1). The
  // absolute difference serves whichever cylinder contains the other.
  return SolveToCircleMeeting(Location(a), footB, footC, axis,
                              {{outB, outC}, {outB, inC}, {inB, outC}, {inB, inC}}, move);
}

RelationResult PositionRelationConePlaneCone(const RelationTestSet& tests, MX_SURF_t moving,
                                             MX_SURF_t plane, MX_SURF_t other,
                                             RigidTransform& move) {
  return BesidePlane<MX_CONE_form_t>(tests, moving, plane, other, PositionRelationPlaneCone, move);
}

RelationResult PositionRelationCylPlaneCyl(const RelationTestSet& tests, MX_SURF_t moving,
                                           MX_SURF_t plane, MX_SURF_t other, RigidTransform& move) {
  MX_CYL_form_t a{}, c{};
  MX_PLANE_form_t p{};
  if (!ReadForm(moving, a) || !ReadForm(plane, p) || !ReadForm(other, c)) return kUnrelated;
  const Vector n = UnitVector(Axis(p));
  // A cylinder can touch a plane along a line only if its axis is square to the normal. Without
  // that, or without parallel axes, the offset lines built below would not describe contact.
  if (!PlacesParallelAxesDirectly(tests) || !Perpendicular(Axis(a), n) ||
      !Parallel(Axis(a), Axis(c)))
    return BesidePlane<MX_CYL_form_t>(tests, moving, plane, other, PositionRelationPlaneCyl, move);
  const Vector& location = Location(a);
  const Vector onPlane = FootOnPlane(location, Location(p), n);
  const Vector onAxis = FootOnLine(location, Location(c), Axis(c));
  // Square to both the axis and the normal, this is the direction in which A can slide while it
  // keeps its distance from the plane.
  const Vector along = UnitVector(Cross(Axis(a), n));
  // Lines on both sides of the plane are offered and the nearer meeting wins, whereas
  // BesidePlaneInFrame keeps A on its present side. Outside contact with C is tried before inside:
  // radii 2 for A and 5 for C give circles of 7 and then 3.
  return SolveToLineCircleMeeting(location, onPlane + a.radius * n, onPlane - a.radius * n, along,
                                  onAxis, Axis(c),
                                  {c.radius + a.radius, std::abs(a.radius - c.radius)}, move);
}

RelationResult PositionRelationConePlanePlaneV1(const RelationTestSet& tests, MX_SURF_t moving,
                                                MX_SURF_t first, MX_SURF_t second,
                                                RigidTransform& move) {
  return AcrossTwoPlanes<MX_CONE_form_t>(tests, moving, first, second, PositionRelationPlaneCone,
                                         false, move);
}

RelationResult PositionRelationConePlanePlaneV2(const RelationTestSet& tests, MX_SURF_t moving,
                                                MX_SURF_t first, MX_SURF_t second,
                                                RigidTransform& move) {
  return AcrossTwoPlanes<MX_CONE_form_t>(tests, moving, first, second, PositionRelationPlaneCone,
                                         true, move);
}

RelationResult PositionRelationCylPlanePlaneV1(const RelationTestSet& tests, MX_SURF_t moving,
                                               MX_SURF_t first, MX_SURF_t second,
                                               RigidTransform& move) {
  return AcrossTwoPlanes<MX_CYL_form_t>(tests, moving, first, second, PositionRelationPlaneCyl,
                                        false, move);
}

RelationResult PositionRelationCylPlanePlaneV2(const RelationTestSet& tests, MX_SURF_t moving,
                                               MX_SURF_t first, MX_SURF_t second,
                                               RigidTransform& move) {
  return AcrossTwoPlanes<MX_CYL_form_t>(tests, moving, first, second, PositionRelationPlaneCyl,
                                        true, move);
}

// Three behaviours by release: separate corrections before 15.1.0, merged ones from there up to
// 16.0.0, and from 16.0.0 the apex is moved straight onto the common line. A plane tangent to a
// cone passes through its apex, so a cone tangent to both planes has its apex on their common
// line.
RelationResult PositionRelationConePlanePlane(const RelationTestSet& tests, MX_SURF_t moving,
                                              MX_SURF_t first, MX_SURF_t second,
                                              RigidTransform& move) {
  if (!MergesAcrossCommonLine(tests))
    return PositionRelationConePlanePlaneV1(tests, moving, first, second, move);
  if (!PlacesOnCommonLine(tests))
    return PositionRelationConePlanePlaneV2(tests, moving, first, second, move);
  MX_CONE_form_t cone{};
  MX_PLANE_form_t p1{}, p2{};
  if (!ReadForm(moving, cone) || !ReadForm(first, p1) || !ReadForm(second, p2)) return kUnrelated;
  Vector point{}, direction{};
  if (Parallel(Axis(p1), Axis(p2)) ||
      !PlanePlaneIntersection(Location(p1), Axis(p1), Location(p2), Axis(p2), point, direction))
    return kUnrelated;
  const Vector apex = ConeApex(cone);
  return SolveDistanceRelation(apex, ProjectPointOnLine(apex, point, direction), 0.0, move);
}

// Chooses by release as the cone test does. The newest branch uses the fact that the axis of a
// cylinder touching both planes lies one radius from each, and so on the line where the two
// shifted planes meet.
RelationResult PositionRelationCylPlanePlane(const RelationTestSet& tests, MX_SURF_t moving,
                                             MX_SURF_t first, MX_SURF_t second,
                                             RigidTransform& move) {
  if (!MergesAcrossCommonLine(tests))
    return PositionRelationCylPlanePlaneV1(tests, moving, first, second, move);
  if (!PlacesOnCommonLine(tests))
    return PositionRelationCylPlanePlaneV2(tests, moving, first, second, move);
  MX_CYL_form_t cylinder{};
  MX_PLANE_form_t planes[2]{};
  if (!ReadForm(moving, cylinder) || !ReadForm(first, planes[0]) || !ReadForm(second, planes[1]))
    return kUnrelated;
  if (Parallel(Axis(planes[0]), Axis(planes[1]))) return kUnrelated;
  const Vector& location = Location(cylinder);
  Vector shifted[2];  // each plane moved by the radius towards the cylinder
  for (int i = 0; i < 2; ++i) {
    const Vector& normal = Axis(planes[i]);
    const Vector foot = FootOnPlane(location, Location(planes[i]), normal);
    // The sign keeps the cylinder on its present side. For a plane z = 0 with its normal along +z
    // and radius 2, a location at z = 5 gives a shifted plane at z = 2, and one at z = -1 gives z
    // = -2. A location exactly on the plane counts as the negative side.
    const double side = Dot(location - foot, normal) > 0.0 ? cylinder.radius : -cylinder.radius;
    shifted[i] = foot + side * normal;
  }
  Vector point{}, direction{};
  if (!PlanePlaneIntersection(shifted[0], Axis(planes[0]), shifted[1], Axis(planes[1]), point,
                              direction))
    return kUnrelated;
  // Projecting the location onto the line gives the closest point of it, so the cylinder does not
  // slide along the line needlessly.
  return SolveDistanceRelation(location, ProjectPointOnLine(location, point, direction), 0.0, move);
}

RelationResult PositionRelationSphereCylCyl(const RelationTestSet&, MX_SURF_t moving,
                                            MX_SURF_t first, MX_SURF_t second,
                                            RigidTransform& move) {
  MX_SPHERE_form_t sphere{};
  MX_CYL_form_t b{}, c{};
  if (!ReadForm(moving, sphere) || !ReadForm(first, b) || !ReadForm(second, c)) return kUnrelated;
  // With all radii equal, the sphere fits a cylinder exactly when its centre is on the axis, so
  // the centre must lie on both axes at once.
  if (!SameRadius(b.radius, c.radius) || !SameRadius(b.radius, sphere.radius)) return kUnrelated;
  Vector p{}, q{};
  bool parallel = false;
  const double gap =
      LineLineClosestPoints(Location(b), Axis(b), Location(c), Axis(c), p, q, parallel);
  // The axes must meet or coincide, otherwise no centre lies on both. Written as a negation, the
  // check also rejects a gap that is NaN.
  if (!(std::abs(gap) < kLinearResolution)) return kUnrelated;
  // Parallel axes with no gap are one line, where any point would do, so the one closest to the
  // sphere is taken. Crossing axes leave a single place, and the midpoint evens out what small gap
  // remains.
  const Vector target =
      parallel ? FootOnLine(Location(sphere), Location(b), Axis(b)) : Midpoint(p, q);
  return SolveDistanceRelation(Location(sphere), target, 0.0, move);
}

RelationResult PositionRelationSphereCylTorus(const RelationTestSet&, MX_SURF_t moving,
                                              MX_SURF_t first, MX_SURF_t second,
                                              RigidTransform& move) {
  MX_SPHERE_form_t sphere{};
  MX_CYL_form_t cylinder{};
  MX_TORUS_form_t torus{};
  if (!ReadForm(moving, sphere) || !ReadForm(first, cylinder) || !ReadForm(second, torus))
    return kUnrelated;
  // A sphere with the tube's radius fits the torus when its centre is on the circle of the major
  // radius. With the cylinder's radius equal too, the centre must be where the cylinder's axis
  // meets that circle.
  if (!SameRadius(torus.minor_radius, cylinder.radius) ||
      !SameRadius(cylinder.radius, sphere.radius))
    return kUnrelated;
  MeetingPoints meeting;
  if (!LineCircleIntersection(Location(cylinder), UnitVector(Axis(cylinder)),
                              {Location(torus), UnitVector(Axis(torus)), torus.major_radius},
                              meeting) ||
      meeting.count == 0)
    return kUnrelated;
  const Vector& point = meeting.count == 2
                            ? Nearer(Location(sphere), meeting.points[0], meeting.points[1])
                            : meeting.points[0];
  return SolveDistanceRelation(Location(sphere), point, 0.0, move);
}

RelationResult PositionRelationSphereTorusTorus(const RelationTestSet& tests, MX_SURF_t moving,
                                                MX_SURF_t first, MX_SURF_t second,
                                                RigidTransform& move) {
  MX_SPHERE_form_t sphere{};
  MX_TORUS_form_t b{}, c{};
  if (!ReadForm(moving, sphere) || !ReadForm(first, b) || !ReadForm(second, c)) return kUnrelated;
  if (!SameRadius(b.minor_radius, c.minor_radius) || !SameRadius(b.minor_radius, sphere.radius)) {
    // If the radii are not all equal, a single torus is tested: the one whose minor radius differs
    // from the sphere's. With the sphere and first torus at 2 and the second at 3, that is the
    // second. If neither matches, it is the first.
    const MX_SURF_t torus = SameRadius(sphere.radius, b.minor_radius) ? second : first;
    return PositionRelationSphereTorus(tests, moving, torus, move);
  }
  MeetingPoints meeting;
  // The sphere's centre must lie on the centre circles of both tubes, so the candidates are the
  // points where these circles meet.
  if (!CircleCircleIntersection({Location(b), UnitVector(Axis(b)), b.major_radius},
                                {Location(c), UnitVector(Axis(c)), c.major_radius}, meeting) ||
      meeting.count == 0)
    return kUnrelated;
  const Vector& point = meeting.count == 2
                            ? Nearer(Location(sphere), meeting.points[0], meeting.points[1])
                            : meeting.points[0];
  return SolveDistanceRelation(Location(sphere), point, 0.0, move);
}

namespace position {

// Adds the move along the given direction whose component along the correction equals the
// correction itself. For a correction of length 3 and a unit direction at 60 degrees to it, the
// divisor is 0.5 and the step is 6 long. A direction pointing away gives a negative divisor, which
// turns the step round.
void AddMoveCovering(const Vector& correction, const Vector& along, RigidTransform& sum) {
  const double divisor = Dot(along, UnitVector(correction));
  // A direction nearly square to the correction could make it only with a huge step, so nothing is
  // added.
  if (!(std::abs(divisor) > kAngularResolution)) return;
  RigidTransform step;
  step.SetTranslation((Length(correction) / divisor) * along);
  sum = step.Compose(sum);
}

// Does the same sum as AddMoveCovering but limits the step and adds it to a plain vector.
// Corrections below the linear resolution are dropped first, which also keeps the division by the
// length valid.
void AddCappedMoveMaking(const Vector& correction, const Vector& along, double limit,
                         Vector& shift) {
  const double length = Length(correction);
  if (!(length > kLinearResolution)) return;
  const double c = Dot(along, correction / length);
  if (!(std::abs(c) > kAngularResolution)) return;
  // The size is capped while the sign of the quotient is kept. A length of 0.5 with c = -0.1 asks
  // for -5, and a limit of 1 turns that into -1.
  shift += std::copysign(std::min(std::abs(length / c), limit), length / c) * along;
}

// Tries the radius pairs in the order given and stops at the first that yields a usable result,
// even if a later pair would have a nearer meeting. Both centres must lie in one plane square to
// the normal.
RelationResult SolveToCircleMeeting(const Vector& point, const Vector& first, const Vector& second,
                                    const Vector& normal,
                                    std::initializer_list<std::pair<double, double>> radii,
                                    RigidTransform& move) {
  const Vector unit = UnitVector(normal);
  for (const auto& [firstRadius, secondRadius] : radii) {
    MeetingPoints meeting;
    if (!CoplanarCircleIntersection({first, unit, firstRadius}, {second, unit, secondRadius},
                                    meeting))
      continue;
    const Vector& target = meeting.count == 2 ? Nearer(point, meeting.points[0], meeting.points[1])
                                              : meeting.points[0];
    const RelationResult result = SolveDistanceRelation(point, target, 0.0, move);
    // Circles may meet at a point that the distance relation still turns down, so the search goes
    // on with the next pair.
    if (result != kUnrelated) return result;
  }
  return kUnrelated;
}

RelationResult SolveToLineCircleMeeting(const Vector& point, const Vector& upper,
                                        const Vector& lower, const Vector& along,
                                        const Vector& centre, const Vector& normal,
                                        std::initializer_list<double> radii, RigidTransform& move) {
  for (const double radius : radii) {
    const SpaceCircle circle{centre, UnitVector(normal), radius};
    Vector upperPoint{}, lowerPoint{};
    const bool hasUpper = NearestMeeting(upper, along, circle, point, upperPoint);
    const bool hasLower = NearestMeeting(lower, along, circle, point, lowerPoint);
    if (!hasUpper && !hasLower) continue;
    // The upper line wins a tie. The lower point is compared only when it was found, since a
    // failed search leaves it at zero, which could pass for a real place.
    const bool lowerWins = !hasUpper || (hasLower && DistanceSquared(point, lowerPoint) <
                                                         DistanceSquared(point, upperPoint));
    const RelationResult result =
        SolveDistanceRelation(point, lowerWins ? lowerPoint : upperPoint, 0.0, move);
    if (result != kUnrelated) return result;
  }
  return kUnrelated;
}

}  // namespace position
}  // namespace mendrix
