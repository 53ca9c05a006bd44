// Cone and torus candidates on a surface's sample grids, and the starts of their fits.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/shapes/circle_fit.h"
#include "core/fit/shapes/cone_fit.h"
#include "core/fit/shapes/flat_fit.h"
#include "core/fit/shapes/torus_fit.h"
#include "core/simplify/cone_anchor.h"
#include "core/simplify/sampled/candidates.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/vector/angles.h"
#include "core/util/vector/measures.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// Fits a cone or a torus to the sample grids in three stages: a start, free fits and acceptance
// tests. The start comes from the rotation axis in the sample record, or for a cone without one
// from its normals; which method is used depends on the version. The start is refined on the
// coarse points, then on the fine ones, and each pass must stay within tolerance. If the record's
// axis is exact, a refit on that axis may replace the free fit. The candidate is written only
// after the last test, so a refusal leaves it untouched.
constexpr double kLeastConeAngle = 1e-5;
constexpr double kNormalTipsSpread = 0.001;
constexpr double kFlatTipsRatio = 20.0;
constexpr double kCylinderLikeLimit = 1e-4;
constexpr double kProfileCircleSlack = 0.125;
constexpr double kGeneratorAngleSpread = 0.1;
constexpr int kMaxTriples = 4;

bool StartsConeWithoutAxis(int version) { return IsVersionAtLeast(version, Release(38, 0, 0)); }
bool StartsConeOnAxis(int version) { return IsVersionAtLeast(version, Release(37, 1, 0)); }
bool StartsConeByTriples(int version) { return IsVersionAtLeast(version, Release(16, 0, 0)); }
bool RefusesSlenderCones(int version) { return IsVersionAtLeast(version, Release(32, 0, 0)); }
bool MeetsGeneratorsAnywhere(int version) { return IsVersionAtLeast(version, Release(32, 0, 0)); }
bool StartsTorusFromProfile(int version) { return IsVersionAtLeast(version, Release(38, 0, 0)); }
bool ChecksTorusSize(int version) { return IsVersionAtLeast(version, Release(16, 0, 0)); }
double EqualRadiiFactor(int version) {
  return IsVersionAtLeast(version, Release(16, 1, 0)) ? 2.0 : 1.0;
}
double MeridianRadiusSpread(int version) {
  return IsVersionAtLeast(version, Release(16, 0, 0)) ? 6.0 : 3.0;
}

// Every second grid line of the family that did not give the axis, with every second sample:
// rows when the columns gave it.
std::vector<std::vector<MX_VECTOR_t>> OtherFamilyLines(std::span<const MX_VECTOR_t> points, int n,
                                                       bool secondFamily) {
  std::vector<std::vector<MX_VECTOR_t>> lines;
  if (n <= 0 || points.size() < static_cast<std::size_t>(n) * n) return lines;
  for (int line = 0; line < n; line += 2) {
    // With n = 9 this gives 5 lines of 5 samples, at indices 0, 2, 4, 6 and 8. A grid with fewer
    // than n × n points gives no lines at all.
    std::vector<MX_VECTOR_t>& run = lines.emplace_back();
    for (int k = 0; k < n; k += 2)
      run.push_back(points[secondFamily ? k * n + line : line * n + k]);
  }
  return lines;
}

// A line through a run of samples, directed from its first sample towards its last.
bool FitRunLine(std::span<const MX_VECTOR_t> run, LineShape& line, double& largest) {
  if (!FitLine3D(run, line, &largest)) return false;
  if (Dot(run.back() - run.front(), line.direction) < 0.0) line.direction = -line.direction;
  return true;
}

bool FitGenerators(const VHL_SurfSimplifier& simplifier, std::span<const MX_VECTOR_t> points, int n,
                   bool secondFamily, std::vector<LineShape>& generators) {
  generators.clear();
  for (const auto& run : OtherFamilyLines(points, n, secondFamily)) {
    LineShape line{};
    double largest = kFailedDeviation;
    // One line that is not straight within three tolerances fails the whole family, because every
    // generator of a cone is straight. The list may then be partly filled.
    if (!FitRunLine(run, line, largest) || largest > 3.0 * simplifier.tolerance) return false;
    generators.push_back(line);
  }
  return !generators.empty();
}

// The cone's axis as the normal of the plane through the tips of its coarse normals.
bool ConeStartWithoutAxis(const SurfSampleSet& samples, std::span<const MX_VECTOR_t> points,
                          MX_VECTOR_t& point, MX_VECTOR_t& direction, double& halfAngle,
                          double& radius) {
  const auto& normals = samples.coarseNormals;
  // The spread sample indices used below run up to 15, so a full 4 × 4 set of normals is needed.
  if (normals.size() < kCoarseGridSize * kCoarseGridSize) return false;
  PlaneShape tips{};
  Deviation spread;
  std::array<double, 3> eigenvalues{};
  // All unit normals of a cone make the same angle with its axis, so their tips lie on a circle in
  // a plane across the axis. The normal of that plane is the axis direction.
  FitPlane(normals, tips, spread, &eigenvalues);
  // The tips must be flat and also spread out within their plane: against a second eigenvalue of
  // 1.0, a third of 0.04 passes and one of 0.06 is refused.
  if (spread.mean > kNormalTipsSpread || kFlatTipsRatio * eigenvalues[2] > eigenvalues[1]) {
    return false;
  }
  MX_VECTOR_t d = tips.normal;
  double along = 0.0;
  for (const MX_VECTOR_t& normal : normals) along += Dot(d, normal);
  // Turned to the side on which the normals lean. This need not be the way the cone widens;
  // ConeFromMeridianLine settles that at the end.
  if (along < 0.0) d = -d;
  double angles = 0.0;
  for (const MX_VECTOR_t& normal : normals) angles += AngleBetweenDirections(d, normal);
  // The mean angle falls short of a right angle by the cone's half angle: at 10 degrees the
  // normals stand 80 degrees from the axis. A shortfall of 1e-4 rad or less is taken for a
  // cylinder.
  const bool notCylinder =
      std::numbers::pi / 2 - angles / static_cast<double>(normals.size()) > kCylinderLikeLimit;

  std::array<MX_VECTOR_t, kSpreadCoarseSamples.size()> radial{}, flat{};
  for (std::size_t k = 0; k < kSpreadCoarseSamples.size(); ++k) {
    const int i = kSpreadCoarseSamples[k];
    // The double cross product leaves the part of the normal that lies across d, which points
    // straight away from the axis or straight towards it.
    radial[k] = UnitVector(Cross(Cross(d, normals[i]), d));
    // Moved along d into one common plane, where the lines through these points along their radial
    // directions all meet on the axis.
    flat[k] = ProjectPointOnPlane(samples.coarsePoints[i], samples.coarsePoints.front(), d);
  }
  MX_VECTOR_t sum{};
  int count = 0;
  for (std::size_t a = 0; a < radial.size(); ++a) {
    for (std::size_t b = a + 1; b < radial.size(); ++b) {
      // Nearly parallel lines meet at a badly determined point, which would spoil the average. The
      // eight samples give 28 pairs at most.
      if (AngleBetweenDirections(radial[a], radial[b]) <= kOneDegree) continue;
      MX_VECTOR_t qa{}, qb{};
      bool parallel = false;
      LineLineClosestPoints(flat[a], radial[a], flat[b], radial[b], qa, qb, parallel);
      sum += Midpoint(qa, qb);
      ++count;
    }
  }
  if (count == 0) return false;
  point = sum / count;
  direction = d;
  // Needs a point on the axis, whichever one it is; it moves that point along the axis, orients
  // the direction and fills in the half angle and radius.
  ConeFromMeridianLine(points, point, direction, halfAngle, radius);
  // The outputs are already written at this point, even when a near cylinder makes the result
  // false.
  return notCylinder;
}

}  // namespace

bool LegacyConeStart(const VHL_SurfSimplifier& simplifier, std::span<const MX_VECTOR_t> points,
                     int n, bool secondFamily, const MX_VECTOR_t& axisPoint,
                     const MX_VECTOR_t& axisDir, MX_VECTOR_t& point, MX_VECTOR_t& direction,
                     double& halfAngle) {
  std::vector<LineShape> generators;
  if (!FitGenerators(simplifier, points, n, secondFamily, generators)) return false;
  // Ten tolerances bound both how far a generator may pass from the axis and how far apart two
  // apex estimates may lie.
  const double reach = 10.0 * simplifier.tolerance;
  std::vector<MX_VECTOR_t> apexes;
  for (const LineShape& line : generators) {
    MX_VECTOR_t onLine{}, onAxis{};
    bool parallel = false;
    if (LineLineClosestPoints(line.point, line.direction, axisPoint, axisDir, onLine, onAxis,
                              parallel) > reach) {
      return false;
    }
    // A cone's generators cross the axis at the apex. With sampling noise they pass close by it,
    // so the midpoint of the shortest gap stands in for the crossing.
    const MX_VECTOR_t apex = Midpoint(onLine, onAxis);
    for (const MX_VECTOR_t& earlier : apexes) {
      if (DistanceSquared(apex, earlier) >= reach * reach) return false;
    }
    apexes.push_back(apex);
  }
  MX_VECTOR_t sum{};
  for (const MX_VECTOR_t& apex : apexes) sum += apex;
  point = sum / static_cast<double>(apexes.size());
  // The first generator decides the sense of the axis, and the loop below refuses any generator
  // that runs the other way. The half angle therefore comes out at a right angle or less.
  direction = Dot(axisDir, generators.front().direction) < 0.0 ? -axisDir : axisDir;
  std::vector<double> angles;
  for (const LineShape& line : generators) {
    if (Dot(line.direction, direction) < 0.0) return false;
    angles.push_back(AngleBetween(direction, line.direction));
  }
  halfAngle = Mean(angles);
  return true;
}

bool PickGeneratorTriple(std::span<const MX_VECTOR_t> directions, std::vector<bool>& used,
                         std::array<int, 3>& triple) {
  const int count = static_cast<int>(directions.size());
  if (count < 3) return false;
  used.resize(count, false);
  int first = -1, second = -1;
  // Starting below zero lets a pair at angle 0 be taken too, so first stays negative only when
  // fewer than two directions are unused.
  double widest = -1.0;
  for (int a = 0; a < count; ++a) {
    for (int b = a + 1; b < count; ++b) {
      if (used[a] || used[b]) continue;
      const double angle = AngleBetween(directions[a], directions[b]);
      if (angle > widest) {
        widest = angle;
        first = a;
        second = b;
      }
    }
  }
  if (first < 0) return false;
  int third = -1;
  double widestSum = -1.0;
  for (int c = 0; c < count; ++c) {
    if (used[c] || c == first || c == second) continue;
    // The third direction is the one with the largest sum of angles to the chosen pair, which
    // keeps it clear of both and the plane through the three tips well defined.
    const double sum = AngleBetween(directions[c], directions[first]) +
                       AngleBetween(directions[c], directions[second]);
    if (sum > widestSum) {
      widestSum = sum;
      third = c;
    }
  }
  if (third < 0) return false;
  triple = {first, second, third};
  // Marked only once the triple is complete, so a failed call uses up nothing. Repeated calls with
  // the same vector give triples that share no direction.
  used[first] = used[second] = used[third] = true;
  return true;
}

bool AxisFromThreeDirections(const std::array<MX_VECTOR_t, 3>& d, MX_VECTOR_t& axis) {
  // Equals (d1 - d0) × (d2 - d0), the normal of the triangle of tips. For the unit vectors along
  // x, y and z it is (1, 1, 1), which makes the same angle with all three.
  const MX_VECTOR_t normal = Cross(d[0], d[1]) + Cross(d[1], d[2]) + Cross(d[2], d[0]);
  const MX_VECTOR_t side = d[0] + d[1] + d[2];
  // The normal vanishes when the tips coincide or lie on one line, and the sum vanishes when the
  // directions cancel and leave no side to turn to.
  if (LengthSquared(normal) < kLinearResolutionSquared ||
      LengthSquared(side) < kLinearResolutionSquared) {
    return false;
  }
  axis = UnitVector(normal);
  if (Dot(axis, side) < 0.0) axis = -axis;
  return true;
}

bool LegacyConeStartByTriples(const VHL_SurfSimplifier& simplifier,
                              std::span<const MX_VECTOR_t> points, int n, bool secondFamily,
                              const MX_VECTOR_t& axisPoint, const MX_VECTOR_t& axisDir,
                              MX_VECTOR_t& point, MX_VECTOR_t& direction, double& halfAngle) {
  std::vector<LineShape> generators;
  if (!FitGenerators(simplifier, points, n, secondFamily, generators)) return false;
  std::vector<MX_VECTOR_t> directions;
  for (const LineShape& line : generators) {
    // The generators are lines without a preferred sense, so all are turned to the side of the
    // estimated axis; tips on opposite sides would give a wrong plane.
    directions.push_back(Dot(line.direction, axisDir) < 0.0 ? -line.direction : line.direction);
  }
  // One triple for every three generators, between 1 and 4: five generators give 1 and fourteen
  // give 4.
  const int triples = std::clamp(static_cast<int>(directions.size()) / 3, 1, kMaxTriples);
  std::vector<bool> used(directions.size(), false);
  MX_VECTOR_t sum{};
  bool found = false;
  for (int k = 0; k < triples; ++k) {
    std::array<int, 3> triple{};
    if (!PickGeneratorTriple(directions, used, triple)) break;
    MX_VECTOR_t axis{};
    if (!AxisFromThreeDirections(
            {directions[triple[0]], directions[triple[1]], directions[triple[2]]}, axis)) {
      continue;
    }
    // Each axis already points to the side of its own tips, so the triples add up without a sign
    // check.
    sum += axis;
    found = true;
  }
  if (!found || LengthSquared(sum) < kLinearResolutionSquared) return false;
  direction = UnitVector(sum);
  std::vector<MX_VECTOR_t> apexes;
  std::vector<double> angles;
  for (std::size_t i = 0; i < generators.size(); ++i) {
    MX_VECTOR_t onLine{}, onAxis{};
    bool parallel = false;
    // The refined direction is paired with the point of the old estimate, so the new axis turns
    // about that point.
    const double gap = LineLineClosestPoints(generators[i].point, directions[i], axisPoint,
                                             direction, onLine, onAxis, parallel);
    if (!MeetsGeneratorsAnywhere(simplifier.version) && gap >= 10.0 * simplifier.tolerance) {
      return false;
    }
    const double angle = AngleBetween(direction, directions[i]);
    for (const double earlier : angles) {
      // No two generators may differ by more than 0.1 rad, about 6 degrees, in their angle to the
      // axis; on a true cone these angles are all equal.
      if (std::abs(angle - earlier) > kGeneratorAngleSpread) return false;
    }
    angles.push_back(angle);
    apexes.push_back(Midpoint(onLine, onAxis));
  }
  MX_VECTOR_t apexSum{};
  for (const MX_VECTOR_t& apex : apexes) apexSum += apex;
  point = apexSum / static_cast<double>(apexes.size());
  halfAngle = Mean(angles);
  return true;
}

bool ConeStart(const VHL_SurfSimplifier& simplifier, const SurfSampleSet& samples,
               std::span<const MX_VECTOR_t> points, int n, MX_VECTOR_t& point,
               MX_VECTOR_t& direction, double& halfAngle, double& radius) {
  const int version = simplifier.version;
  if (!samples.axisValid) {
    return StartsConeWithoutAxis(version) &&
           ConeStartWithoutAxis(samples, points, point, direction, halfAngle, radius);
  }
  if (StartsConeOnAxis(version)) {
    point = samples.axisPoint;
    direction = samples.axisDir;
    ConeFromMeridianLine(points, point, direction, halfAngle, radius);
    return true;
  }
  // Both older starts return the apex as the point, and the radius there is zero.
  radius = 0.0;
  const auto legacy = StartsConeByTriples(version) ? LegacyConeStartByTriples : LegacyConeStart;
  return legacy(simplifier, points, n, samples.axisFromSecondFamily, samples.axisPoint,
                samples.axisDir, point, direction, halfAngle);
}

bool ConeCandidate(const VHL_SurfSimplifier& simplifier, const SurfSampleSet& samples,
                   Candidate& candidate) {
  const int version = simplifier.version;
  ConeShape cone{};
  if (!ConeStart(simplifier, samples, samples.finePoints, simplifier.sampleCount, cone.point,
                 cone.direction, cone.halfAngle, cone.radius)) {
    return false;
  }
  Deviation deviation;
  // The fit works on the cone in place, so the result on the few coarse points is the start on the
  // fine ones. Afterwards the deviation is that of the fine points.
  for (const auto* points : {&samples.coarsePoints, &samples.finePoints}) {
    if (!WithinTolerance(simplifier, FitCone(*points, cone, deviation), deviation)) return false;
  }
  if (samples.axisExact && RefitsOnExactAxis(version)) {
    ConeShape onAxis = cone;  // the free fit is the start
    Deviation exact;
    const bool fitted = FitConeFixedAxis(samples.finePoints, {samples.axisPoint, samples.axisDir},
                                         version, onAxis, exact);
    // A known axis is worth some accuracy: with a free deviation of 1e-7, the refit is taken below
    // 1e-5. A free fit with deviation 0 stays.
    if (WithinTolerance(simplifier, fitted, exact) &&
        kExactAxisGain * deviation.largest > exact.largest) {
      cone = onAxis;
      deviation = exact;
    }
  }
  // So slender a cone can hardly be told from a cylinder. A negative half angle is refused here as
  // well.
  if (RefusesSlenderCones(version) && cone.halfAngle < kLeastConeAngle) return false;
  MX_VECTOR_t anchor{};
  double radius = 0.0, farRadius = 0.0;
  if (!ReanchorConeOnSamples(samples.finePoints, cone.point, cone.direction, cone.halfAngle,
                             cone.radius, version, anchor, radius, &farRadius)) {
    return false;
  }
  // With a deviation of 0.001 the two end radii must add up to at least 0.04; below that the cone
  // is hardly larger than its own error.
  if (RefusesSlenderCones(version) && kLargeConeRatio * deviation.largest > radius + farRadius) {
    return false;
  }
  candidate.type = MX_CLASS_cone;
  candidate.location = anchor;
  candidate.axis = cone.direction;
  candidate.radius = radius;
  candidate.halfAngle = cone.halfAngle;
  TakeDeviation(candidate, deviation);
  return true;
}

bool TorusStartFromProfile(const VHL_SurfSimplifier&, std::span<const MX_VECTOR_t> points,
                           const MX_VECTOR_t& axisPoint, const MX_VECTOR_t& axisDir,
                           MX_VECTOR_t& centre, MX_VECTOR_t& axis, double& majorRadius,
                           double& minorRadius) {
  const MX_VECTOR_t across = PerpendicularUnitVector(axisDir);
  std::vector<MX_VECTOR_t> meridian;
  meridian.reserve(points.size());
  for (const MX_VECTOR_t& p : points) {
    const MX_VECTOR_t foot = ProjectPointOnLine(p, axisPoint, axisDir);
    // Turns the point about the axis into one half plane, keeping its height and its distance from
    // the axis. All samples of a torus then fall on a single circle of the tube.
    meridian.push_back(foot + across * Distance(p, foot));
  }
  SpaceCircle circle{};
  double largest = kFailedDeviation;
  // The circle may miss by less than an eighth of its radius, so 0.25 at radius 2. This is loose
  // because it only has to yield a start for the fit.
  if (!FitCircle3D(meridian, circle, largest) || !(kProfileCircleSlack * circle.radius > largest)) {
    return false;
  }
  centre = ProjectPointOnLine(circle.centre, axisPoint, axisDir);
  axis = axisDir;
  // A circle of radius 2 centred 5 away from the axis gives major radius 5 and minor radius 2.
  majorRadius = Distance(centre, circle.centre);
  minorRadius = circle.radius;
  return true;
}

bool TorusStartFromCircles(const VHL_SurfSimplifier& simplifier,
                           std::span<const MX_VECTOR_t> points, int n, bool secondFamily,
                           const MX_VECTOR_t& axisPoint, const MX_VECTOR_t& axisDir,
                           MX_VECTOR_t& centre, MX_VECTOR_t& axis, double& majorRadius,
                           double& minorRadius) {
  const double slack = 3.0 * simplifier.tolerance;
  const double spread = MeridianRadiusSpread(simplifier.version) * simplifier.tolerance;
  std::vector<MX_VECTOR_t> centres;
  std::vector<double> radii;
  // The lines that cross the family of axis circles run around the tube, so each should be a
  // circle of the minor radius.
  for (const auto& run : OtherFamilyLines(points, n, secondFamily)) {
    SpaceCircle circle{};
    double largest = kFailedDeviation;
    if (!FitCircle3DVersioned(run, simplifier.version, circle, largest) || largest > slack) {
      return false;
    }
    for (const double earlier : radii) {
      // Compared with every earlier circle, not just the last, so a slow drift of the radius along
      // the torus is refused too.
      if (!(std::abs(circle.radius - earlier) < spread)) return false;
    }
    centres.push_back(circle.centre);
    radii.push_back(circle.radius);
  }
  SpaceCircle spine{};
  double largest = kFailedDeviation;
  // The centres of the tube circles lie on a circle about the axis, and its radius is the major
  // radius.
  if (!FitCircle3DVersioned(centres, simplifier.version, spine, largest) || largest > slack) {
    return false;
  }
  // The axis keeps the estimated direction; the fitted circle supplies the centre, moved onto that
  // axis, and the major radius.
  centre = ProjectPointOnLine(spine.centre, axisPoint, axisDir);
  axis = axisDir;
  majorRadius = spine.radius;
  minorRadius = Mean(radii);
  return true;
}

bool TorusCandidate(const VHL_SurfSimplifier& simplifier, const SurfSampleSet& samples,
                    Candidate& candidate) {
  const int version = simplifier.version;
  if (!samples.axisValid) return false;
  TorusShape torus{};
  const bool started =
      StartsTorusFromProfile(version)
          ? TorusStartFromProfile(simplifier, samples.finePoints, samples.axisPoint,
                                  samples.axisDir, torus.centre, torus.axis, torus.majorRadius,
                                  torus.minorRadius)
          : TorusStartFromCircles(simplifier, samples.finePoints, simplifier.sampleCount,
                                  samples.axisFromSecondFamily, samples.axisPoint, samples.axisDir,
                                  torus.centre, torus.axis, torus.majorRadius, torus.minorRadius);
  if (!started) return false;
  Deviation deviation;
  for (const auto* points : {&samples.coarsePoints, &samples.finePoints}) {
    const bool fitted = FitTorus(*points, torus, deviation);
    // Checked after both passes, so a thin tube is dropped before the fine fit. With a deviation
    // of 0.01 the minor radius must be at least 0.2, which also rules out a negative one.
    if (!WithinTolerance(simplifier, fitted, deviation) ||
        kThinShapeRatio * deviation.largest > torus.minorRadius) {
      return false;
    }
  }
  const bool checksSize = ChecksTorusSize(version);
  if (checksSize && kThinShapeRatio * deviation.largest > std::abs(torus.majorRadius)) {
    return false;
  }
  if (samples.axisExact && RefitsOnExactAxis(version)) {
    TorusShape onAxis = torus;
    Deviation exact;
    const bool fitted = FitTorusFromCircles(samples.finePoints,
                                            {samples.axisPoint, samples.axisDir}, onAxis, exact);
    if (WithinTolerance(simplifier, fitted, exact) &&
        kExactAxisGain * deviation.largest > exact.largest) {
      torus = onAxis;
      deviation = exact;
    }
  }
  // Radii closer than the fit can tell apart may be one value. With factor 2, a deviation of 0.01
  // and radii 5.000 and 5.015, the gap of 0.015 is below 0.02, so a shared radius is tried from
  // 5.0075.
  if (checksSize && EqualRadiiFactor(version) * deviation.largest >
                        std::abs(torus.minorRadius - torus.majorRadius)) {
    MX_VECTOR_t centre = torus.centre;
    MX_VECTOR_t axis = torus.axis;
    double radius = 0.5 * (torus.minorRadius + torus.majorRadius);
    Deviation shared;
    const bool fitted = FitTorusFixedRadius(samples.finePoints, centre, axis, radius, shared);
    // The shared radius may cost up to four times the deviation but has to stay within tolerance;
    // otherwise the torus with two radii is kept.
    if (WithinTolerance(simplifier, fitted, shared) && shared.largest <= 4.0 * deviation.largest) {
      torus = {centre, axis, radius, radius};
      deviation = shared;
    }
  }
  candidate.type = MX_CLASS_torus;
  TakeTorus(candidate, torus, deviation);
  return true;
}

}  // namespace mendrix
