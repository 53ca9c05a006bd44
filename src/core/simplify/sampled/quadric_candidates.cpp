// Plane, cylinder and sphere candidates on a surface's sample grids, and the pole axis of a sphere.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/shapes/circle_fit.h"
#include "core/fit/shapes/cylinder_fit.h"
#include "core/fit/shapes/flat_fit.h"
#include "core/fit/shapes/sphere_fit.h"
#include "core/simplify/sampled/candidates.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/vector/angles.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using ToMXApi::Surf::EvalWithNormal;

// As a fraction of the radius: a starting circle of radius 10 may miss its flattened points by at
// most 0.5.
constexpr double kCircleStartSlack = 0.05;
// Compared with a squared length, so for unit normals it stands for a sine of 0.0001 between them.
constexpr double kNormalCrossLimit = 1e-8;
// A sine, as PoleScore gives it: no sample direction may come within about 14.5 degrees of either
// pole.
constexpr double kSphereAxisThreshold = 0.25;
constexpr double kLeastAxisMargin = 0.1;
constexpr double kAxisScoreMargin = 0.0001;
constexpr double kInvSqrt2 = 0.7071067811865476;

constexpr std::array<int, 4> kCylinderNormalSamples{0, 6, 9, 15};
constexpr int kMiddleCoarseSample = 5;

// The order matters: FindAxisAroundCentre may stop after entry 2, the last coordinate axis, or
// entry 8, the last face diagonal. Each entry must be a unit vector, or PoleScore no longer gives
// a sine.
constexpr std::array<MX_VECTOR_t, 13> kPoleDirections{{{1, 0, 0},
                                                       {0, 1, 0},
                                                       {0, 0, 1},
                                                       {kInvSqrt2, kInvSqrt2, 0},
                                                       {kInvSqrt2, 0, kInvSqrt2},
                                                       {0, kInvSqrt2, kInvSqrt2},
                                                       {kInvSqrt2, -kInvSqrt2, 0},
                                                       {kInvSqrt2, 0, -kInvSqrt2},
                                                       {0, kInvSqrt2, -kInvSqrt2},
                                                       {-kInvSqrt3, kInvSqrt3, kInvSqrt3},
                                                       {kInvSqrt3, -kInvSqrt3, kInvSqrt3},
                                                       {kInvSqrt3, kInvSqrt3, -kInvSqrt3},
                                                       {kInvSqrt3, kInvSqrt3, kInvSqrt3}}};

// The version gates here and below include the release they name. They pick between methods that
// can give different results, so moving a boundary changes the outcome for the versions in
// between.
bool NormalFromCoarseGrid(int version) { return IsVersionAtLeast(version, Release(38, 0, 0)); }
bool StartsCylinderFromNormals(int version) { return IsVersionAtLeast(version, Release(37, 1, 3)); }
bool TakesExactSphereAxis(int version) { return IsVersionAtLeast(version, Release(32, 0, 7)); }
bool SearchesSphereAxis(int version) { return IsVersionAtLeast(version, Release(38, 0, 0)); }
bool StartsSphereFromCoarseGrid(int version) {
  return IsVersionAtLeast(version, Release(38, 0, 0));
}

// Refused also when the shape is thin for its deviation.
bool IsRoundFit(const VHL_SurfSimplifier& simplifier, bool fitted, const Deviation& d,
                double radius) {
  // The allowed deviation shrinks with the radius, so a small cylinder or sphere can be refused
  // although it is within the tolerance.
  return WithinTolerance(simplifier, fitted, d) && kThinShapeRatio * d.largest <= radius;
}

MX_UV_t BoxPoint(const MX_UVBOX_t& box, double uFraction, double vFraction) {
  return {box.umin + (box.umax - box.umin) * uFraction,
          box.vmin + (box.vmax - box.vmin) * vFraction};
}

// Where the normal line through the first point comes closest to the one through the second.
bool NormalLinesMeet(const MX_VECTOR_t& p0, const MX_VECTOR_t& n0, const MX_VECTOR_t& p1,
                     const MX_VECTOR_t& n1, MX_VECTOR_t& midpoint) {
  MX_VECTOR_t q0{}, q1{};
  bool parallel = false;
  // Sampled normals seldom cross exactly, so the point halfway between the two lines' nearest
  // points serves as the crossing. Parallel lines have no single nearest pair, and the midpoint is
  // then left as it was.
  LineLineClosestPoints(p0, n0, p1, n1, q0, q1, parallel);
  if (parallel) return false;
  midpoint = Midpoint(q0, q1);
  return true;
}

// Crossing the normals at two points of the box, the second formed from the first as it was.
bool CylinderStartFromBox(const SurfSampleSet& samples, MX_VECTOR_t& point, MX_VECTOR_t& direction,
                          double& radius) {
  const MX_UVBOX_t& box = samples.uvBox;
  // Starting a fifth of the way in keeps the first point off the box's edges. For u from 0 to 15,
  // ua is 3 and ub is 7.
  const double ua = box.umin + (box.umax - box.umin) / 5;
  const double va = box.vmin + (box.vmax - box.vmin) / 5;
  const double ub = ua + (box.umax - ua) / 3;
  const double vb = va + (box.vmax - ub) / 3;
  MX_VECTOR_t pa{}, na{}, pb{}, nb{};
  if (EvalWithNormal(samples.surf, ua, va, pa, na) != MX_ERROR_none ||
      EvalWithNormal(samples.surf, ub, vb, pb, nb) != MX_ERROR_none) {
    return false;
  }
  const MX_VECTOR_t c = Cross(na, nb);
  const double cc = LengthSquared(c);
  // Parallel or opposite normals, as at two points along one straight line of a cylinder, give no
  // axis direction, and the division below needs cc above zero.
  if (cc < kLinearResolutionSquared) return false;
  // The distance along the first normal to where, seen along c, it crosses the second. With pa =
  // na = (1, 0, 0) and pb = nb = (0, 1, 0), c is (0, 0, 1) and t is -1, which puts the axis
  // through the origin with radius 1.
  const double t = -Dot(Cross(pa - pb, nb), c) / cc;
  point = pa + na * t;
  direction = UnitVector(c);
  radius = Distance(pa, point);
  // Normals that are only just not parallel pass the test above but can put the axis extremely far
  // away.
  return radius <= kModelSize;
}

// The axis from the cross products of spread coarse normals, and a circle in the plane across it.
bool CylinderStartFromNormals(const SurfSampleSet& samples, MX_VECTOR_t& point,
                              MX_VECTOR_t& direction, double& radius) {
  // The fixed indices below read the normals without a check of their own.
  if (samples.coarseNormals.size() < kCoarseGridSize * kCoarseGridSize) return false;
  MX_VECTOR_t sum{};
  for (std::size_t a = 0; a < kCylinderNormalSamples.size(); ++a) {
    // Four normals make six pairs, and the mean of their cross products evens out the error of a
    // single pair.
    for (std::size_t b = a + 1; b < kCylinderNormalSamples.size(); ++b) {
      MX_VECTOR_t c = Cross(samples.coarseNormals[kCylinderNormalSamples[a]],
                            samples.coarseNormals[kCylinderNormalSamples[b]]);
      if (LengthSquared(c) <= kNormalCrossLimit) continue;
      c = UnitVector(c);
      // A cross product may point either way along the axis. One that opposes the sum so far is
      // turned round, so that the pairs add up instead of cancelling; the first sets the sense.
      sum += Dot(c, sum) < 0.0 ? -c : c;
    }
  }
  // Still zero when no pair of normals differed enough, as on a flat surface.
  if (LengthSquared(sum) < kLinearResolutionSquared) return false;
  const MX_VECTOR_t axis = UnitVector(sum);
  std::vector<MX_VECTOR_t> flat;
  flat.reserve(samples.finePoints.size());
  for (const MX_VECTOR_t& p : samples.finePoints) {
    // Flattened along its axis, a cylinder becomes a circle of the same radius, so a circle fit
    // gives both the radius and a point on the axis.
    flat.push_back(ProjectPointOnPlane(p, samples.finePoints.front(), axis));
  }
  SpaceCircle circle{};
  double largest = kFailedDeviation;
  if (!FitCircle3D(flat, circle, largest)) return false;
  point = circle.centre;
  direction = circle.normal;
  radius = circle.radius;
  // The outputs are already written here, so they hold a usable start only when the result is
  // true.
  return largest <= kCircleStartSlack * circle.radius && circle.radius < kModelSize;
}

// The centre where the normals at three points along the box's diagonal cross.
bool SphereStartFromBox(const SurfSampleSet& samples, MX_VECTOR_t& centre, double& radius) {
  const MX_UVBOX_t& box = samples.uvBox;
  const double ua = box.umin + (box.umax - box.umin) / 7;
  const double va = box.vmin + (box.vmax - box.vmin) / 7;
  // The second point lies about 0.58 of the way from the first to the far corner and the third
  // about 0.48. For u from 0 to 7 they are at 1, 4.46 and 3.86.
  const std::array<MX_UV_t, 3> uvs{
      {{ua, va},
       {ua + (box.umax - ua) / std::sqrt(3.0), va + (box.vmax - va) / std::sqrt(3.0)},
       {ua + (box.umax - ua) / 2.1, va + (box.vmax - va) / 2.1}}};
  std::array<MX_VECTOR_t, 3> p{}, n{};
  for (int i = 0; i < 3; ++i) {
    if (EvalWithNormal(samples.surf, uvs[i].u, uvs[i].v, p[i], n[i]) != MX_ERROR_none) return false;
  }
  MX_VECTOR_t sum{};
  int count = 0;
  // The second point is paired with each of the others; the first and third are never paired. One
  // pair that is not parallel is enough.
  for (const int other : {0, 2}) {
    MX_VECTOR_t midpoint{};
    if (!NormalLinesMeet(p[1], n[1], p[other], n[other], midpoint)) continue;
    sum += midpoint;
    ++count;
  }
  if (count == 0) return false;
  centre = sum / count;
  radius = (Distance(centre, p[1]) + Distance(centre, p[0]) + Distance(centre, p[2])) / 3;
  return true;
}

// The centre is the mean of the near crossings of normals, taken over pairs of spread samples, and
// the radius is the mean distance of the coarse points from it.
bool SphereStartFromCoarseGrid(const SurfSampleSet& samples, MX_VECTOR_t& centre, double& radius) {
  if (samples.coarseNormals.size() < kCoarseGridSize * kCoarseGridSize) return false;
  MX_VECTOR_t sum{};
  int count = 0;
  for (std::size_t a = 0; a < kSpreadCoarseSamples.size(); ++a) {
    for (std::size_t b = a + 1; b < kSpreadCoarseSamples.size(); ++b) {
      const int i = kSpreadCoarseSamples[a], j = kSpreadCoarseSamples[b];
      const MX_VECTOR_t& ni = samples.coarseNormals[i];
      const MX_VECTOR_t& nj = samples.coarseNormals[j];
      MX_VECTOR_t midpoint{};
      // Normals within a degree of each other meet far off, where a small error in either moves
      // the crossing a long way; one such pair could spoil the mean.
      if (AngleBetweenDirections(ni, nj) <= kOneDegree ||
          !NormalLinesMeet(samples.coarsePoints[i], ni, samples.coarsePoints[j], nj, midpoint)) {
        continue;
      }
      sum += midpoint;
      ++count;
    }
  }
  // A nearly flat surface may leave no pair, and then there is no start.
  if (count == 0) return false;
  centre = sum / count;
  double distances = 0.0;
  for (const MX_VECTOR_t& p : samples.coarsePoints) distances += Distance(centre, p);
  radius = distances / (kCoarseGridSize * kCoarseGridSize);
  return true;
}

// The sine of the least angle between the direction and the points' directions, at most 1.
double PoleScore(std::span<const MX_VECTOR_t> directions, const MX_VECTOR_t& axis) {
  // Taking away the part along the axis leaves a length equal to the sine, the same for both
  // poles. For u = (0.6, 0.8, 0) and the x axis it is 0.8. An empty span scores 1.
  double least = 1.0;
  for (const MX_VECTOR_t& u : directions) least = std::min(least, Length(u - axis * Dot(u, axis)));
  return least;
}

}  // namespace

// Fits the fine points directly, with no start needed, then turns the normal to the surface's own
// side.
bool PlaneCandidate(const VHL_SurfSimplifier& simplifier, const SurfSampleSet& samples,
                    Candidate& candidate) {
  // Cleared first, so that a refusal on any path below leaves a candidate without a class and with
  // a failed deviation.
  candidate.type = MX_CLASS_none;
  candidate.maxDeviation = candidate.meanDeviation = kFailedDeviation;
  PlaneShape plane{};
  Deviation deviation;
  if (!WithinTolerance(simplifier, FitPlane(samples.finePoints, plane, deviation), deviation)) {
    return false;
  }
  MX_VECTOR_t reference{};
  if (NormalFromCoarseGrid(simplifier.version)) {
    if (samples.coarseNormals.size() <= kMiddleCoarseSample) return false;
    reference = samples.coarseNormals[kMiddleCoarseSample];
  } else {
    const MX_UV_t middle = BoxPoint(samples.uvBox, 0.5, 0.5);
    if (ToMXApi::Surf::EvalNormalAt(samples.surf, middle.u, middle.v, reference) != MX_ERROR_none) {
      return false;
    }
  }
  // The plane fits equally well with either normal, so the surface's own normal settles the sign.
  if (Dot(plane.normal, reference) < 0.0) plane.normal = -plane.normal;
  candidate.type = MX_CLASS_plane;
  candidate.location = plane.point;
  candidate.axis = plane.normal;
  TakeDeviation(candidate, deviation);
  return true;
}

// An axis known from the samples goes before any estimate, and then only the radius has to be
// worked out.
bool CylinderStart(const VHL_SurfSimplifier& simplifier, const SurfSampleSet& samples,
                   MX_VECTOR_t& point, MX_VECTOR_t& direction, double& radius) {
  if (samples.axisValid) {
    point = samples.axisPoint;
    direction = samples.axisDir;
    radius = MeanDistanceFromLine(samples.coarsePoints, point, direction);
    return true;
  }
  return StartsCylinderFromNormals(simplifier.version)
             ? CylinderStartFromNormals(samples, point, direction, radius)
             : CylinderStartFromBox(samples, point, direction, radius);
}

bool CylinderCandidate(const VHL_SurfSimplifier& simplifier, const SurfSampleSet& samples,
                       Candidate& candidate) {
  candidate.type = MX_CLASS_none;
  candidate.maxDeviation = candidate.meanDeviation = kFailedDeviation;
  CylinderShape cylinder{};
  if (!CylinderStart(simplifier, samples, cylinder.point, cylinder.direction, cylinder.radius)) {
    return false;
  }
  Deviation deviation;
  // The cylinder from the coarse fit is handed on to the fine one, and a poor shape is refused
  // before the larger fit. After the loop the deviation is that of the fine points.
  for (const auto* points : {&samples.coarsePoints, &samples.finePoints}) {
    const bool fitted = FitCylinder(*points, cylinder, deviation);
    if (!IsRoundFit(simplifier, fitted, deviation, cylinder.radius)) return false;
  }
  if (samples.axisExact && RefitsOnExactAxis(simplifier.version)) {
    // Projecting the fitted point onto the exact axis keeps the cylinder's location at the same
    // place along it.
    CylinderShape onAxis{ProjectPointOnLine(cylinder.point, samples.axisPoint, samples.axisDir),
                         samples.axisDir, cylinder.radius};
    Deviation exact;
    const bool fitted = FitCylinderConstrained(samples.finePoints, {.size = true}, onAxis, exact);
    // Shape and deviation are replaced together, so the candidate reports the deviation of the
    // cylinder it holds. When the test fails, the free fit stands.
    if (WithinTolerance(simplifier, fitted, exact) &&
        kExactAxisGain * deviation.largest > exact.largest) {
      cylinder = onAxis;
      deviation = exact;
    }
  }
  candidate.type = MX_CLASS_cyl;
  candidate.location = cylinder.point;
  candidate.axis = cylinder.direction;
  candidate.radius = cylinder.radius;
  TakeDeviation(candidate, deviation);
  return true;
}

bool SphereStart(const VHL_SurfSimplifier& simplifier, const SurfSampleSet& samples,
                 MX_VECTOR_t& centre, double& radius) {
  return StartsSphereFromCoarseGrid(simplifier.version)
             ? SphereStartFromCoarseGrid(samples, centre, radius)
             : SphereStartFromBox(samples, centre, radius);
}

bool SphereCandidate(const VHL_SurfSimplifier& simplifier, const SurfSampleSet& samples,
                     Candidate& candidate) {
  SphereShape sphere{};
  if (!SphereStart(simplifier, samples, sphere.centre, sphere.radius)) return false;
  Deviation deviation;
  // As for the cylinder, the coarse result feeds the fine fit, whose deviation is the one kept.
  for (const auto* points : {&samples.coarsePoints, &samples.finePoints}) {
    const bool fitted = FitSphere(*points, sphere, deviation);
    if (!IsRoundFit(simplifier, fitted, deviation, sphere.radius)) return false;
  }
  // Any axis through the centre describes the same sphere, so this choice does not affect the
  // deviation. The x direction stays when no branch below sets another.
  MX_VECTOR_t axis{1, 0, 0};
  if (samples.axisExact && TakesExactSphereAxis(simplifier.version)) {
    axis = samples.axisDir;
  } else if (SearchesSphereAxis(simplifier.version)) {
    // The result can be ignored because the axis is written only on success.
    FindAxisAroundCentre(samples.finePoints, sphere.centre, axis, kSphereAxisThreshold);
  }
  candidate.type = MX_CLASS_sphere;
  candidate.location = sphere.centre;
  candidate.axis = axis;
  candidate.radius = sphere.radius;
  TakeDeviation(candidate, deviation);
  return true;
}

// Looks for an axis whose poles keep clear of the points: first among the fixed directions, then
// by a fit. On false the axis is unchanged.
bool FindAxisAroundCentre(std::span<const MX_VECTOR_t> points, const MX_VECTOR_t& centre,
                          MX_VECTOR_t& axis, double threshold) {
  std::vector<MX_VECTOR_t> directions;
  directions.reserve(points.size());
  for (const MX_VECTOR_t& p : points) directions.push_back(UnitVector(p - centre));
  // No score exceeds 1, so a threshold of 1 or more could never be met and goes straight to the
  // fit.
  if (threshold < 1.0) {
    double bestScore = 0.0;
    const MX_VECTOR_t* best = nullptr;
    for (std::size_t i = 0; i < kPoleDirections.size(); ++i) {
      const double score = PoleScore(directions, kPoleDirections[i]);
      // A later direction must win by more than the margin, so near ties keep the earlier, simpler
      // one: 0.50005 does not replace 0.5.
      if (score - kAxisScoreMargin > bestScore) {
        bestScore = score;
        best = &kPoleDirections[i];
      }
      // A good enough coordinate axis spares the diagonals, and a good enough face diagonal the
      // rest. With a threshold of 0.25 the score must pass 0.7.
      if ((i == 2 || i == 8) && bestScore > std::max(0.7, threshold)) break;
    }
    if (best && bestScore > threshold) {
      axis = *best;
      return true;
    }
  }
  MX_VECTOR_t fitted{};
  double margin = 0.0;
  if (VHL_SurfSimplifier::FittSphereAxis(directions, {}, 1.0, fitted, margin) &&
      margin > kLeastAxisMargin) {
    axis = fitted;
    return true;
  }
  return false;
}

// False only when the last sample set cannot be had. A surface of another class, or a sphere for
// which no axis is found, keeps its frame and still gives true.
bool OrientSphereFrame(VHL_analytic_surface& surface, VHL_SurfSampler& sampler,
                       const MX_VECTOR_t* reference) {
  if (surface.type != MX_CLASS_sphere) return true;
  const std::vector<MX_VECTOR_t>* samples = nullptr;
  if (!sampler.GetSamples(sampler.Count() - 1, samples) || !samples) return false;
  MX_VECTOR_t axis{};
  if (!FindAxisAroundCentre(*samples, surface.location, axis, kSphereAxisThreshold)) return true;
  surface.axis = axis;
  surface.refDirection = PerpendicularUnitVector(axis);
  if (reference) {
    const MX_VECTOR_t w =
        ProjectPointOnPlane(*reference, surface.location, axis) - surface.location;
    // The reference direction points away from the given point: with the centre at the origin,
    // axis (0, 0, 1) and reference (3, 4, 5), w is (3, 4, 0) and the direction (-0.6, -0.8, 0). A
    // point on the axis gives no w, and the perpendicular chosen above stays.
    if (LengthSquared(w) >= kLinearResolutionSquared) surface.refDirection = -UnitVector(w);
  }
  // Worked out last, since it depends on both directions above.
  surface.thirdDirection = Cross(surface.axis, surface.refDirection);
  return true;
}

}  // namespace mendrix
