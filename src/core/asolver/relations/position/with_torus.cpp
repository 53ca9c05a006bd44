// Position tests against one surface in which a torus takes part.

#include <cmath>

#include "api/version.h"
#include "core/asolver/relations/position/position_steps.h"
#include "core/util/geometry/circles.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/topology/construction.h"

namespace mendrix {

using enum RelationResult;
using namespace position;

namespace {

using Vector = MX_VECTOR_t;

// From here the directions of a plane and a torus are checked.
bool ChecksPlaneDirection(const RelationTestSet& tests) { return tests.From(Release(16, 1, 0)); }
// From here a plane may contain the torus's axis.
bool PlaneMayContainAxis(const RelationTestSet& tests) { return tests.From(Release(32, 0, 7)); }
// From here tori on a common axis are placed by where their tubes touch.
bool PlacesCoaxialTubes(const RelationTestSet& tests) { return tests.From(Release(16, 0, 0)); }

// The circle that the centre of the tube runs round; the tests below place surfaces by it and
// bring in the minor radius separately.
SpaceCircle SpineOf(const MX_TORUS_form_t& torus) {
  return {Location(torus), UnitVector(Axis(torus)), torus.major_radius};
}

// Solves `point` to the nearer of the two points at `height` along the axis either side of the
// centre, the first on a tie.
RelationResult SolveToAxisPoint(const Vector& point, const Vector& centre, const Vector& axis,
                                double height, RigidTransform& move) {
  const Vector unit = UnitVector(axis);
  return SolveDistanceRelation(
      point, NearerOrFirst(point, centre - height * unit, centre + height * unit), 0.0, move);
}

}  // namespace

// Takes the cone's apex to a point on the torus's axis where the surfaces touch. Only the axis
// directions must agree beforehand; the move itself brings the apex onto the axis.
RelationResult PositionRelationConeTorus(const RelationTestSet&, MX_SURF_t moving,
                                         MX_SURF_t related, RigidTransform& move) {
  MX_CONE_form_t cone{};
  MX_TORUS_form_t torus{};
  if (!ReadForm(moving, cone) || !ReadForm(related, torus)) return kUnrelated;
  const double sine = std::abs(std::sin(cone.half_angle));
  const double cosine = std::abs(std::cos(cone.half_angle));
  // A sine near zero would blow up the divisions below; a cosine near zero means a cone almost as
  // flat as a plane.
  if (sine < kLinearResolution || cosine < kLinearResolution) return kUnrelated;
  if (!Parallel(Axis(cone), Axis(torus))) return kUnrelated;
  const Vector apex = ConeApex(cone), axis = UnitVector(Axis(cone));
  // Where the apex lies when the cone's surface touches the tube.
  const Vector middle = Location(torus) - (torus.major_radius * cosine / sine) * axis;
  // In a section through the axis, a spine point at height z from the apex lies major * cosine - z
  // * sine from the cone's side line. Setting that to plus or minus the minor radius gives two
  // apexes: with 45 degrees, major 3 and minor 1, they lie 1.59 and 4.41 from the torus's centre.
  const Vector offset = (torus.minor_radius / sine) * axis;
  return SolveDistanceRelation(apex, Nearer(apex, middle - offset, middle + offset), 0.0, move);
}

// Offers two placements, the cylinder's axis on the torus's axis or its axis through the spine,
// with the coaxial one first. The cylinder's radius plays no part in either.
RelationResult PositionRelationCylTorus(const RelationTestSet&, MX_SURF_t moving, MX_SURF_t related,
                                        RigidTransform& move) {
  MX_CYL_form_t cylinder{};
  MX_TORUS_form_t torus{};
  if (!ReadForm(moving, cylinder) || !ReadForm(related, torus)) return kUnrelated;
  RigidTransform coaxial, throughSpine;
  const RelationResult onAxis = SolveDistanceRelation(
      Location(cylinder), FootOnLine(Location(cylinder), Location(torus), Axis(torus)), 0.0,
      coaxial);
  Vector crossing{}, onSpine{};
  bool found = true;
  // A slanted or parallel axis pierces the spine's plane in one point. A perpendicular one has no
  // such point, so its point nearest the torus's centre stands in: for a torus of major 5 about z
  // at the origin, an axis along x at y = 4 gives (0, 4, 0), which moves by 1 to the spine.
  if (!Perpendicular(Axis(cylinder), Axis(torus))) {
    bool parallel = false;
    found = LinePlaneIntersection(Location(cylinder), UnitVector(Axis(cylinder)), Location(torus),
                                  UnitVector(Axis(torus)), crossing, parallel);
  } else {
    crossing = FootOnLine(Location(torus), Location(cylinder), Axis(cylinder));
  }
  const RelationResult spine = found && ClosestPointOnCircle(crossing, SpineOf(torus), onSpine)
                                   ? SolveDistanceRelation(crossing, onSpine, 0.0, throughSpine)
                                   : kUnrelated;
  return PickRelationResult(onAxis, coaxial, spine, throughSpine, move);
}

RelationResult PositionRelationPlaneTorus(const RelationTestSet& tests, MX_SURF_t moving,
                                          MX_SURF_t related, RigidTransform& move) {
  MX_PLANE_form_t plane{};
  MX_TORUS_form_t torus{};
  if (!ReadForm(moving, plane) || !ReadForm(related, torus)) return kUnrelated;
  // A plane square to the axis touches the tube one minor radius from the centre: with minor 2 and
  // the plane 5 away, it has to move by 3.
  double target = torus.minor_radius;
  // Earlier behaviours skip this test and use the tangent distance whichever way the plane faces.
  if (ChecksPlaneDirection(tests) && !Parallel(Axis(plane), Axis(torus))) {
    if (!Perpendicular(Axis(plane), Axis(torus)) || !PlaneMayContainAxis(tests)) return kUnrelated;
    target = 0.0;  // the plane contains the axis
  }
  return SolveDistanceRelation(FootOnPlane(Location(torus), Location(plane), Axis(plane)),
                               Location(torus), target, move);
}

// Slides the sphere along the torus's axis until it touches the tube. Its centre must already lie
// on the axis within tolerance; it is not pulled there.
RelationResult PositionRelationSphereTorusOnAxis(const RelationTestSet&, MX_SURF_t moving,
                                                 MX_SURF_t related, RigidTransform& move) {
  MX_SPHERE_form_t sphere{};
  MX_TORUS_form_t torus{};
  if (!ReadForm(moving, sphere) || !ReadForm(related, torus)) return kUnrelated;
  const Vector& centre = Location(sphere);
  const double linear = ThreadRelationTolerances().linear;
  if (DistanceSquared(centre, FootOnLine(centre, Location(torus), Axis(torus))) > linear * linear)
    return kUnrelated;
  // The centre lies where its distance to the spine is rS + r, or else |rS - r|; only when neither
  // distance reaches past the spine's radius does it belong at the torus's centre.
  const double major = torus.major_radius;
  bool reachesPast = false;
  // A centre at height h on the axis is sqrt(h * h + major * major) from the spine, which gives h
  // for each reach. Sphere 5, major 3 and minor 1 give reaches 6 and 4, so heights 5.20 and 2.65,
  // tried in that order.
  for (const double reach :
       {sphere.radius + torus.minor_radius, sphere.radius - torus.minor_radius}) {
    const double square = reach * reach - major * major;
    if (!(square > kLinearResolutionSquared)) continue;
    reachesPast = true;
    const RelationResult result =
        SolveToAxisPoint(centre, Location(torus), Axis(torus), std::sqrt(square), move);
    if (Found(result)) return result;
  }
  // A height exists but none could be solved, so the torus's centre is not offered instead.
  if (reachesPast) return kUnrelated;
  return SolveDistanceRelation(centre, Location(torus), 0.0, move);
}

RelationResult PositionRelationSphereTorus(const RelationTestSet& tests, MX_SURF_t moving,
                                           MX_SURF_t related, RigidTransform& move) {
  MX_SPHERE_form_t sphere{};
  MX_TORUS_form_t torus{};
  if (!ReadForm(moving, sphere) || !ReadForm(related, torus)) return kUnrelated;
  RigidTransform onAxisMove, inTubeMove;
  const RelationResult onAxis =
      PositionRelationSphereTorusOnAxis(tests, moving, related, onAxisMove);
  Vector onSpine{};
  // A sphere as thick as the tube may also sit anywhere along it, so its centre goes to the
  // nearest point of the spine.
  const RelationResult inTube =
      SameRadius(torus.minor_radius, sphere.radius) &&
              ClosestPointOnCircle(Location(sphere), SpineOf(torus), onSpine)
          ? SolveDistanceRelation(Location(sphere), onSpine, 0.0, inTubeMove)
          : kUnrelated;
  return PickRelationResult(onAxis, onAxisMove, inTube, inTubeMove, move);
}

// Places A on B's axis at a height where the tubes touch. In a common section the tube centres are
// `majors` apart across the axis, so a distance d between them needs the height sqrt(d * d -
// majors * majors).
RelationResult PositionRelationTorusTorusCoaxial(const RelationTestSet& tests, MX_SURF_t moving,
                                                 MX_SURF_t related, RigidTransform& move) {
  MX_TORUS_form_t a{}, b{};
  if (!ReadForm(moving, a) || !ReadForm(related, b)) return kUnrelated;
  const Vector &centreA = Location(a), &centreB = Location(b);
  const double majors = a.major_radius - b.major_radius;
  if (PlacesCoaxialTubes(tests)) {
    // Tubes that touch from outside, then one inside the other.
    RelationResult result = kUnrelated;
    // With A of major 5 and minor 2 and B of 3 and 1, `majors` is 2: touching from outside needs 3
    // and gives height 2.24, while touching from inside needs 1 and has no height.
    for (const double tubes :
         {a.minor_radius + b.minor_radius, std::abs(a.minor_radius - b.minor_radius)}) {
      // The tubes then touch at one level, so the centres coincide; rounding could otherwise put a
      // negative number under the root.
      if (std::abs(tubes - std::abs(majors)) < kLinearResolution)
        result = SolveDistanceRelation(centreA, centreB, 0.0, move);
      else if (tubes > std::abs(majors))
        result = SolveToAxisPoint(centreA, centreB, Axis(b),
                                  std::sqrt(tubes * tubes - majors * majors), move);
      if (Found(result)) return result;
    }
    return result;
  }
  // Earlier behaviours split the move: A's centre goes to its foot on B's axis, then the foot
  // slides along that axis, each step judged by its own distance.
  RigidTransform onAxisMove, placedMove;
  const Vector foot = FootOnLine(centreA, centreB, Axis(b));
  const RelationResult onAxis = SolveDistanceRelation(centreA, foot, 0.0, onAxisMove);
  RelationResult placed = SolveDistanceRelation(foot, centreB, 0.0, placedMove);
  if (placed == kUnrelated) {
    RigidTransform outsideMove, insideMove;
    const auto atHeight = [&](double square, RigidTransform& heightMove) {
      return square > kLinearResolution
                 ? SolveDistanceRelation(foot, centreB, std::sqrt(square), heightMove)
                 : kUnrelated;
    };
    const double outside =
        (b.minor_radius + a.minor_radius) * (b.minor_radius + a.minor_radius) - majors * majors;
    const double inside =
        (b.minor_radius - a.minor_radius) * (b.minor_radius - a.minor_radius) - majors * majors;
    const RelationResult touching = atHeight(outside, outsideMove);
    const RelationResult within = atHeight(inside, insideMove);
    placed = PickRelationResult(touching, outsideMove, within, insideMove, placedMove);
    // With no place along the axis to take, the move onto the axis is still an answer.
    if (placed == kUnrelated) {
      move = onAxisMove;
      return onAxis;
    }
  }
  return JoinRelationResults(onAxis, onAxisMove, placed, placedMove, move);
}

RelationResult PositionRelationTorusTorusSpines(const RelationTestSet&, MX_SURF_t moving,
                                                MX_SURF_t related, RigidTransform& move) {
  MX_TORUS_form_t a{}, b{};
  if (!ReadForm(moving, a) || !ReadForm(related, b)) return kUnrelated;
  const Vector &centreA = Location(a), &centreB = Location(b);
  const double majorA = a.major_radius, majorB = b.major_radius;
  if (Parallel(Axis(a), Axis(b))) {
    RigidTransform planeMove, spinesMove, outsideMove, insideMove;
    // A's centre dropped into the plane of B's spine, which splits the move into one along the
    // axis and one within the plane.
    const Vector level = FootOnPlane(centreA, centreB, Axis(b));
    const RelationResult inPlane = SolveDistanceRelation(centreA, level, 0.0, planeMove);
    // Circles in one plane touch with their centres the sum of the radii apart, or the difference
    // from inside: 5 and 3 give 8 or 2.
    const RelationResult outside =
        SolveDistanceRelation(level, centreB, std::abs(majorB + majorA), outsideMove);
    const RelationResult inside =
        SolveDistanceRelation(level, centreB, std::abs(majorB - majorA), insideMove);
    const RelationResult spines =
        PickRelationResult(outside, outsideMove, inside, insideMove, spinesMove);
    if (spines == kUnrelated) {
      move = planeMove;
      return inPlane;
    }
    return JoinRelationResults(inPlane, planeMove, spines, spinesMove, move);
  }
  Vector linePoint{}, lineDirection{};
  if (!PlanePlaneIntersection(centreA, UnitVector(Axis(a)), centreB, UnitVector(Axis(b)), linePoint,
                              lineDirection))
    return kUnrelated;
  RigidTransform firstMove, secondMove;
  // First both spines are made tangent to the line where their planes meet. The first move slides
  // A within its own plane and leaves the line alone; the second carries A's plane, line and
  // centre together, so it does not undo the first.
  const RelationResult touchA = SolveDistanceRelation(
      centreA, ProjectPointOnLine(centreA, linePoint, lineDirection), majorA, firstMove);
  const RelationResult touchB = SolveDistanceRelation(
      ProjectPointOnLine(centreB, linePoint, lineDirection), centreB, majorB, secondMove);
  const RelationResult both = CombineRelationResults(touchA, firstMove, touchB, secondMove, move);
  if (Found(both)) return both;
  // Failing that, A's spine is led through the points where the line cuts B's spine, which lie in
  // both planes.
  MeetingPoints meeting;
  if (!CoplanarLineCircleIntersection(linePoint, lineDirection, SpineOf(b), meeting))
    return kUnrelated;
  const Vector &p1 = meeting.points[0], &p2 = meeting.points[1];
  const RelationResult s1 = SolveDistanceRelation(centreA, p1, majorA, firstMove);
  const RelationResult s2 =
      meeting.count == 2 ? SolveDistanceRelation(centreA, p2, majorA, secondMove) : kUnrelated;
  if (s1 == kUnrelated || s2 == kUnrelated || (s1 == kExact && s2 == kExact))
    return PickRelationResult(s1, firstMove, s2, secondMove, move);
  // A's spine must pass through both points.
  const double half = Distance(p1, p2) / 2;
  // The centre of a circle through both points lies on the chord's perpendicular bisector: with
  // majorA 5 and the points 6 apart, `half` is 3 and `height` 4.
  const Vector along = UnitVector(p2 - p1), middle = p1 + half * along;
  const double height = std::sqrt(std::abs(majorA * majorA - half * half));
  // Square to A's axis, so the centre stays in A's plane; the sign keeps it on its present side of
  // the chord.
  Vector side = UnitVector(Cross(along, Axis(a)));
  if (Dot(centreA - middle, side) < 0.0) side = -side;
  return SolveDistanceRelation(centreA, middle + height * side, 0.0, move);
}

// Gathers three kinds of placement, coaxial, a centre on the other's spine, and spines that meet,
// each with a move of its own so that they can be picked between in pairs.
RelationResult PositionRelationTorusTorus(const RelationTestSet& tests, MX_SURF_t moving,
                                          MX_SURF_t related, RigidTransform& move) {
  MX_TORUS_form_t a{}, b{};
  if (!ReadForm(moving, a) || !ReadForm(related, b)) return kUnrelated;
  RigidTransform coaxialMove, centresMove, spinesMove, either;
  const RelationResult coaxial =
      PositionRelationTorusTorusCoaxial(tests, moving, related, coaxialMove);
  // A's spine through B's centre, or A's centre on B's spine.
  RelationResult centres = kUnrelated;
  Vector onA{}, onB{};
  if (ClosestPointOnCircle(Location(b), SpineOf(a), onA) &&
      ClosestPointOnCircle(Location(a), SpineOf(b), onB)) {
    RigidTransform throughB, onSpineB;
    // `onA` belongs to the moving torus, so taking it to B's centre carries A's spine there.
    const RelationResult s1 = SolveDistanceRelation(onA, Location(b), 0.0, throughB);
    const RelationResult s2 = SolveDistanceRelation(Location(a), onB, 0.0, onSpineB);
    centres = PickRelationResult(s1, throughB, s2, onSpineB, centresMove);
  }
  const RelationResult spines =
      PositionRelationTorusTorusSpines(tests, moving, related, spinesMove);
  const RelationResult first =
      PickRelationResult(coaxial, coaxialMove, centres, centresMove, either);
  return PickRelationResult(first, either, spines, spinesMove, move);
}

}  // namespace mendrix
