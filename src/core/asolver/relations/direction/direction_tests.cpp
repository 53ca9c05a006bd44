/*
 * Tests whether the direction of a first surface stands in a wanted relation to one or two others,
 * and finds the turn that would bring it there. Each test reads the analytic forms, derives a
 * target angle or direction from the other surfaces, and has a Turner solve it about the pivot; a
 * form that can't be read gives kUnrelated. The move is meant for the first surface, whose
 * direction is passed to the solver first. Where several targets are possible, they are solved
 * into separate moves and PickRelationResult settles on one, or they are tried in turn.
 */
#include "core/asolver/relations/direction/direction_tests.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "api/version.h"
#include "core/asolver/relations/relation_steps.h"
#include "core/asolver/relations/surface_forms.h"
#include "core/util/geometry/circles.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/vector/angles.h"
#include "kernel/common/entity.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {

using enum RelationResult;
using namespace relation_steps;

namespace {

using Vector = MX_VECTOR_t;

// From here two cones with parallel axes are exactly related in direction.
bool ParallelConesAreExact(const RelationTestSet& tests) { return tests.From(Release(33, 1, 1)); }
// From here a plane may also lie along a torus's axis.
bool PlaneMayContainTorusAxis(const RelationTestSet& tests) {
  return tests.From(Release(32, 0, 7));
}

// The angle of the lines of u and v against `target`, corrected by turning u about the pivot.
struct Turner {
  // Held by reference, so a Turner must not outlive the pivot passed to it; the tests keep it on
  // their own stack.
  const Vector& pivot;

  RelationResult operator()(const Vector& u, const Vector& v, double target,
                            RigidTransform& move) const {
    return SolveAngleRelation(u, v, target, pivot, move);
  }
  // Either of two targets.
  RelationResult Either(const Vector& u, const Vector& v, double first, double second,
                        RigidTransform& move) const {
    // Each target gets its own transform, so solving the second can't overwrite the first before
    // one is picked.
    RigidTransform firstMove, secondMove;
    const RelationResult a = (*this)(u, v, first, firstMove);
    const RelationResult b = (*this)(u, v, second, secondMove);
    return PickRelationResult(a, firstMove, b, secondMove, move);
  }
};

// The location and axis of a cone or a cylinder.
struct AxisLine {
  Vector location;
  Vector axis;
};

// Makes A's axis meet B's, then turns it to the angle that `angleStep` wants of it.
template <class AngleStep>
RelationResult AlignAxes(const AxisLine& a, const AxisLine& b, bool parallelIsExact,
                         const Turner& turn, AngleStep angleStep, RigidTransform& move) {
  // Works in two steps: T1 turns A's axis into a plane with B's, and T2 turns the result to the
  // wanted angle. Parallel axes already share a plane, so for them T1 is left as constructed.
  RigidTransform coplanar;  // T1
  RelationResult planeResult = kExact;
  Vector turned = a.axis;
  if (Parallel(a.axis, b.axis)) {
    // Returns without writing to `move`.
    if (parallelIsExact) return kExact;
  } else {
    const Vector joining = a.location - b.location;
    const Vector across = UnitVector(joining);
    // With coinciding locations, or a joining line along either axis, the two lines already meet
    // and T1 is not needed. In those cases the plane used below could also be undefined, since the
    // cross product of b.axis and a parallel `across` vanishes.
    if (LengthSquared(joining) >= kLinearResolutionSquared && !Parallel(across, a.axis) &&
        !Parallel(across, b.axis)) {
      // The cross product is the normal of the plane through B's axis and A's location, and A's
      // axis must be square to it. With B along z at the origin and A at (1,0,0), the normal is y,
      // so A's axis may have no y part.
      planeResult = turn(a.axis, UnitVector(Cross(b.axis, across)), kRightAngle, coplanar);
      if (planeResult == kUnrelated) return kUnrelated;
      // The angle step has to see the axis as T1 leaves it, otherwise T2 would correct an angle
      // that no longer exists.
      if (planeResult == kCorrectable) turned = coplanar.ApplyToDirection(a.axis);
    }
  }
  RigidTransform angle;  // T2
  const RelationResult angleResult = angleStep(turned, angle);
  // T1 turned the axis that T2 was found for, so T1 comes first.
  move = angle.Compose(coplanar);
  // An exact angle alone is not enough: if T1 had to turn the axis, the whole relation is only
  // correctable.
  if (angleResult == kExact) return planeResult == kCorrectable ? kCorrectable : kExact;
  return angleResult;
}

template <class Form>
AxisLine AxisLineOf(const Form& form) {
  return {Location(form), Axis(form)};
}

// The axis of a cone or a torus.
bool ReadAxis(MX_SURF_t surf, AxisLine& line) {
  // Whatever is not a cone is tried as a torus, and a failed read leaves `line` as it was.
  if (ToMXApi::Common::AskEntityClass(surf) == MX_CLASS_cone) {
    MX_CONE_form_t cone{};
    if (!ReadForm(surf, cone)) return false;
    line = AxisLineOf(cone);
    return true;
  }
  MX_TORUS_form_t torus{};
  if (!ReadForm(surf, torus)) return false;
  line = AxisLineOf(torus);
  return true;
}

// Of the two tangent directions from `point` to the circle, the one that `better` prefers.
template <class Better>
std::optional<Vector> TangentDirection(const Vector& point, const SpaceCircle& circle,
                                       Better better) {
  Vector first{}, second{};
  if (!TangentDirectionsFromPoint(point, circle, first, second)) return std::nullopt;
  // On a tie the first direction wins, since `better` compares strictly in both callers.
  return better(second, first) ? second : first;
}

// The directions of the common tangents of two coplanar circles: for the circles' outer tangents
// first, then for the crossing ones. `better` picks between the two of each kind.
template <class Better>
std::array<std::optional<Vector>, 2> CommonTangentDirections(Vector firstCentre, double firstRadius,
                                                             Vector secondCentre,
                                                             double secondRadius,
                                                             const Vector& normal, Better better) {
  // Shrinks one circle to its centre and resizes the other to the difference or the sum of the
  // radii: tangents from the point to that circle run parallel to the common tangents sought. For
  // radii 5 and 2 with centres 10 apart, the outer tangents lean asin(0.3), about 17 degrees, from
  // the centre line and the crossing ones asin(0.7), about 44 degrees.
  std::array<std::optional<Vector>, 2> directions;
  // With equal radii the difference circle shrinks to a point, and the outer tangents simply run
  // parallel to the centre line.
  const bool equal = std::abs(firstRadius - secondRadius) < kLinearResolution;
  // Puts the larger circle's centre first. The radii need no swap, because only their difference
  // and sum are used below.
  if (secondRadius > firstRadius) std::swap(firstCentre, secondCentre);
  directions[0] = equal ? std::optional(UnitVector(secondCentre - firstCentre))
                        : TangentDirection(
                              firstCentre,
                              {secondCentre, normal, std::abs(firstRadius - secondRadius)}, better);
  // Stays empty when the circles overlap, as crossing tangents then don't exist.
  directions[1] =
      TangentDirection(firstCentre, {secondCentre, normal, firstRadius + secondRadius}, better);
  return directions;
}

}  // namespace

// Finds unit directions square to `a` whose lines make `angle` with `b`. Here w is the part of b
// square to a, n is square to both, and the results are combinations of the two. For a = z, b = x
// and 30 degrees they are (0.866,-0.5,0) and (-0.866,-0.5,0).
bool PerpendicularDirectionsAtAngle(const Vector& a, const Vector& b, double angle, Vector& first,
                                    Vector& second) {
  const double c = std::cos(angle), s = std::sin(angle), d = Dot(a, b);
  Vector n = Cross(b, a), w{};
  const double l = Length(n);
  // Cleared up front, so a false return leaves zero vectors and not old values.
  first = second = {};
  // With a and b parallel the cross product can't be normalised, so w is an arbitrary direction
  // square to a. For angles up to 90 degrees, one of the two exits below is then taken before the
  // division by l.
  if (l < kAngularResolution) {
    w = PerpendicularUnitVector(a);
    n = Cross(w, a);
  } else {
    n = n / l;
    w = Cross(a, n);
  }
  // With t the acute angle between the lines of a and b, this equals -cos(t + angle). Below zero,
  // the two angles add up to less than 90 degrees and no direction square to a comes that near to
  // b; at zero just one does, namely w.
  const double e = l * s - std::abs(d) * c;
  if (std::abs(e) < kAngularResolution) {
    first = second = w;
    return true;
  }
  if (e < 0.0) return false;
  // Since w has the component l along b, this weight gives `first` a dot product of c with b.
  const double cosine = c / l;
  // The same value in the better conditioned of two forms.
  const double sine = (s > 0.707 ? std::sqrt(l * l - c * c) : std::sqrt(s * s - d * d)) / l;
  first = cosine * w + sine * n;
  // This one has a dot product of -c with b, so it makes the supplementary angle; taken as an
  // undirected line, it is the mirror image of `first`.
  second = -cosine * w + sine * n;
  return true;
}

RelationResult DirectionRelationConeCone(const RelationTestSet& tests, MX_SURF_t first,
                                         MX_SURF_t second, const Vector& pivot,
                                         RigidTransform& move) {
  MX_CONE_form_t a{}, b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return kUnrelated;
  const Turner turn{pivot};
  return AlignAxes(
      AxisLineOf(a), AxisLineOf(b), ParallelConesAreExact(tests), turn,
      [&](const Vector& axis, RigidTransform& angle) {
        // Cones that touch along a common line have axes at the sum or the difference of their
        // half angles: 30 and 10 degrees allow 40 or 20. `axis` is used and not A's own axis,
        // since the first step may already have turned it.
        return turn.Either(axis, Axis(b), std::abs(a.half_angle + b.half_angle),
                           std::abs(a.half_angle - b.half_angle), angle);
      },
      move);
}

RelationResult DirectionRelationConeCyl(const RelationTestSet& tests, MX_SURF_t first,
                                        MX_SURF_t second, const Vector& pivot,
                                        RigidTransform& move) {
  MX_CONE_form_t a{};
  MX_CYL_form_t b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return kUnrelated;
  const Turner turn{pivot};
  return AlignAxes(
      AxisLineOf(a), AxisLineOf(b), ParallelConesAreExact(tests), turn,
      [&](const Vector& axis, RigidTransform& angle) {
        // A cylinder acts as a cone of half angle zero, so the sum and the difference collapse
        // into one target.
        return turn(axis, Axis(b), a.half_angle, angle);
      },
      move);
}

RelationResult DirectionRelationCylCyl(const RelationTestSet&, MX_SURF_t first, MX_SURF_t second,
                                       const Vector& pivot, RigidTransform& move) {
  MX_CYL_form_t a{}, b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return kUnrelated;
  const Turner turn{pivot};
  // Passing false sends parallel axes on to the angle step, which settles them against the target
  // of zero.
  return AlignAxes(
      AxisLineOf(a), AxisLineOf(b), false, turn,
      [&](const Vector& axis, RigidTransform& angle) { return turn(axis, Axis(b), 0.0, angle); },
      move);
}

RelationResult DirectionRelationPlanePlane(const RelationTestSet&, MX_SURF_t first,
                                           MX_SURF_t second, const Vector& pivot,
                                           RigidTransform& move) {
  MX_PLANE_form_t a{}, b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return kUnrelated;
  // The angle is between lines, so normals pointing in opposite ways count as parallel too.
  return Turner{pivot}(Axis(a), Axis(b), 0.0, move);
}

RelationResult DirectionRelationPlaneCyl(const RelationTestSet&, MX_SURF_t first, MX_SURF_t second,
                                         const Vector& pivot, RigidTransform& move) {
  MX_PLANE_form_t a{};
  MX_CYL_form_t b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return kUnrelated;
  // The normal square to the axis means that the plane runs parallel to the cylinder's axis, as a
  // tangent plane must.
  return Turner{pivot}(Axis(a), Axis(b), kRightAngle, move);
}

RelationResult DirectionRelationPlaneCone(const RelationTestSet&, MX_SURF_t first, MX_SURF_t second,
                                          const Vector& pivot, RigidTransform& move) {
  MX_PLANE_form_t a{};
  MX_CONE_form_t b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return kUnrelated;
  // A plane touching a cone along a line leans from the axis by the half angle, so its normal
  // makes the complement with it: 60 degrees for a half angle of 30.
  return Turner{pivot}(Axis(a), Axis(b), kRightAngle - b.half_angle, move);
}

RelationResult DirectionRelationConeTorus(const RelationTestSet&, MX_SURF_t first, MX_SURF_t second,
                                          const Vector& pivot, RigidTransform& move) {
  MX_CONE_form_t a{};
  MX_TORUS_form_t b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return kUnrelated;
  // Accepts the cone's axis either along the torus's axis or square to it; locations play no part
  // here.
  return Turner{pivot}.Either(Axis(a), Axis(b), 0.0, kRightAngle, move);
}

RelationResult DirectionRelationCylTorus(const RelationTestSet&, MX_SURF_t first, MX_SURF_t second,
                                         const Vector& pivot, RigidTransform& move) {
  MX_CYL_form_t a{};
  MX_TORUS_form_t b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return kUnrelated;
  return Turner{pivot}.Either(Axis(a), Axis(b), 0.0, kRightAngle, move);
}

RelationResult DirectionRelationPlaneTorus(const RelationTestSet& tests, MX_SURF_t first,
                                           MX_SURF_t second, const Vector& pivot,
                                           RigidTransform& move) {
  MX_PLANE_form_t a{};
  MX_TORUS_form_t b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return kUnrelated;
  const Turner turn{pivot};
  RigidTransform parallelMove, perpendicularMove;
  const RelationResult parallel = turn(Axis(a), Axis(b), 0.0, parallelMove);
  const RelationResult perpendicular = turn(Axis(a), Axis(b), kRightAngle, perpendicularMove);
  // Before that release, or when the perpendicular target is out of reach, the parallel result
  // stands alone.
  if (PlaneMayContainTorusAxis(tests) && perpendicular != kUnrelated)
    return PickRelationResult(parallel, parallelMove, perpendicular, perpendicularMove, move);
  // Written just for a correctable result, so otherwise the caller's transform stays untouched on
  // this path.
  if (parallel == kCorrectable) move = parallelMove;
  return parallel;
}

RelationResult DirectionRelationTorusTorus(const RelationTestSet&, MX_SURF_t first,
                                           MX_SURF_t second, const Vector& pivot,
                                           RigidTransform& move) {
  MX_TORUS_form_t a{}, b{};
  if (!ReadForm(first, a) || !ReadForm(second, b)) return kUnrelated;
  const Turner turn{pivot};
  // Two independent ways to be related: the axes are parallel or square, or A's axis lies in the
  // plane through B's axis and A's centre.
  RigidTransform axesMove, planeMove;
  const RelationResult axes = turn.Either(Axis(a), Axis(b), 0.0, kRightAngle, axesMove);
  const Vector joining = Location(a) - Location(b);
  // Coinciding centres give no joining line and hence no such plane, so this option drops out.
  const RelationResult inPlane =
      LengthSquared(joining) < kLinearResolutionSquared
          ? kUnrelated
          : turn(Axis(a), UnitVector(Cross(Axis(b), UnitVector(joining))), kRightAngle, planeMove);
  return PickRelationResult(axes, axesMove, inPlane, planeMove, move);
}

RelationResult DirectionRelationCylPlanePlane(const RelationTestSet&, MX_SURF_t first,
                                              MX_SURF_t second, MX_SURF_t third,
                                              const Vector& pivot, RigidTransform& move) {
  MX_CYL_form_t a{};
  MX_PLANE_form_t b{}, c{};
  if (!ReadForm(first, a) || !ReadForm(second, b) || !ReadForm(third, c)) return kUnrelated;
  const Turner turn{pivot};
  // Crossing planes fix the cylinder's direction along their line of intersection: normals x and y
  // give z. Parallel planes have no such line, so the axis merely has to be square to their shared
  // normal, for which b's is taken.
  if (!Parallel(Axis(b), Axis(c)))
    return turn(Axis(a), UnitVector(Cross(Axis(b), Axis(c))), 0.0, move);
  return turn(Axis(a), Axis(b), kRightAngle, move);
}

RelationResult DirectionRelationPlaneCylCyl(const RelationTestSet&, MX_SURF_t first,
                                            MX_SURF_t second, MX_SURF_t third, const Vector& pivot,
                                            RigidTransform& move) {
  MX_PLANE_form_t p{};
  MX_CYL_form_t b{}, c{};
  if (!ReadForm(first, p) || !ReadForm(second, b) || !ReadForm(third, c)) return kUnrelated;
  const Turner turn{pivot};
  const Vector& normal = Axis(p);
  if (Parallel(Axis(b), Axis(c))) {
    // The point of c's axis at the height of b's location. Both cross-section circles then lie in
    // one plane, which the tangent construction requires.
    const Vector level = ProjectPointOnLine(Location(b), Location(c), Axis(b));
    // Prefers the tangent more nearly square to the plane's normal, which is the tangent plane
    // that the given plane is closer to.
    const auto across = [&](const Vector& x, const Vector& y) {
      return std::abs(Dot(normal, x)) < std::abs(Dot(normal, y));
    };
    const auto tangents =
        CommonTangentDirections(Location(b), b.radius, level, c.radius, Axis(b), across);
    RigidTransform moves[2];
    // A kind of tangent that doesn't exist keeps kUnrelated and so offers nothing to the choice
    // below. The plane's wanted normal is square to both the tangent and the cylinder axis.
    RelationResult results[2] = {kUnrelated, kUnrelated};
    for (int i = 0; i < 2; ++i)
      if (tangents[i])
        results[i] = turn(normal, UnitVector(Cross(*tangents[i], Axis(b))), 0.0, moves[i]);
    return PickRelationResult(results[0], moves[0], results[1], moves[1], move);
  }
  // A plane touching both cylinders has to run parallel to both axes, so its normal can only be
  // their common perpendicular.
  const Vector common = UnitVector(Cross(Axis(b), Axis(c)));
  const double gap = std::abs(Dot(Location(b) - Location(c), common));
  // The distance between the axes must equal the sum of the radii, with the plane between the
  // axes, or their difference, with both on one side. For radii 3 and 2 that is 5 or 1. Turning
  // the plane can't change this distance, so anything else is unrelated.
  if (std::abs(gap - (b.radius + c.radius)) >= kLinearResolution &&
      std::abs(gap - std::abs(b.radius - c.radius)) >= kLinearResolution)
    return kUnrelated;
  return turn(normal, common, 0.0, move);
}

RelationResult DirectionRelationCylCylCyl(const RelationTestSet&, MX_SURF_t first, MX_SURF_t second,
                                          MX_SURF_t third, const Vector& pivot,
                                          RigidTransform& move) {
  MX_CYL_form_t a{}, b{}, c{};
  if (!ReadForm(first, a) || !ReadForm(second, b) || !ReadForm(third, c)) return kUnrelated;
  // The axis only has to become parallel to the other two; radii and positions are not compared.
  if (Parallel(Axis(b), Axis(c))) return Turner{pivot}(Axis(a), Axis(b), 0.0, move);
  // Axes that do not meet give no direction. Nor, as in the releases before 160000, do axes that
  // meet: no direction is settled for them.
  return kUnrelated;
}

RelationResult DirectionRelationCylTorusTorus(const RelationTestSet&, MX_SURF_t first,
                                              MX_SURF_t second, MX_SURF_t third,
                                              const Vector& pivot, RigidTransform& move) {
  MX_CYL_form_t a{};
  MX_TORUS_form_t b{}, c{};
  if (!ReadForm(first, a) || !ReadForm(second, b) || !ReadForm(third, c)) return kUnrelated;
  // Both tori must lie in one plane, with parallel axes and centres at the same height along them,
  // before their circles can have common tangents.
  if (!Parallel(Axis(b), Axis(c)) || !IsFootAtLinePoint(Location(c), Location(b), Axis(c)))
    return kUnrelated;
  // Brings c's centre exactly into b's plane, taking out the small offset that the check above may
  // have let through.
  const Vector level = ProjectPointOnPlane(Location(c), Location(b), Axis(b));
  // Prefers the tangent closest to the cylinder's present direction, which needs the smaller turn.
  const auto along = [&](const Vector& x, const Vector& y) {
    return std::abs(Dot(Axis(a), x)) > std::abs(Dot(Axis(a), y));
  };
  // The major radii give the centre circles of the tubes, and the cylinder's axis has to run along
  // a common tangent of those. The minor radii are not compared.
  const auto tangents =
      CommonTangentDirections(Location(b), b.major_radius, level, c.major_radius, Axis(b), along);
  const Turner turn{pivot};
  RigidTransform moves[2];
  RelationResult results[2] = {kUnrelated, kUnrelated};
  for (int i = 0; i < 2; ++i)
    if (tangents[i]) results[i] = turn(Axis(a), *tangents[i], 0.0, moves[i]);
  return PickRelationResult(results[0], moves[0], results[1], moves[1], move);
}

RelationResult DirectionRelationConePlaneCone(const RelationTestSet&, MX_SURF_t first,
                                              MX_SURF_t second, MX_SURF_t third,
                                              const Vector& pivot, RigidTransform& move) {
  MX_CONE_form_t a{}, c{};
  MX_PLANE_form_t b{};
  if (!ReadForm(first, a) || !ReadForm(second, b) || !ReadForm(third, c)) return kUnrelated;
  // The plane must already run parallel to the third cone's axis. Neither of these two is turned
  // here, so a mismatch between them ends the test.
  if (!Perpendicular(Axis(b), Axis(c))) return kUnrelated;
  return Turner{pivot}(Axis(a), Axis(c), 0.0, move);
}

RelationResult DirectionRelationConePlanePlane(const RelationTestSet&, MX_SURF_t first,
                                               MX_SURF_t second, MX_SURF_t third,
                                               const Vector& pivot, RigidTransform& move) {
  // Clears any earlier content, so the early returns don't leave a stale move behind.
  move.Reset();
  MX_CONE_form_t a{};
  MX_PLANE_form_t b{}, c{};
  if (!ReadForm(first, a) || !ReadForm(second, b) || !ReadForm(third, c)) return kUnrelated;
  const Vector &n1 = Axis(b), &n2 = Axis(c);
  if (Parallel(n1, n2)) return kUnrelated;
  const Turner turn{pivot};
  // Both planes touch the cone when its axis makes this angle with each normal. Equal angles place
  // the axis square to n1 - n2, or to n1 + n2 when it leans against one normal the opposite way.
  const double inclination = kRightAngle - a.half_angle;
  Vector candidates[2];
  // For normals x and y and a half angle of 30 degrees, the inclination is 60 and the first
  // candidate is (0.5,0.5,-0.707), whose dot product with both normals is 0.5. The first candidate
  // within reach is taken, without comparing it with the others.
  if (PerpendicularDirectionsAtAngle(UnitVector(n1 - n2), n1, inclination, candidates[0],
                                     candidates[1]))
    for (const Vector& candidate : candidates) {
      const RelationResult result = turn(Axis(a), candidate, 0.0, move);
      if (result != kUnrelated) return result;
    }
  // Reached when the n1 - n2 family has no direction or none within reach.
  if (!PerpendicularDirectionsAtAngle(UnitVector(n1 + n2), n1, inclination, candidates[0],
                                      candidates[1]))
    return kUnrelated;
  const RelationResult result = turn(Axis(a), candidates[0], 0.0, move);
  return result != kUnrelated ? result : turn(Axis(a), candidates[1], 0.0, move);
}

RelationResult DirectionRelationAxisPlanePlane(const RelationTestSet&, MX_SURF_t first,
                                               MX_SURF_t second, MX_SURF_t third,
                                               const Vector& pivot, RigidTransform& move) {
  move.Reset();
  AxisLine a{};
  MX_PLANE_form_t b{}, c{};
  if (!ReadAxis(first, a) || !ReadForm(second, b) || !ReadForm(third, c)) return kUnrelated;
  const Vector &n1 = Axis(b), &n2 = Axis(c);
  constexpr double kSameSense = 0.99999999999;
  const double k = Dot(n1, n2);
  // Near-parallel normals give no reliable cross product, so the target becomes the planes' common
  // normal. The sign of k decides how to average: for z and -z the difference gives z, where the
  // sum would vanish. Otherwise the axis goes along the line where the planes meet.
  const Vector target = k > kSameSense    ? UnitVector(n1 + n2)
                        : k < -kSameSense ? UnitVector(n1 - n2)
                                          : UnitVector(Cross(n1, n2));
  return Turner{pivot}(a.axis, target, 0.0, move);
}

}  // namespace mendrix
