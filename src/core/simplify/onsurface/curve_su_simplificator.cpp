/*
 * Fits lines and arcs to samples of a curve on a plane, cylinder, cone, sphere or torus. The
 * samples go through ToSurfaceSpace first and the fits expect them in that space, but the lines
 * and arcs returned are in model space. FitCircle gives the starting circle that FitArc refines,
 * so it has to succeed first. The return value tells whether the calculation worked, and `ok`
 * whether a shape was found. An arc turns counterclockwise about its axis, which is reversed where
 * the run goes the other way.
 */
#include "core/simplify/onsurface/curve_su_simplificator.h"

#include <array>
#include <cmath>

#include "api/version.h"
#include "core/fit/shapes/flat_fit.h"
#include "core/fit/shapes/plane_circle_fit.h"
#include "core/fit/shapes/section_fit.h"
#include "core/fit/shapes/sphere_fit.h"
#include "core/fit/shapes/torus_arc_fit.h"
#include "core/util/geometry/circles.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/vector/angles.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr double kLengthShare = 0.05;  // a fit must also stay within this share of its length
constexpr double kNearlyCollinear = 5.0;
constexpr double kGreatCircleShare = 0.95;
// Five samples allow exactly four of the triples below, so all four must then give a circle. Four
// samples allow two, which is too few.
constexpr int kFewestCircleSuccesses = 4;
// Places in the order sorted along the chord, not in the order of the run.
constexpr std::array<std::array<int, 3>, 8> kSampleTriples{
    {{0, 2, 4}, {1, 3, 5}, {0, 2, 5}, {0, 3, 5}, {0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {3, 4, 5}}};

bool RefusesHugePlaneArcs(int version) { return IsVersionAtLeast(version, Release(34, 1, 7)); }

// Angle in [0, 2 pi), and 0 at the origin, where there is no direction. For (0, -1), atan2 gives
// -pi/2 and the result is 3 pi/2.
double AngleOf(double x, double y) {
  if (std::abs(x) < kAngularResolution && std::abs(y) < kAngularResolution) return 0.0;
  double angle = std::atan2(y, x);
  // Without this, an angle a hair below zero would become almost a full turn, far from its
  // neighbour a hair above.
  if (std::abs(angle) < kAngularResolution) return 0.0;
  return angle < 0.0 ? angle + kFullTurn : angle;
}

// Length and sense of a line along the run from its first point to its last.
void OrientAlongRun(SegmentLine& line, double start, double end) {
  line.length = end - start;
  if (line.length < 0.0) {
    line.length = -line.length;
    line.direction = -line.direction;
  }
}

void JudgeLine(const SegmentLine& line, bool& ok) {
  // A deviation of 0.02 needs a length above 0.4. A line of zero length fails even with no
  // deviation, because the comparison is strict.
  ok = kLengthShare * line.length > line.deviation;
}

// Sweep and sense of the run about the arc's axis, in the coordinates that `coordinates` gives.
template <class Coordinates>
void SweepOfRun(std::span<const MX_VECTOR_t> points, const Coordinates& coordinates, bool closed,
                double& sweep, bool& counterClockwise) {
  const std::size_t n = points.size();
  const auto through = [&](std::size_t i, std::size_t j, std::size_t k) {
    double x[3], y[3];
    const std::size_t at[3] = {i, j, k};
    for (int m = 0; m < 3; ++m) coordinates(points[at[m]], x[m], y[m]);
    ArcSweepThroughPoints(x, y, sweep, counterClockwise);
  };
  if (closed && n >= 4) {
    // The ends coincide on a closed run, so the last sample says nothing about the sense. Samples
    // a third apart do: 0, 5 and 10 of 15. The sweep found from them is then replaced by a full
    // turn.
    through(0, n / 3, 2 * n / 3);
    sweep = kFullTurn;
  } else if (closed) {
    sweep = kFullTurn;
    // Too few samples to tell the sense, so counterclockwise is assumed.
    counterClockwise = true;
  } else {
    // The middle sample decides which way round the arc goes between its ends. With 15 samples
    // these are 0, 7 and 14.
    through(0, n / 2, n - 1);
  }
}

// The arc of a cone, sphere or torus as the fit found it, given its sweep and sense.
bool FinishSpaceArc(std::span<const MX_VECTOR_t> points, const SpaceCircle& circle,
                    double deviation, double tolerance, SegmentArc& arc, bool& ok) {
  // Not a failure, just no arc: `ok` is still false from StartArc, which the caller must have run
  // first.
  if (deviation > tolerance) return true;
  const MX_VECTOR_t& c = circle.centre;
  MX_VECTOR_t axis = circle.normal;
  const MX_VECTOR_t x = PerpendicularUnitVector(axis);
  // Axis cross x, in this order, makes growing angles counterclockwise about the axis. Swapping
  // the two would reverse the sense found below.
  const MX_VECTOR_t y = UnitVector(Cross(axis, x));
  const bool closed = DistanceSquared(points.front(), points.back()) < kLinearResolutionSquared;
  double sweep = 0.0;
  bool counterClockwise = true;
  SweepOfRun(
      points,
      [&](const MX_VECTOR_t& p, double& u, double& v) {
        u = Dot(p - c, x);
        v = Dot(p - c, y);
      },
      closed, sweep, counterClockwise);
  // Turned after the sweep is measured, since x and y were built on the old axis.
  if (!counterClockwise) axis = -axis;
  arc = {c, axis, circle.radius, sweep * circle.radius, deviation};
  ok = kLengthShare * arc.length > arc.deviation;
  return true;
}

// Run before a fit has its first chance to return, so that leaving early means no arc, with zero
// length, and not old values.
void StartArc(SegmentArc& arc, bool& ok) {
  arc.length = 0.0;
  arc.deviation = kFailedDeviation;
  ok = false;
}

void StartLine(SegmentLine& line, bool& ok) {
  line.length = 0.0;
  line.deviation = kFailedDeviation;
  ok = false;
}

}  // namespace

// Sweep from a0 to a2 by way of a1, for angles in [0, 2 pi). The order of the three shows whether
// the run crosses the zero angle, in which case a full turn is added. A middle angle equal to the
// first is read as clockwise.
void ArcSweepAngle(double a0, double a1, double a2, double& sweep, bool& counterClockwise) {
  if (a1 > a0) {
    if (a2 > a1) {
      sweep = a2 - a0;
      counterClockwise = true;
    } else if (a2 > a0) {
      // Clockwise through zero: 1, 3, 2 goes down from 1 past zero to 3 and on to 2, a sweep of 1
      // + 6.283 - 2 = 5.283.
      sweep = a0 + kFullTurn - a2;
      counterClockwise = false;
    } else {
      // Counterclockwise through zero after the middle: 3, 5, 1 sweeps 1 + 6.283 - 3 = 4.283.
      sweep = a2 + kFullTurn - a0;
      counterClockwise = true;
    }
  } else if (a2 > a0) {
    sweep = a0 - a2 + kFullTurn;
    counterClockwise = false;
  } else if (a2 > a1) {
    // Counterclockwise through zero before the middle: 6, 0.2, 0.5 sweeps 0.5 - 6 + 6.283 = 0.783.
    sweep = a2 - a0 + kFullTurn;
    counterClockwise = true;
  } else {
    sweep = a0 - a2;
    counterClockwise = false;
  }
}

// The coordinates must be taken from the arc's centre, because the angles are measured about the
// origin.
void ArcSweepThroughPoints(const double x[3], const double y[3], double& sweep,
                           bool& counterClockwise) {
  ArcSweepAngle(AngleOf(x[0], y[0]), AngleOf(x[1], y[1]), AngleOf(x[2], y[2]), sweep,
                counterClockwise);
}

// Sorts the keys in place and carries the tags along, so the tags end up as the sorted order of
// the items. Equal keys may change their relative order. Lists of unequal length are refused
// untouched.
bool HeapSortByKey(std::vector<double>& keys, std::vector<int>& tags, bool ascending) {
  if (keys.size() != tags.size()) return false;
  const int n = static_cast<int>(keys.size());
  // Builds the heap by lifting each new key past its parents. For an ascending sort the largest
  // key comes to the front.
  for (int i = 1; i < n; ++i) {
    for (int child = i; child > 0;) {
      const int parent = (child - 1) / 2;
      if ((keys[child] > keys[parent]) != ascending) break;
      std::swap(keys[child], keys[parent]);
      std::swap(tags[child], tags[parent]);
      child = parent;
    }
  }
  // Moves the front key to the end of the shrinking heap, then sinks the key displaced from there.
  // Keys 3, 1, 2 become 2, 1, 3 and then 1, 2, 3.
  for (int i = n - 1; i >= 1; --i) {
    const double savedKey = keys[i];
    const int savedTag = tags[i];
    keys[i] = keys[0];
    tags[i] = tags[0];
    int hole = 0;
    for (int child = 1; child < i; child = 2 * hole + 1) {
      if (child + 1 < i && (keys[child + 1] > keys[child]) == ascending) ++child;
      if ((keys[child] > savedKey) != ascending) break;
      keys[hole] = keys[child];
      tags[hole] = tags[child];
      hole = child;
    }
    keys[hole] = savedKey;
    tags[hole] = savedTag;
  }
  return true;
}

// Averages the circles through several triples of samples, which gives a start for a finer fit and
// not a measured result. Samples that are too few, coincident or collinear leave `ok` false, yet
// the call still succeeds.
bool EstimateCircleFromSamples(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centre,
                               MX_VECTOR_t& normal, double& radius, bool& ok) {
  ok = false;
  if (points.empty()) return true;
  const MX_VECTOR_t& p0 = points.front();
  const MX_VECTOR_t& pm = points[points.size() / 2];
  const MX_VECTOR_t& pn = points.back();
  MX_VECTOR_t middle{}, chord{};
  // On a closed run the first and last samples coincide and give no chord, so the middle sample
  // stands in for one of them. If all three coincide, no circle is sought.
  if (DistanceSquared(p0, pn) >= kLinearResolutionSquared) {
    middle = Midpoint(p0, pn);
    chord = UnitVector(pn - p0);
  } else if (DistanceSquared(p0, pm) >= kLinearResolutionSquared) {
    middle = Midpoint(pm, p0);
    chord = UnitVector(pm - p0);
  } else if (DistanceSquared(pn, pm) >= kLinearResolutionSquared) {
    middle = Midpoint(pm, pn);
    chord = UnitVector(pn - pm);
  } else {
    return true;
  }
  std::vector<double> keys;
  std::vector<int> order;
  for (int i = 0; i < static_cast<int>(points.size()); ++i) {
    // Position along the chord. Sorting by it spreads a triple's samples along the chord even
    // where the run doubles back.
    keys.push_back(Dot(points[i] - middle, chord));
    order.push_back(i);
  }
  const bool sorted = HeapSortByKey(keys, order, true);
  MX_VECTOR_t centres{}, normals{};
  double radii = 0.0;
  int found = 0;
  for (const auto& triple : kSampleTriples) {
    if (triple[2] >= static_cast<int>(order.size())) continue;
    MX_VECTOR_t c{}, n{};
    double r = 0.0;
    if (!CircleFromThreePoints(points[order[triple[0]]], points[order[triple[1]]],
                               points[order[triple[2]]], c, r, &n)) {
      continue;
    }
    centres += c;
    radii += r;
    // The normal's sign depends on the order of the three points, so it is turned to agree with
    // the sum so far; opposite normals would otherwise cancel. The first meets a zero sum and is
    // taken as it is.
    normals += Dot(n, normals) < 0.0 ? -n : n;
    ++found;
  }
  if (found >= kFewestCircleSuccesses) {
    centre = centres / found;
    radius = radii / found;
    normal = UnitVector(normals);
    ok = true;
  }
  return sorted;
}

// The base finds nothing.
bool CurveSuSimplificator::ToSurfaceSpace(std::span<const MX_VECTOR_t> points,
                                          std::vector<MX_VECTOR_t>& working) const {
  // The points are passed on unchanged, so a surface that keeps this version is fitted in model
  // space.
  working.assign(points.begin(), points.end());
  return true;
}

// Reports no line but not a failure, so FitCurveSegment goes on to try an arc.
bool CurveSuSimplificator::FitLine(std::span<const MX_VECTOR_t>, SegmentLine& line,
                                   bool& ok) const {
  StartLine(line, ok);
  return true;
}

bool CurveSuSimplificator::FitCircle(std::span<const MX_VECTOR_t>, MX_VECTOR_t&, MX_VECTOR_t&,
                                     double&, bool& ok) const {
  ok = false;
  return true;
}

bool CurveSuSimplificator::FitArc(std::span<const MX_VECTOR_t>, const MX_VECTOR_t&,
                                  const MX_VECTOR_t&, double, SegmentArc& arc, bool& ok) const {
  StartArc(arc, ok);
  return true;
}

// Plane: the working space is (x, y, 0) in the plane's own frame.

CurvePlaneSimplificator::CurvePlaneSimplificator(double tolerance, int version,
                                                 const MX_PLACEMENT_t& basis)
    : CurveSuSimplificator(tolerance, version),
      normal(basis.axis),
      refDirection(basis.ref_direction),
      thirdDirection(UnitVector(Cross(basis.axis, basis.ref_direction))),
      location(basis.location) {}

// Drops the distance from the plane. ToModelSpace undoes this for points that lie on it.
bool CurvePlaneSimplificator::ToSurfaceSpace(std::span<const MX_VECTOR_t> points,
                                             std::vector<MX_VECTOR_t>& working) const {
  working.clear();
  for (const MX_VECTOR_t& p : points) {
    working.push_back({Dot(p - location, refDirection), Dot(p - location, thirdDirection), 0.0});
  }
  return true;
}

MX_VECTOR_t CurvePlaneSimplificator::ToModelSpace(const MX_VECTOR_t& working) const {
  return location + refDirection * working.x + thirdDirection * working.y;
}

bool CurvePlaneSimplificator::FitLine(std::span<const MX_VECTOR_t> points, SegmentLine& line,
                                      bool& ok) const {
  StartLine(line, ok);
  LineShape flat{};
  double largest = kFailedDeviation;
  if (!FitLine2D(points, flat, largest, true)) return false;
  if (largest > tolerance) return true;
  line.deviation = largest;
  // A direction is turned into model space without adding the location, unlike the point on the
  // next line.
  line.direction = refDirection * flat.direction.x + thirdDirection * flat.direction.y;
  line.point = ToModelSpace(flat.point);
  // Measured in the flat frame, where both the samples and flat.point lie. line.point is already
  // in model space and cannot be mixed with them.
  const double start = Dot(points.front() - flat.point, flat.direction);
  const double end = Dot(points.back() - flat.point, flat.direction);
  OrientAlongRun(line, start, end);
  JudgeLine(line, ok);
  return true;
}

bool CurvePlaneSimplificator::FitCircle(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centre,
                                        MX_VECTOR_t& circleNormal, double& radius, bool& ok) const {
  if (!EstimateCircleFromSamples(points, centre, circleNormal, radius, ok)) return false;
  if (!ok) return true;
  // The estimate was made from flat samples, but the starting circle is handed on in model space.
  // The estimated normal gives way to the plane's own, which is exact.
  centre = ToModelSpace(centre);
  circleNormal = normal;
  return true;
}

bool CurvePlaneSimplificator::FitArc(std::span<const MX_VECTOR_t> points,
                                     const MX_VECTOR_t& startCentre, const MX_VECTOR_t&,
                                     double startRadius, SegmentArc& arc, bool& ok) const {
  StartArc(arc, ok);
  // Takes the starting centre back into the flat frame, where the samples are.
  const MX_VECTOR_t flatStart{Dot(startCentre - location, refDirection),
                              Dot(startCentre - location, thirdDirection), 0.0};
  PlaneCircle fitted{};
  double largest = kFailedDeviation;
  if (!FitPlaneCircleCore(points, {flatStart, startRadius}, fitted, largest)) return false;
  // From release 34.1.7 on, an arc whose radius exceeds the model size is dropped, however well it
  // fits.
  if (RefusesHugePlaneArcs(version) && fitted.radius > kModelSize) return true;
  if (largest > tolerance) return true;
  const MX_VECTOR_t& c = fitted.centre;
  const bool closed = DistanceSquared(points.front(), points.back()) < kLinearResolutionSquared;
  double sweep = 0.0;
  bool counterClockwise = true;
  SweepOfRun(
      points,
      [&](const MX_VECTOR_t& p, double& u, double& v) {
        u = p.x - c.x;
        v = p.y - c.y;
      },
      closed, sweep, counterClockwise);
  arc = {ToModelSpace(c), counterClockwise ? normal : -normal, fitted.radius, sweep * fitted.radius,
         largest};
  ok = kLengthShare * arc.length > arc.deviation;
  return true;
}

// Cylinder: the working space is (angle, height, 0), the angle in [0, 2 pi) and not scaled.

CurveCylSimplificator::CurveCylSimplificator(double tolerance, int version,
                                             const MX_PLACEMENT_t& basis, double radius)
    : CurveSuSimplificator(tolerance, version),
      axis(basis.axis),
      location(basis.location),
      refDirection(basis.ref_direction),
      thirdDirection(UnitVector(Cross(basis.axis, basis.ref_direction))),
      radius(radius) {}

bool CurveCylSimplificator::ToSurfaceSpace(std::span<const MX_VECTOR_t> points,
                                           std::vector<MX_VECTOR_t>& working) const {
  working.clear();
  for (const MX_VECTOR_t& p : points) {
    const MX_VECTOR_t d = p - location;
    // On a cylinder of radius 2, a point 2 along thirdDirection and 3 up the axis becomes (pi/2,
    // 3, 0). The radius is left out, so ToModelSpace has to multiply by it.
    working.push_back({AngleOf(Dot(d, refDirection), Dot(d, thirdDirection)), Dot(d, axis), 0.0});
  }
  return true;
}

MX_VECTOR_t CurveCylSimplificator::ToModelSpace(const MX_VECTOR_t& working) const {
  return location + axis * working.y +
         (refDirection * std::cos(working.x) + thirdDirection * std::sin(working.x)) * radius;
}

bool CurveCylSimplificator::FitLine(std::span<const MX_VECTOR_t> points, SegmentLine& line,
                                    bool& ok) const {
  StartLine(line, ok);
  LineShape ruling{};
  double largest = kFailedDeviation;
  // Starts from the ruling at angle zero. The samples are angles and heights, which `inParams`
  // says.
  if (!FitCylinderLine(points, {location, axis, radius}, location + refDirection * radius, ruling,
                       largest, /*closedForm=*/true, /*inParams=*/true, &refDirection)) {
    return false;
  }
  if (largest > tolerance) return true;
  line.point = ruling.point;
  line.direction = ruling.direction;
  line.deviation = largest;
  // Heights serve as positions along the ruling, since it runs parallel to the axis. This relies
  // on the fitted direction pointing the same way as the axis.
  OrientAlongRun(line, points.front().y, points.back().y);
  JudgeLine(line, ok);
  return true;
}

bool CurveCylSimplificator::FitCircle(std::span<const MX_VECTOR_t>, MX_VECTOR_t& centre,
                                      MX_VECTOR_t& normal, double& circleRadius, bool& ok) const {
  // The samples are not needed: the axis and radius are known, and FitArc is left to find the
  // height.
  centre = location;
  normal = axis;
  circleRadius = radius;
  ok = true;
  return true;
}

bool CurveCylSimplificator::FitArc(std::span<const MX_VECTOR_t> points,
                                   const MX_VECTOR_t& startCentre, const MX_VECTOR_t&, double,
                                   SegmentArc& arc, bool& ok) const {
  StartArc(arc, ok);
  SpaceCircle circle{};
  double largest = kFailedDeviation;
  if (!FitCylinderArc(points, {location, axis, radius}, startCentre, circle, largest,
                      /*closedForm=*/true, /*inParams=*/true)) {
    return false;
  }
  if (largest > tolerance) return true;
  const std::size_t n = points.size();
  // Compares angles alone, as the heights play no part in closing the circle.
  const bool closed = std::abs(points.front().x - points.back().x) < kAngularResolution;
  double sweep = kFullTurn;
  bool counterClockwise = true;
  if (closed && n >= 4) {
    // x already holds the angle about the axis, so no coordinates need converting as they do in
    // SweepOfRun.
    ArcSweepAngle(points[0].x, points[n / 3].x, points[2 * n / 3].x, sweep, counterClockwise);
    sweep = kFullTurn;
  } else if (!closed) {
    ArcSweepAngle(points[0].x, points[n / 2].x, points[n - 1].x, sweep, counterClockwise);
  }
  // Uses the cylinder's exact radius. With radius 2 and angles 0.5, 1 and 1.5, the sweep is 1 and
  // the length 2, so the deviation must stay under 0.1.
  arc = {circle.centre, counterClockwise ? axis : -axis, radius, sweep * radius, largest};
  ok = kLengthShare * arc.length > arc.deviation;
  return true;
}

// Cone.

CurveConeSimplificator::CurveConeSimplificator(double tolerance, int version,
                                               const MX_PLACEMENT_t& basis, double semiAngle,
                                               double radius)
    : CurveSuSimplificator(tolerance, version),
      axis(basis.axis),
      location(basis.location),
      semiAngle(semiAngle),
      radius(radius) {}

bool CurveConeSimplificator::FitLine(std::span<const MX_VECTOR_t> points, SegmentLine& line,
                                     bool& ok) const {
  StartLine(line, ok);
  LineShape start{};
  double largest = kFailedDeviation;
  // A free line in space comes first: it turns away runs that are not straight and gives
  // FitConeLine a point to start from. The deviation is then tested again for the ruling, which
  // has less freedom.
  if (!FitLine3D(points, start, &largest, true)) return false;
  if (largest > tolerance) return true;
  LineShape ruling{};
  if (!FitConeLine(points, {location, axis, semiAngle, radius}, start.point, ruling, largest)) {
    return false;
  }
  if (largest > tolerance) return true;
  line.point = ruling.point;
  line.direction = ruling.direction;
  line.deviation = largest;
  // Positions are taken along the ruling itself, because it is inclined to the axis and heights
  // would come out too short.
  OrientAlongRun(line, Dot(points.front() - ruling.point, ruling.direction),
                 Dot(points.back() - ruling.point, ruling.direction));
  JudgeLine(line, ok);
  return true;
}

bool CurveConeSimplificator::FitCircle(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& centre,
                                       MX_VECTOR_t& normal, double& circleRadius, bool& ok) const {
  ok = false;
  if (points.size() < 3) return true;
  PlaneShape plane{};
  Deviation deviation;
  if (!FitPlane(points, plane, deviation)) return false;
  // The plane serves to turn away runs that are not flat and to place the centre. Its normal is
  // not used, since a circle about the cone's axis is wanted.
  if (deviation.largest > tolerance) return true;
  centre = ProjectPointOnLine(plane.point, location, axis);
  normal = axis;
  // The cone's radius at that height. With radius 5 at the location, a half angle of 45 degrees
  // and a height of 2, it is 2 * 1 + 5 = 7.
  circleRadius = Dot(centre - location, axis) * std::tan(semiAngle) + radius;
  ok = true;
  return true;
}

bool CurveConeSimplificator::FitArc(std::span<const MX_VECTOR_t> points,
                                    const MX_VECTOR_t& startCentre, const MX_VECTOR_t&, double,
                                    SegmentArc& arc, bool& ok) const {
  StartArc(arc, ok);
  SpaceCircle circle{};
  double largest = kFailedDeviation;
  if (!FitConeArc(points, {location, axis, semiAngle, radius}, startCentre, circle, largest,
                  /*closedForm=*/false, /*inParams=*/false)) {
    return false;
  }
  return FinishSpaceArc(points, circle, largest, tolerance, arc, ok);
}

// Sphere.

CurveSphereSimplificator::CurveSphereSimplificator(double tolerance, int version,
                                                   const MX_VECTOR_t& centre, double radius)
    : CurveSuSimplificator(tolerance, version), centre(centre), radius(radius) {}

bool CurveSphereSimplificator::FitCircle(std::span<const MX_VECTOR_t> points,
                                         MX_VECTOR_t& circleCentre, MX_VECTOR_t& normal,
                                         double& circleRadius, bool& ok) const {
  ok = false;
  PlaneShape plane{};
  Deviation deviation;
  std::array<double, 3> eigenvalues{};
  if (!FitPlane(points, plane, deviation, &eigenvalues)) return false;
  if (deviation.largest > tolerance) return true;
  if (eigenvalues[2] * kNearlyCollinear > eigenvalues[1]) {
    // Nearly straight: the great circle through the points.
    LineShape line{};
    // The plane through nearly straight samples is poorly determined, so it is not used. If no
    // line can be fitted either, the result is no circle rather than a failure.
    if (!FitLine3D(points, line)) return true;
    circleCentre = centre;
    circleRadius = radius;
    // Perpendicular both to the line and to the radius towards it, so the circle's plane holds the
    // line and the sphere's centre.
    normal = UnitVector(Cross(UnitVector(line.point - centre), line.direction));
    ok = true;
    return true;
  }
  // A plane cuts a sphere in a circle centred at the foot of the perpendicular from the sphere's
  // centre.
  circleCentre = ProjectPointOnPlane(centre, plane.point, plane.normal);
  // Points from the sphere's centre towards the circle. The shift below depends on this sign.
  normal = Dot(plane.normal, circleCentre - centre) > 0.0 ? plane.normal : -plane.normal;
  double offsetSquared = DistanceSquared(circleCentre, centre);
  const double limit = kGreatCircleShare * radius * radius;
  // Keeps the starting circle from shrinking to nothing, and the square root below from going
  // negative when the plane misses the sphere. For radius 10 the limit is 95: a plane 9.9 away
  // gives 98.01, so the centre moves in to 9.747 and the radius becomes 2.236.
  if (offsetSquared > limit) {
    circleCentre = centre + normal * std::sqrt(limit);
    offsetSquared = limit;
  }
  circleRadius = std::sqrt(radius * radius - offsetSquared);
  ok = true;
  return true;
}

bool CurveSphereSimplificator::FitArc(std::span<const MX_VECTOR_t> points,
                                      const MX_VECTOR_t& startCentre,
                                      const MX_VECTOR_t& startNormal, double startRadius,
                                      SegmentArc& arc, bool& ok) const {
  StartArc(arc, ok);
  SpaceCircle circle{};
  double largest = kFailedDeviation;
  // Unlike the cylinder and cone, the sphere has no fixed axis, so the starting normal and radius
  // are passed on as well.
  if (!FitSphereCircle(points, {centre, radius}, {startCentre, startNormal, startRadius}, circle,
                       largest)) {
    return false;
  }
  return FinishSpaceArc(points, circle, largest, tolerance, arc, ok);
}

// Torus.

CurveTorusSimplificator::CurveTorusSimplificator(double tolerance, int version,
                                                 const MX_PLACEMENT_t& basis, double majorRadius,
                                                 double minorRadius)
    : CurveSuSimplificator(tolerance, version),
      centre(basis.location),
      axis(basis.axis),
      majorRadius(majorRadius),
      minorRadius(minorRadius) {}

bool CurveTorusSimplificator::FitCircle(std::span<const MX_VECTOR_t> points,
                                        MX_VECTOR_t& circleCentre, MX_VECTOR_t& normal,
                                        double& circleRadius, bool& ok) const {
  ok = false;
  PlaneShape plane{};
  Deviation deviation;
  if (!FitPlane(points, plane, deviation)) return false;
  // Flatness is tested first because the estimate would average circles even from samples that do
  // not share a plane. The fitted plane itself is not used further.
  if (deviation.largest > tolerance) return true;
  return EstimateCircleFromSamples(points, circleCentre, normal, circleRadius, ok);
}

bool CurveTorusSimplificator::FitArc(std::span<const MX_VECTOR_t> points,
                                     const MX_VECTOR_t& startCentre, const MX_VECTOR_t& startNormal,
                                     double startRadius, SegmentArc& arc, bool& ok) const {
  StartArc(arc, ok);
  SpaceCircle circle{};
  double largest = kFailedDeviation;
  // Refines all three starting values, so it depends on FitCircle having set them.
  if (!FitTorusArc(points, {centre, axis, majorRadius, minorRadius},
                   {startCentre, startNormal, startRadius}, circle, largest)) {
    return false;
  }
  return FinishSpaceArc(points, circle, largest, tolerance, arc, ok);
}

}  // namespace mendrix
