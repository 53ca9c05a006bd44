/*
 * Solves pairs of analytic surfaces in closed form where their position leaves lines, circles or
 * ellipses. IntersectByFormula puts the pair in order of kind, so the code it calls sees each
 * combination one way round only. Surfaces that share an axis, or whose axes are parallel, are
 * reduced to lines and circles in a flat section, met there and carried back into space; the rest
 * is cut by planes or tried by guess and check. An empty optional means that no formula applies,
 * while a result without branches is an answer in itself.
 */
#include "geometry/intersect/analytic_pairs.h"

#include <algorithm>

#include "geometry/analytic_curves.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/closest_point.h"
#include "geometry/intersect/contact_search.h"
#include "geometry/intersect/ruling_contact.h"
#include "geometry/sampling.h"

namespace standin {
namespace {

constexpr double kSlack = kSpecialPositionSlack;
constexpr double kAngleSlack = kSpecialAngleSlack;
// A longer ellipse cannot be evaluated to the resolution where it passes the model.
constexpr double kLongestEllipse = 1e4;

using Result = std::optional<SurfaceIntersection>;

// A line or a circle in a plane that cuts both surfaces at right angles.
struct Section {
  Uv point;           // the centre of a circle
  Uv direction = {};  // of a line; unit
  double radius = 0;  // 0 for a line
};

struct SectionPoint {
  Uv point;
  bool tangent = false;
};

// The ends of a chord, given the square of half its length.
std::vector<SectionPoint> ChordEnds(Uv middle, Uv direction, double halfSquared) {
  // Zero or less means a miss. Touching never gets this far, as the callers flag it as tangent
  // first.
  if (halfSquared <= 0) return {};
  const Uv half = std::sqrt(halfSquared) * direction;
  return {{middle - half}, {middle + half}};
}

std::vector<SectionPoint> MeetLineAndCircle(const Section& line, const Section& circle) {
  const Uv foot = line.point + Dot(circle.point - line.point, line.direction) * line.direction;
  const double distance = Distance(foot, circle.point);
  if (std::abs(distance - circle.radius) <= kSlack) return {{foot, true}};
  return ChordEnds(foot, line.direction, (circle.radius - distance) * (circle.radius + distance));
}

std::vector<SectionPoint> MeetCircles(const Section& a, const Section& b) {
  const double distance = Distance(a.point, b.point);
  // Circles about one centre give no points, and the divisions below need a distance above zero.
  if (distance <= kSlack) return {};
  const Uv towards = (1 / distance) * (b.point - a.point);
  // How far from a's centre the common chord crosses the line of centres. Radii 13 and 15 at
  // distance 14 give 0.5 * (14 - 4) = 5, and half the chord is then the root of 8 * 18, which is
  // 12.
  const double along = 0.5 * (distance + (a.radius - b.radius) * (a.radius + b.radius) / distance);
  if (std::abs(distance - a.radius - b.radius) <= kSlack ||
      std::abs(distance - std::abs(a.radius - b.radius)) <= kSlack) {
    // The sign of `along` tells on which side of a's centre the circles touch. Radii 2 and 5 at
    // distance 3 give -2: the smaller touches the larger from inside, on the side away from b.
    return {{a.point + std::copysign(a.radius, along) * towards, true}};
  }
  return ChordEnds(a.point + along * towards, {-towards.v, towards.u},
                   (a.radius - along) * (a.radius + along));
}

std::vector<SectionPoint> Meet(const Section& a, const Section& b) {
  if (a.radius > 0) return b.radius > 0 ? MeetCircles(a, b) : MeetLineAndCircle(b, a);
  if (b.radius > 0) return MeetLineAndCircle(a, b);
  const double sine = Cross(a.direction, b.direction);
  if (std::abs(sine) <= kAngleSlack) return {};
  return {{a.point + (Cross(b.point - a.point, b.direction) / sine) * a.direction}};
}

Branch WholeBranch(CurvePtr curve, bool tangent = false) {
  // Read first, because the curve is then moved into the branch.
  const Interval range = curve->Range();
  return {std::move(curve), range, tangent};
}

bool LiesOn(const Surface& surface, Vec3 point, double tolerance) {
  return ClosestPoint(surface, point).distance <= tolerance;
}

// The axis about which both surfaces can be turned. The first is the one of the earlier kind.
std::optional<Axis> CommonAxis(const AnalyticSurface& first, const AnalyticSurface& second) {
  const Vec3 between = second.frame.location - first.frame.location;
  if (second.As<Sphere>() && first.As<Sphere>()) {
    return Axis{first.frame.location, Length(between) > 0 ? Unit(between) : first.frame.axis};
  }
  // Any line through a sphere's centre is an axis of it, so this pair always has one.
  if (second.As<Sphere>() && first.As<Plane>()) {
    return Axis{second.frame.location, first.frame.axis};
  }
  const Axis axis = (second.As<Sphere>() ? first : second).frame.MainAxis();
  const AnalyticSurface& other = second.As<Sphere>() ? second : first;
  const bool parallel =
      other.As<Sphere>() || AreParallel(axis.direction, other.frame.axis, kAngleSlack);
  // A plane looks the same turned about any of its normals, so its location does not matter.
  const bool centred = other.As<Plane>() || Length(axis.RadialTo(other.frame.location)) <= kSlack;
  return parallel && centred ? std::optional(axis) : std::nullopt;
}

// In the plane of (distance from the axis, height).
Section MeridianOf(const AnalyticSurface& surface, const Axis& axis) {
  const double height = axis.HeightOf(surface.frame.location);
  if (const auto* cylinder = surface.As<Cylinder>()) return {{cylinder->radius, height}, {0, 1}};
  if (const auto* cone = surface.As<Cone>()) {
    const double rise = std::cos(cone->halfAngle);
    // A cone whose axis points against the common one widens the other way, so the rise changes
    // sign.
    return {{cone->radius, height},
            {std::sin(cone->halfAngle), Dot(cone->frame.axis, axis.direction) > 0 ? rise : -rise}};
  }
  if (const auto* sphere = surface.As<Sphere>()) return {{0, height}, {}, sphere->radius};
  if (const auto* torus = surface.As<Torus>()) {
    return {{torus->majorRadius, height}, {}, torus->minorRadius};
  }
  return {{0, height}, {1, 0}};
}

// Meets the two meridians and turns the points about the axis. A sphere of radius 5 and a plane 3
// above its centre meet at (-4, 3) and (4, 3): the first is only the mirror image and is dropped,
// the second becomes a circle of radius 4.
Result IntersectCoaxial(const AnalyticSurface& first, const AnalyticSurface& second) {
  const std::optional<Axis> axis = CommonAxis(first, second);
  if (!axis) return std::nullopt;
  Frame frame = Frame::About(axis->location, axis->direction);
  // The reference has to be at right angles to the axis, which is certain only if both directions
  // are the same, so the comparison is exact.
  if (axis->direction == second.frame.axis) frame.reference = second.frame.reference;

  SurfaceIntersection result;
  for (const auto& [point, tangent] : Meet(MeridianOf(first, *axis), MeridianOf(second, *axis))) {
    frame.location = axis->location + point.v * axis->direction;
    // The meridians run on past the axis, but the surfaces do not.
    if (point.u > kLengthResolution) {
      result.branches.push_back(WholeBranch(std::make_shared<Circle>(frame, point.u), tangent));
    } else if (point.u >= -kLengthResolution && result.touches.empty()) {
      result.touches.push_back(frame.location);
    }
  }
  return result;
}

// A plane or cylinder that is parallel to the axis of a cylinder.
SurfaceIntersection IntersectAlongAxis(const AnalyticSurface& other, const Cylinder& cylinder) {
  // In the cylinder's own frame its section is a circle about the origin, and each point found
  // there stands for a line along the axis.
  const Frame& frame = cylinder.frame;
  Section section{AsUv(frame.ToLocal(other.frame.location))};
  if (const auto* round = other.As<Cylinder>()) {
    section.radius = round->radius;
  } else {
    const Vec3 direction = Unit(Cross(frame.axis, other.frame.axis));
    section.direction = {Dot(direction, frame.reference), Dot(direction, frame.Second())};
  }
  SurfaceIntersection result;
  for (const auto& [point, tangent] : Meet(section, {{}, {}, cylinder.radius})) {
    const Axis line{frame.ToModel(AsVec3(point)), frame.axis};
    result.branches.push_back(WholeBranch(std::make_shared<Line>(line), tangent));
  }
  return result;
}

// A circle if the radii agree.
Branch EllipseBranch(const Frame& frame, double major, double minor) {
  if (major - minor <= 0.1 * kSlack) return WholeBranch(std::make_shared<Circle>(frame, minor));
  return WholeBranch(std::make_shared<Ellipse>(frame, major, minor));
}

Result IntersectPlanes(const Plane& first, const Plane& second) {
  const Vec3 normal = first.frame.axis;
  // Without this the cross product below would have no direction.
  if (AreParallel(normal, second.frame.axis, kAngleResolution)) return SurfaceIntersection{};
  const Vec3 direction = Unit(Cross(normal, second.frame.axis));
  const Vec3 across = Cross(direction, normal);
  // Walks within the first plane, at right angles to the line, until the height over the second is
  // zero. From the origin in z = 0 to the plane x = 2, the height is -2, so the offset is 2.
  const double offset =
      -second.frame.MainAxis().HeightOf(first.frame.location) / Dot(across, second.frame.axis);
  const Axis line{first.frame.location + offset * across, direction};
  return SurfaceIntersection{{WholeBranch(std::make_shared<Line>(line))}};
}

// Equal cylinders whose axes meet have an ellipse in each plane that halves the angle.
Result IntersectEqualCylinders(const Cylinder& first, const Cylinder& second) {
  const Vec3 common = Cross(first.frame.axis, second.frame.axis);
  const Vec3 between = second.frame.location - first.frame.location;
  // The difference in radius and the distance between the axes share one slack. The axes must not
  // be parallel, which IntersectOrdered sees to, or `common` has no direction.
  if (std::abs(first.radius - second.radius) + std::abs(Dot(between, Unit(common))) > kSlack) {
    return std::nullopt;
  }
  const double along = Dot(Cross(between, second.frame.axis), common) / SquaredLength(common);
  const Vec3 centre = first.frame.location + along * first.frame.axis;
  SurfaceIntersection result;
  // The difference and the sum of the axes are the normals of the two halving planes. For axes at
  // right angles, each major radius is 1.414 times the cylinders' radius. If either ellipse is too
  // long, neither is given.
  for (const double sign : {-1, 1}) {
    const Result cut =
        CutCylinder({centre, Unit(first.frame.axis + sign * second.frame.axis)}, first);
    if (!cut) return std::nullopt;
    result.branches.push_back(cut->branches.front());
  }
  return result;
}

// The circles round the tube of a torus that lie on the other surface. They are in the plane
// through the torus's axis in which the other's axis or centre suggests them.
Result FindTubeCircles(const AnalyticSurface& other, const Torus& torus) {
  if (!torus.V().periodic) return std::nullopt;
  const Axis axis = torus.frame.MainAxis();
  Vec3 radial = axis.RadialTo(other.frame.location);
  // The circle's plane must be the other plane itself or at right angles to the other's axis, so
  // the way outwards is at right angles to both axes.
  if (other.As<Plane>() || other.As<Cylinder>() || other.As<Cone>()) {
    radial = Cross(axis.direction, other.frame.axis);
  } else if (Length(radial) <= kSlack) {
    radial = Across(other.frame.axis, axis.direction);
  }
  if (Length(radial) == 0) return std::nullopt;

  // A plane that holds these circles meets the torus nowhere else; a curved surface may.
  SurfaceIntersection result{.complete = other.As<Plane>() != nullptr};
  for (const Vec3 outwards : {Unit(radial), -Unit(radial)}) {
    const Frame frame{axis.location + torus.majorRadius * outwards, Cross(outwards, axis.direction),
                      outwards};
    const auto circle = std::make_shared<Circle>(frame, torus.minorRadius);
    // The direction was only a guess, so a circle counts only if points spread along it lie on the
    // other surface.
    if (std::ranges::all_of(EvenParams(circle->Range(), 7),
                            [&](double t) { return LiesOn(other, circle->Point(t), kSlack); })) {
      // The circle starts at the torus's outermost point, where the torus's own normal is
      // `outwards`, so the normals are compared there.
      const Vec3 normal = other.Normal(ClosestPoint(other, circle->Point(0)).uv);
      result.branches.push_back(WholeBranch(circle, AreParallel(normal, outwards, kTangentSine)));
    }
  }
  return result.branches.empty() ? std::nullopt : Result(result);
}

Result IntersectOrdered(const AnalyticSurface& first, const AnalyticSurface& second) {
  const auto* plane = first.As<Plane>();
  if (plane && second.As<Plane>()) return IntersectPlanes(*plane, *second.As<Plane>());
  // Must come before the cases below: CutCone, for one, needs a plane that is tilted against the
  // cone's axis. Coaxial surfaces that miss each other end here too, as a result without branches
  // still counts as a value.
  if (Result coaxial = IntersectCoaxial(first, second)) return coaxial;
  if (const auto* cylinder = second.As<Cylinder>()) {
    const bool alongAxis = plane
                               ? std::abs(Dot(plane->frame.axis, second.frame.axis)) <= kAngleSlack
                               : AreParallel(first.frame.axis, second.frame.axis, kAngleSlack);
    if (alongAxis) return IntersectAlongAxis(first, *cylinder);
    return plane ? CutCylinder(plane->frame.MainAxis(), *cylinder)
                 : IntersectEqualCylinders(*first.As<Cylinder>(), *cylinder);
  }
  if (const auto* cone = second.As<Cone>()) {
    if (plane) return CutCone(plane->frame.MainAxis(), *cone);
    if (const auto* cylinder = first.As<Cylinder>()) return IntersectAlongRuling(*cylinder, *cone);
    return IntersectAlongRuling(*first.As<Cone>(), *cone);
  }
  if (const auto* torus = second.As<Torus>()) return FindTubeCircles(first, *torus);
  return std::nullopt;
}

}  // namespace

Result CutCylinder(const Axis& plane, const Cylinder& cylinder) {
  const Axis axis = cylinder.frame.MainAxis();
  const double cosine = Dot(plane.direction, axis.direction);
  const double major = cylinder.radius / std::abs(cosine);
  const double height = -plane.HeightOf(axis.location) / cosine;
  // A plane along the axis has a cosine of zero and an infinite `major`, so it is turned away here
  // as well.
  if (std::max(major, std::abs(height)) > kLongestEllipse) return std::nullopt;
  // The reference is the direction of the cylinder's axis as projected onto the plane, along which
  // the ellipse is longest.
  const Frame frame{axis.location + height * axis.direction, plane.direction,
                    Unit(Cross(plane.direction, Unit(Cross(axis.direction, plane.direction))))};
  return SurfaceIntersection{{EllipseBranch(frame, major, cylinder.radius)}};
}

Result CutCone(const Axis& plane, const Cone& cone) {
  const Vec3 apex = cone.Apex();
  // The way the plane's normal leans from the cone's axis. Angles count from here, which makes the
  // section symmetrical about angle 0.
  const Vec3 side = Unit(Across(plane.direction, cone.frame.axis));
  const Frame tilt{apex, cone.frame.axis, side};
  const auto ruling = [&](double angle) {
    return std::cos(cone.halfAngle) * tilt.axis + std::sin(cone.halfAngle) * tilt.Radial(angle);
  };
  // The cosine of the angle about the axis at which a ruling is parallel to the plane.
  const double level = -Dot(plane.direction, tilt.axis) / (cone.slope * Dot(plane.direction, side));
  const double apexHeight = plane.HeightOf(apex);

  SurfaceIntersection result;
  // With the apex in the plane only rulings or the apex itself can be left. A plane through the
  // cone's axis has level 0, so its rulings are at plus and minus 90 degrees.
  if (std::abs(apexHeight) <= kSlack) {
    const auto addRuling = [&](double angle, bool tangent) {
      result.branches.push_back(
          {std::make_shared<Line>(Axis{apex, ruling(angle)}), {0, kUnboundedExtent}, tangent});
    };
    if (std::abs(std::abs(level) - 1) <= kAngleSlack) {
      addRuling(level > 0 ? 0 : kPi, true);
    } else if (std::abs(level) < 1) {
      addRuling(std::acos(level), false);
      addRuling(-std::acos(level), false);
    } else {
      result.touches.push_back(apex);
    }
    return result;
  }
  // These are the parabola and the hyperbola. Beyond them every ruling leans to the same side of
  // the plane, so `first` and `second` agree in sign.
  if (std::abs(level) <= 1) return std::nullopt;
  const double first = -apexHeight / Dot(plane.direction, ruling(0));
  const double second = -apexHeight / Dot(plane.direction, ruling(kPi));
  // The plane passes behind the apex, where the cone does not reach, so having no branches is the
  // answer.
  if (first < 0) return result;
  if (std::max(first, second) > kLongestEllipse) return std::nullopt;
  const Vec3 half = 0.5 * (first * ruling(0) - second * ruling(kPi));
  const Frame frame{apex + first * ruling(0) - half, plane.direction, Unit(half)};
  // With distances 2 and 8 and a half angle of 30 degrees, the minor radius is 4 * 0.5 = 2 and the
  // major is the root of 13, about 3.61.
  const double minor = std::sqrt(first * second) * std::sin(cone.halfAngle);
  result.branches.push_back(EllipseBranch(frame, Length(half), minor));
  return result;
}

SurfaceIntersection IntersectByFormula(const Surface& first, const Surface& second) {
  if (!first.IsAnalytic() || !second.IsAnalytic()) return {.complete = false};
  // Equal kinds are not swapped, so this recurs once at most.
  if (first.Kind() > second.Kind()) return IntersectByFormula(second, first);
  return IntersectOrdered(static_cast<const AnalyticSurface&>(first),
                          static_cast<const AnalyticSurface&>(second))
      .value_or(SurfaceIntersection{.complete = false});
}

}  // namespace standin
