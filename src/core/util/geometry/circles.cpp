/*
 * Builds circles from points and finds where circles meet points, lines, planes and each other.
 * Most constructions reduce to a foot point and half a chord, whose length follows from
 * Pythagoras. A near touch is reported as one point and a clear crossing as two, with the
 * tolerances tested before a square root is taken. The general circle and line intersections pass
 * flat cases to their coplanar versions, and the tangent construction also rests on the coplanar
 * circle intersection.
 */
#include "core/util/geometry/circles.h"

#include <cmath>

#include "core/util/geometry/lines_and_planes.h"

namespace mendrix {
namespace {

// Returns true so that callers can end with it or chain it after their conditions. The unused
// second point is zeroed.
bool Meet(MeetingPoints& meeting, const MX_VECTOR_t& point) {
  meeting = {1, {point, {}}};
  return true;
}

bool Meet(MeetingPoints& meeting, const MX_VECTOR_t& first, const MX_VECTOR_t& second) {
  meeting = {2, {first, second}};
  return true;
}

bool Coincide(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return DistanceSquared(a, b) < kLinearResolutionSquared;
}

// Two estimates of the same points, in either order.
bool MatchPoints(const MeetingPoints& a, const MeetingPoints& b, MeetingPoints& meeting) {
  // One circle may just touch the other's plane while the other crosses it, and that is no match.
  if (a.count != b.count) return false;
  const auto& [a1, a2] = a.points;
  const auto& [b1, b2] = b.points;
  if (a.count == 1) return Coincide(a1, b1) && Meet(meeting, Midpoint(a1, b1));
  if (Coincide(a1, b1) && Coincide(a2, b2))
    return Meet(meeting, Midpoint(a1, b1), Midpoint(a2, b2));
  // Swapped order is normal here: CirclePlaneIntersection lays its chord along the cross product
  // of the two normals, which reverses when the circles change roles.
  return Coincide(a1, b2) && Coincide(a2, b1) && Meet(meeting, Midpoint(a1, b2), Midpoint(a2, b1));
}

}  // namespace

bool CircleFromThreePoints(const MX_VECTOR_t& p0, const MX_VECTOR_t& p1, const MX_VECTOR_t& p2,
                           MX_VECTOR_t& centre, double& radius, MX_VECTOR_t* normal) {
  const MX_VECTOR_t chord1 = UnitVector(p1 - p0);
  const MX_VECTOR_t chord2 = UnitVector(p2 - p0);
  const MX_VECTOR_t planeNormal = UnitVector(Cross(chord1, chord2));
  // Cleared before the first early return, so every failure leaves zeroes.
  centre = {};
  radius = 0.0;
  if (normal) *normal = {};
  if (LengthSquared(planeNormal) < kLinearResolutionSquared) return false;

  MX_VECTOR_t bisectorsMeet{};
  bool parallel = false;
  // Intersects the perpendicular bisectors of two chords, each lying in the plane of the points.
  // For (0,0), (1,0) and (0,1) they meet at (0.5, 0.5), with a radius of about 0.707.
  if (!LineLineIntersection(Midpoint(p0, p1), UnitVector(Cross(chord1, planeNormal)),
                            Midpoint(p0, p2), UnitVector(Cross(chord2, planeNormal)), bisectorsMeet,
                            parallel) ||
      parallel) {
    return false;
  }
  centre = bisectorsMeet;
  // The mean of the three distances spreads the rounding error over the points.
  radius = (Distance(centre, p0) + Distance(centre, p1) + Distance(centre, p2)) / 3.0;
  if (normal) *normal = planeNormal;
  return true;
}

bool ClosestPointOnCircle(const MX_VECTOR_t& point, const SpaceCircle& circle,
                          MX_VECTOR_t& closest) {
  const MX_VECTOR_t radial =
      ProjectPointOnPlane(point, circle.centre, circle.normal) - circle.centre;
  // From the axis all points of the circle are equally near, and there is no direction to scale.
  if (LengthSquared(radial) < kNullLengthSquared) return false;
  closest = radial * (circle.radius / Length(radial)) + circle.centre;
  return true;
}

bool TangentDirectionsFromPoint(const MX_VECTOR_t& point, const SpaceCircle& circle,
                                MX_VECTOR_t& first, MX_VECTOR_t& second) {
  first = second = {};
  const double distance = Distance(circle.centre, point);
  if (distance - circle.radius < kLinearResolution) return false;

  // Tangent and radius meet at a right angle, so the touching points also lie on a circle of this
  // radius around the point. At distance 5 from a circle of radius 3 the tangents are 4 long. The
  // check above keeps the root real.
  const double tangentLength = std::sqrt(distance * distance - circle.radius * circle.radius);
  MeetingPoints touch;
  CoplanarCircleIntersection(circle, {point, circle.normal, tangentLength}, touch);
  if (touch.count != 2) return false;
  first = UnitVector(touch.points[0] - point);
  second = UnitVector(touch.points[1] - point);
  return true;
}

bool CirclePlaneIntersection(const SpaceCircle& circle, const MX_VECTOR_t& planeOrigin,
                             const MX_VECTOR_t& planeNormal, MeetingPoints& meeting,
                             bool& coplanar) {
  constexpr double kParallelSine = 1e-8;
  meeting = {};
  coplanar = false;
  const MX_VECTOR_t commonLine = Cross(circle.normal, planeNormal);
  const double sine = Length(commonLine);
  const double height = Dot(circle.centre - planeOrigin, planeNormal);
  // The circle's points reach sine * radius above and below its centre. If even the nearest of
  // them is clear of the plane, there is nothing to find.
  if (std::abs(height) - sine * circle.radius > kLinearResolution) return false;
  // The planes are parallel, so there is no common line, and the divisions by sine below must not
  // be reached.
  if (sine < kParallelSine) {
    coplanar = LengthSquared(planeNormal * height) < kLinearResolutionSquared;
    return coplanar;
  }

  // The part of the plane's normal that lies in the circle's plane. Its length is sine, and one
  // step along it raises the height by sine squared, hence the divisor for foot.
  const MX_VECTOR_t uphill = planeNormal - circle.normal * Dot(circle.normal, planeNormal);
  const MX_VECTOR_t foot = circle.centre - uphill * (height / (sine * sine));
  // Measured within the circle's plane. With height 2, sine 0.5 and radius 5, the foot is 4 from
  // the centre and half the chord is 3.
  const double toFoot = height / sine;
  const double depth = circle.radius - std::abs(toFoot);
  if (std::abs(depth) < kLinearResolution) return Meet(meeting, foot);
  // Can still happen after the height test when the planes meet at a shallow angle: with a sine of
  // 0.01, a gap in height is a hundred times as long in the circle's plane.
  if (depth < 0.0) return false;
  const MX_VECTOR_t halfChord =
      UnitVector(commonLine) * std::sqrt(circle.radius * circle.radius - toFoot * toFoot);
  return Meet(meeting, foot + halfChord, foot - halfChord);
}

bool CircleCircleIntersection(const SpaceCircle& a, const SpaceCircle& b, MeetingPoints& meeting) {
  meeting = {};
  MeetingPoints onA;
  MeetingPoints onB;
  bool coplanar = false;
  if (!CirclePlaneIntersection(a, b.centre, b.normal, onA, coplanar)) return false;
  if (coplanar) return CoplanarCircleIntersection(a, b, meeting);
  return CirclePlaneIntersection(b, a.centre, a.normal, onB, coplanar) &&
         MatchPoints(onA, onB, meeting);
}

bool CoplanarCircleIntersection(const SpaceCircle& a, const SpaceCircle& b,
                                MeetingPoints& meeting) {
  meeting = {};
  if (AngleBetween(a.normal, b.normal) > kAngularResolution) return false;
  if (!IsFootAtLinePoint(b.centre, a.centre, a.normal)) return false;

  const double distance = Distance(b.centre, a.centre);
  const double sum = a.radius + b.radius;
  const double difference = a.radius - b.radius;
  const double gapOutside = distance - sum;
  const double gapInside = std::abs(difference) - distance;
  // Also keeps the division by distance below from blowing up for concentric circles.
  if (distance < kLinearResolution || gapOutside > kLinearResolution) return false;

  const MX_VECTOR_t towardsB = (b.centre - a.centre) / distance;
  if (gapOutside > -kLinearResolution) {
    return Meet(meeting, Midpoint(b.centre - towardsB * b.radius, a.centre + towardsB * a.radius));
  }
  // One circle lies wholly inside the other, as with radii 5 and 2 at distance 2, where gapInside
  // is 1.
  if (gapInside > kLinearResolution) return false;
  if (gapInside > -kLinearResolution) {
    // An inner touch lies beyond the smaller circle's centre, seen from the larger one's. With
    // radius 5 at x = 0 and radius 2 at x = 3, both circles reach x = 5.
    const MX_VECTOR_t outwards = a.radius >= b.radius ? towardsB : -towardsB;
    return Meet(meeting, Midpoint(a.centre + outwards * a.radius, b.centre + outwards * b.radius));
  }

  // The signed distance from a's centre to the common chord; difference * sum is the difference of
  // the squared radii. Radii 3 and 4 at distance 5 give (-7 / 5 + 5) / 2 = 1.8, and half the chord
  // is 2.4.
  const double toChord = (difference * sum / distance + distance) / 2;
  const MX_VECTOR_t middle = a.centre + towardsB * toChord;
  const MX_VECTOR_t halfChord =
      Cross(a.normal, towardsB) * std::sqrt(a.radius * a.radius - toChord * toChord);
  // Puts the points back at exactly a's radius, as far as rounding allows.
  const auto ontoA = [&a](const MX_VECTOR_t& point) {
    return a.centre + a.radius * UnitVector(point - a.centre);
  };
  return Meet(meeting, ontoA(middle + halfChord), ontoA(middle - halfChord));
}

bool LineCircleIntersection(const MX_VECTOR_t& origin, const MX_VECTOR_t& direction,
                            const SpaceCircle& circle, MeetingPoints& meeting) {
  constexpr double kExactHitSquared = 1e-60;
  constexpr int kRefinements = 5;
  meeting = {};
  MX_VECTOR_t onLine{};
  bool parallel = false;
  if (!LinePlaneIntersection(origin, direction, circle.centre, circle.normal, onLine, parallel)) {
    return false;
  }
  if (parallel) return CoplanarLineCircleIntersection(origin, direction, circle, meeting);

  MX_VECTOR_t onCircle{};
  if (!ClosestPointOnCircle(onLine, circle, onCircle)) return false;
  // A slanting line passes nearer to the circle than where it crosses the plane.
  if (!(DistanceSquared(onLine, onCircle) < kExactHitSquared)) {
    // Alternates between the nearest point on the line and the nearest on the circle, so the gap
    // does not grow from round to round. Running out of rounds is no failure in itself, since the
    // final test decides.
    for (int round = 0; round < kRefinements; ++round) {
      onLine = ProjectPointOnLine(onCircle, origin, direction);
      if (!ClosestPointOnCircle(onLine, circle, onCircle)) break;
      if (DistanceSquared(onLine, onCircle) < kNullLengthSquared) break;
    }
  }
  return Coincide(onLine, onCircle) && Meet(meeting, Midpoint(onLine, onCircle));
}

bool CoplanarLineCircleIntersection(const MX_VECTOR_t& origin, const MX_VECTOR_t& direction,
                                    const SpaceCircle& circle, MeetingPoints& meeting) {
  meeting = {};
  const MX_VECTOR_t foot = ProjectPointOnLine(circle.centre, origin, direction);
  if (std::abs(Dot(direction, circle.normal)) >= kAngularResolution) return false;
  if (!IsFootAtLinePoint(foot, circle.centre, circle.normal)) return false;

  const double toFoot = Distance(foot, circle.centre);
  const double gap = toFoot - circle.radius;
  if (gap > kLinearResolution) return false;
  if (gap > -kLinearResolution) {
    // Halfway between the foot and the circle.
    const double share = toFoot < kLinearResolution ? 0.0 : circle.radius / toFoot * 0.5;
    // The two weights add up to 1. With share as half of radius / toFoot, this is the mean of the
    // foot and the circle's point in the same direction; a foot at the centre has no direction, so
    // share is 0 there.
    return Meet(meeting, foot * (share + 0.5) + circle.centre * (0.5 - share));
  }
  const MX_VECTOR_t halfChord =
      direction * std::sqrt(circle.radius * circle.radius - toFoot * toFoot);
  return Meet(meeting, foot + halfChord, foot - halfChord);
}

}  // namespace mendrix
