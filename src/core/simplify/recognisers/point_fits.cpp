// Circles and lines through short runs of samples, within the simplifier's tolerance.

#include "core/simplify/recognisers/point_fits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include <vormel/types.h>

#include "api/version.h"
#include "core/fit/shapes/circle_fit.h"
#include "core/fit/shapes/flat_fit.h"
#include "core/simplify/geom_simplifier.h"
#include "core/util/geometry/circles.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/vector/measures.h"
#include "core/util/vector/vector3.h"
#include "kernel/common/session.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// Bounds the radius in all the circle fits here. The constructions from chords still accept a
// radius of exactly 100, while AcceptsSpaceCircle refuses it.
constexpr double kLargestCircle = 100.0;
// Compared with the squared length of the cross product of two unit chords, so it stands for a
// sine of 1e-11 between them.
constexpr double kCollinearChords = 1e-22;
constexpr double kFiveChordWeight = 4.0;

// Least-squares circles come from the kernel-free fit from this release.
bool FitsCircleInSpace(int version) { return IsVersionAtLeast(version, Release(33, 0, 4)); }
// From this release least-squares lines and circles run the way the samples do.
bool OrientsFitsAlongSamples(int version) { return IsVersionAtLeast(version, Release(36, 0, 2)); }
// Before this release PointsOnLine takes the line through the centroid along the two samples
// farthest apart, and from it the result of FitLine3D.
bool FitsLineInSpace(int version) { return IsVersionAtLeast(version, Release(35, 1, 6)); }

// The margin by which PickSpreadPoints prefers one distance to another, and the bound of
// FitLineThroughPoints when `usePrecision` is set.
double SessionPrecision() {
  double precision = kLinearResolution;
  ToMXApi::Common::AskSessionPrecision(precision);
  return precision;
}

// Measures the distance from the centre alone, which points on a sphere would pass too. Both
// callers run PointsCoplanar first, and that is what keeps the samples flat.
bool AllOnCircle(int n, const MX_VECTOR_t* points, const MX_VECTOR_t& centre, double radius,
                 double tolerance) {
  return std::all_of(points, points + n, [&](const MX_VECTOR_t& p) {
    return std::abs(Distance(p, centre) - radius) <= tolerance;
  });
}

// The lower bound on the radius refuses circles no larger than the tolerance, for which the
// deviation would say little about the shape. All three bounds are strict.
bool AcceptsSpaceCircle(const SpaceCircle& circle, double deviation, double tolerance) {
  return deviation < tolerance && circle.radius < kLargestCircle && circle.radius > tolerance;
}

}  // namespace

// Picks k samples far apart into `out`, which needs room for k. For two it compares all pairs; for
// more it starts from the first sample and adds one at a time. `centroid` may be null; otherwise
// it receives the mean of all n samples, even if the picking then fails.
bool PickSpreadPoints(int n, const MX_VECTOR_t* points, int k, MX_VECTOR_t* out,
                      MX_VECTOR_t* centroid) {
  // With k at least 2 and at most n, points[0] exists below. A caller asking for five samples gets
  // false from a run of four.
  if (k < 2 || k > 5 || k > n) return false;
  const double margin = SessionPrecision();
  if (centroid) *centroid = Centroid(std::span(points, n));
  if (k == 2) {
    double best = 0.0;
    int first = 0, second = 0;
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        const double d = Distance(points[i], points[j]);
        // A later pair must win by more than the session precision, so that near ties keep the
        // earliest pair and rounding does not decide. As j > i, the pair is already in sample
        // order.
        if (d > best + margin) best = d, first = i, second = j;
      }
    }
    if (best < kLinearResolution) return false;
    out[0] = points[first];
    out[1] = points[second];
    return true;
  }
  // Slot 0 is always the first sample, and slot 1 becomes the one farthest from it.
  std::array<int, 5> taken{0, 0, 0, 0, 0};
  double best = 0.0;
  for (int i = 1; i < n; ++i) {
    const double d = Distance(points[i], points[0]);
    if (d > best + margin) best = d, taken[1] = i;
  }
  if (best < kLinearResolution) return false;
  // Each further slot takes the sample with the largest sum of distances to those already taken;
  // equal sums keep the lower index. For the square (0,0), (1,0), (1,1), (0,1) and k = 3, sample 2
  // is farthest from sample 0, then samples 1 and 3 both sum to 2, so 1 is taken and the result is
  // 0, 1, 2.
  for (int slot = 2; slot < k; ++slot) {
    double bestSum = 0.0;
    int chosen = -1;
    for (int i = 0; i < n; ++i) {
      if (std::find(taken.begin(), taken.begin() + slot, i) != taken.begin() + slot) continue;
      double sum = 0.0;
      bool apart = true;
      for (int t = 0; t < slot && apart; ++t) {
        const double d = Distance(points[i], points[taken[t]]);
        // A sample that coincides with a taken one is ruled out however far it is from the others,
        // such as the last of a closed run that repeats the first. It would give a chord without
        // direction.
        apart = d > kLinearResolution;
        sum += d;
      }
      if (apart && sum > bestSum) bestSum = sum, chosen = i;
    }
    // No sample is chosen when all the remaining ones coincide with taken ones.
    if (chosen < 0 || bestSum < kLinearResolution) return false;
    taken[slot] = chosen;
  }
  // Into sample order, the first sample staying first.
  for (int i = 1; i < k; ++i) {
    for (int j = 1; j + i < k; ++j) {
      if (taken[j] > taken[j + 1]) std::swap(taken[j], taken[j + 1]);
    }
  }
  // The callers build chords between the picked points in this order, so the sense of their cross
  // products follows the run of the samples.
  for (int i = 0; i < k; ++i) out[i] = points[taken[i]];
  return true;
}

// Whether the angles about the axis, measured from `reference`, mostly rise from sample to sample.
// Angles jump from pi to -pi once a turn, so a falling step is tolerated. Samples at 0, 80, 160,
// 240 and 320 degrees read 0, 80, 160, -120, -40: three rises against the 5 / 2 = 2 needed. In
// reverse they read 0, -80, -160, 120, 40, with one rise, and give false. Fewer than two points
// give true.
bool PointsRunCounterclockwise(std::span<const MX_VECTOR_t> points, const MX_VECTOR_t& centre,
                               const MX_VECTOR_t& axis, const MX_VECTOR_t& reference) {
  const MX_VECTOR_t e = UnitVector(Cross(axis, reference));
  int rising = 0;
  double previous = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const MX_VECTOR_t d = points[i] - centre;
    const double theta = std::atan2(Dot(d, e), Dot(d, reference));
    if (i > 0 && theta > previous) ++rising;
    previous = theta;
  }
  return rising >= static_cast<int>(points.size()) / 2;
}

// Takes the plane of three spread samples and tests the others against it. Collinear samples fail,
// since they fix no plane. The outputs are written only on success.
bool VHL_GeomSimplifier::PointsCoplanar(int n, const MX_VECTOR_t* points, MX_VECTOR_t& centroid,
                                        MX_VECTOR_t& normal) const {
  std::array<MX_VECTOR_t, 3> q{};
  if (!PickSpreadPoints(n, points, 3, q.data(), nullptr)) return false;
  const MX_VECTOR_t a = NormalisedVector(q[1] - q[0]), b = NormalisedVector(q[2] - q[1]);
  if (LengthSquared(Cross(a, b)) < kLinearResolutionSquared) return false;
  const MX_VECTOR_t plane = NormalisedVector(Cross(a, b));
  for (int i = 0; i < n; ++i) {
    const MX_VECTOR_t w = points[i] - q[0];
    // A sample at q[0] has no direction to compare with the normal, and lies in the plane anyway.
    if (LengthSquared(w) < kLinearResolutionSquared) continue;
    // A bound on the cosine of the angle from the normal, not on a distance.
    if (std::abs(Dot(plane, NormalisedVector(w))) > fineTolerance) return false;
  }
  centroid = Centroid(std::span(points, n));
  normal = NormalisedVector(plane);
  return true;
}

// The circle through three spread samples, accepted if all samples lie within the tolerance of it.
// `reference` runs from the centre to the first sample, and its length is the radius, which
// callers read from it. `centre` and `reference` are written before the last tests, so they mean
// something only when the result is true.
bool VHL_GeomSimplifier::FitCircleToPoints(int n, const MX_VECTOR_t* points, MX_VECTOR_t& centre,
                                           MX_VECTOR_t& reference, MX_VECTOR_t& normal,
                                           bool leastSquares) const {
  if (leastSquares) return FitCircleLeastSquares(n, points, centre, reference, normal);
  MX_VECTOR_t centroid{}, planeNormal{};
  if (n < 3 || !PointsCoplanar(n, points, centroid, planeNormal)) return false;
  std::array<MX_VECTOR_t, 3> q{};
  if (!PickSpreadPoints(n, points, 3, q.data(), nullptr)) return false;
  const MX_VECTOR_t d1 = NormalisedVector(q[1] - q[0]), d2 = NormalisedVector(q[2] - q[1]);
  if (LengthSquared(Cross(d1, d2)) < kCollinearChords) return false;
  const MX_VECTOR_t axis = NormalisedVector(Cross(d1, d2));
  MX_VECTOR_t a{}, b{};
  bool parallel = false;
  // The two lines are the perpendicular bisectors of the chords within the plane, which meet at
  // the centre. Rounding can leave them slightly apart, hence the midpoint of their nearest
  // points. For (1,0), (0,1), (-1,0) they start at (0.5,0.5) and (-0.5,0.5) and meet at (0,0),
  // giving radius 1.
  LinesIntersection(Midpoint(q[0], q[1]), NormalisedVector(Cross(d1, axis)), Midpoint(q[1], q[2]),
                    NormalisedVector(Cross(d2, axis)), a, b, parallel);
  if (parallel) return false;
  centre = Midpoint(a, b);
  reference = points[0] - centre;
  const double radius = Length(reference);
  if (radius > kLargestCircle || radius < tolerance) return false;
  if (!AllOnCircle(n, points, centre, radius, tolerance)) return false;
  normal = NormalisedVector(axis);
  return true;
}

// `alternativeFits` takes precedence over the version; without it, the version decides between the
// fit in space and the construction from chords.
bool VHL_GeomSimplifier::FitCircleLeastSquares(int n, const MX_VECTOR_t* points,
                                               MX_VECTOR_t& centre, MX_VECTOR_t& reference,
                                               MX_VECTOR_t& normal) const {
  if (alternativeFits) return FitCircleVariants(n, points, centre, reference, normal);
  if (FitsCircleInSpace(version)) {
    SpaceCircle circle{};
    double deviation = 0.0;
    if (!FitCircle3D(PointSpan(points, n), circle, deviation) ||
        !AcceptsSpaceCircle(circle, deviation, tolerance)) {
      return false;
    }
    centre = circle.centre;
    MX_VECTOR_t axis = circle.normal;
    // The first sample need not lie in the fitted plane, so it is projected there first; otherwise
    // `reference` would not be perpendicular to the normal.
    MX_VECTOR_t u = UnitVector(ProjectPointOnPlane(points[0], circle.centre, axis) - circle.centre);
    if (!OrientsFitsAlongSamples(version)) {
      u = PerpendicularUnitVector(axis);
    } else if (!PointsRunCounterclockwise(PointSpan(points, n), circle.centre, axis, u)) {
      // Turning the axis, not the reference, reverses the sense of the circle while its start
      // stays at the first sample.
      axis = -axis;
    }
    normal = NormalisedVector(axis);
    reference = u * circle.radius;
    return true;
  }
  // The older construction from the bisectors of five chords.
  MX_VECTOR_t centroid{}, planeNormal{};
  std::array<MX_VECTOR_t, 5> q{};
  if (n < 3 || !PointsCoplanar(n, points, centroid, planeNormal) ||
      !PickSpreadPoints(n, points, 5, q.data(), nullptr)) {
    return false;
  }
  // For samples in order within one turn, the four cross products below all point to the same
  // side, so their sum does not cancel.
  const std::array<MX_VECTOR_t, 5> chords{
      NormalisedVector(q[4] - q[0]), NormalisedVector(q[3] - q[0]), NormalisedVector(q[4] - q[1]),
      NormalisedVector(q[2] - q[0]), NormalisedVector(q[4] - q[2])};
  const std::array<MX_VECTOR_t, 5> middles{Midpoint(q[4], q[0]), Midpoint(q[3], q[0]),
                                           Midpoint(q[4], q[1]), Midpoint(q[2], q[0]),
                                           Midpoint(q[4], q[2])};
  // Only the first cross product is quartered, as the older releases did.
  const MX_VECTOR_t axis =
      NormalisedVector(NormalisedVector(Cross(chords[1], chords[2])) / kFiveChordWeight +
                       NormalisedVector(Cross(chords[3], chords[4])) +
                       NormalisedVector(Cross(chords[0], chords[4])) +
                       NormalisedVector(Cross(chords[3], chords[0])));
  if (LengthSquared(axis) < kLinearResolutionSquared) return false;
  MX_VECTOR_t sum{};
  for (int i = 0; i < 5; ++i) {
    for (int j = i + 1; j < 5; ++j) {
      MX_VECTOR_t a{}, b{};
      bool parallel = false;
      const double gap =
          LinesIntersection(middles[i], NormalisedVector(Cross(chords[i], axis)), middles[j],
                            NormalisedVector(Cross(chords[j], axis)), a, b, parallel);
      // Bisectors of chords of one circle meet in a point, so a wide gap or a parallel pair shows
      // that the samples do not lie on one.
      if (gap > 2.0 * tolerance || parallel) return false;
      sum += a + b;
    }
  }
  // Five bisectors make ten pairs, and each pair added two points.
  centre = sum / 20.0;
  double radius = 0.0;
  for (int i = 0; i < n; ++i) radius += Distance(points[i], centre);
  radius /= n;
  if (std::abs(radius) > kLargestCircle || radius < tolerance) return false;
  if (!AllOnCircle(n, points, centre, radius, tolerance)) return false;
  normal = NormalisedVector(axis);
  // This reference is just some direction in the plane with the length of the radius; it does not
  // point at the first sample.
  reference = PerpendicularUnitVector(axis) * radius;
  return true;
}

// Treats a run whose ends coincide as a full circle in a plane fixed beforehand, and an open one
// as an arc fitted with its two ends given. At least three samples are needed so that `inner` is
// not empty.
bool VHL_GeomSimplifier::FitCircleVariants(int n, const MX_VECTOR_t* points, MX_VECTOR_t& centre,
                                           MX_VECTOR_t& reference, MX_VECTOR_t& normal) const {
  if (n < 3) return false;
  const MX_VECTOR_t& first = points[0];
  const MX_VECTOR_t& last = points[n - 1];
  const PointSpan inner(points + 1, n - 2);
  SpaceCircle circle{};
  double deviation = 0.0;
  MX_VECTOR_t start{};
  if (DistanceSquared(first, last) < kLinearResolutionSquared) {
    start = Midpoint(first, last);
    std::size_t far = 0;
    double farthest = 0.0;
    for (std::size_t i = 0; i < inner.size(); ++i) {
      const double d = Distance(inner[i], start);
      if (d > farthest) farthest = d, far = i;
    }
    std::size_t second = 0;
    // The sum for inner[far] itself, or for a sample on the segment from `start` to it, is just
    // `farthest`. Starting there means only a sample off that line can win, as a plane needs.
    double bestSum = farthest;
    for (std::size_t i = 0; i < inner.size(); ++i) {
      const double sum = Distance(inner[i], start) + Distance(inner[i], inner[far]);
      if (sum > bestSum) bestSum = sum, second = i;
    }
    MX_VECTOR_t c0{}, n0{};
    double r0 = 0.0;
    const MX_VECTOR_t& earlier = inner[std::min(far, second)];
    const MX_VECTOR_t& later = inner[std::max(far, second)];
    if (!CircleFromThreePoints(start, earlier, later, c0, r0, &n0)) return false;
    // Only the normal of the circle through three points goes on to this fit; its centre and
    // radius are not used.
    if (!FitCircleGivenPlane(inner, PlaneShape{.point = start, .normal = n0}, circle, deviation) ||
        !AcceptsSpaceCircle(circle, deviation, tolerance)) {
      return false;
    }
    centre = circle.centre;
    normal = NormalisedVector(circle.normal);
    reference =
        UnitVector(ProjectPointOnPlane(start, circle.centre, circle.normal) - circle.centre) *
        circle.radius;
    return true;
  }
  MX_VECTOR_t mid{};
  double bestSum = 0.0;
  for (const MX_VECTOR_t& p : inner) {
    const double sum = Distance(p, last) + Distance(p, first);
    // Favours a sample well away from both ends. With ends (-1,0) and (1,0), (0,1) sums to about
    // 2.83 and (0.8,0.6) to about 2.53, so the top of the arc is taken.
    if (sum > bestSum) bestSum = sum, mid = p;
  }
  MX_VECTOR_t c0{};
  double r0 = 0.0;
  if (!CircleFromThreePoints(first, mid, last, c0, r0)) return false;
  if (!FitArcThroughEnds(inner, {first, last}, c0, circle, deviation) ||
      !AcceptsSpaceCircle(circle, deviation, tolerance)) {
    return false;
  }
  MX_VECTOR_t axis = circle.normal;
  const MX_VECTOR_t u = UnitVector(ProjectPointOnPlane(first, circle.centre, axis) - circle.centre);
  // The angles are measured from the first sample, although only the inner samples are counted.
  if (!PointsRunCounterclockwise(inner, circle.centre, axis, u)) axis = -axis;
  centre = circle.centre;
  normal = NormalisedVector(axis);
  reference = u * circle.radius;
  return true;
}

// `leastSquares` has an effect only without `alternativeFits`, and then `usePrecision` is not
// consulted: PointsOnLine works to the tolerance. Otherwise the line runs through the two samples
// farthest apart.
bool VHL_GeomSimplifier::FitLineThroughPoints(int n, const MX_VECTOR_t* points, MX_VECTOR_t& point,
                                              MX_VECTOR_t& direction, bool usePrecision,
                                              bool leastSquares) const {
  if (leastSquares && !alternativeFits) return PointsOnLine(n, points, point, direction);
  std::array<MX_VECTOR_t, 2> q{};
  if (!PickSpreadPoints(n, points, 2, q.data(), nullptr)) return false;
  const MX_VECTOR_t d = NormalisedVector(q[1] - q[0]);
  const double bound = usePrecision ? SessionPrecision() : tolerance;
  for (int i = 1; i < n; ++i) {
    const MX_VECTOR_t w = points[i] - q[0];
    if (Length(w) < kLinearResolution) continue;
    // As d has unit length, the length of the cross product is the distance from the line: d =
    // (1,0,0) and w = (5,0.01,0) give 0.01.
    if (Length(Cross(d, w)) > bound) return false;
  }
  point = Midpoint(q[0], q[1]);
  direction = NormalisedVector(d);
  return true;
}

bool VHL_GeomSimplifier::PointsOnLine(int n, const MX_VECTOR_t* points, MX_VECTOR_t& point,
                                      MX_VECTOR_t& direction) const {
  if (!FitsLineInSpace(version)) {
    std::array<MX_VECTOR_t, 2> q{};
    MX_VECTOR_t centroid{};
    if (!PickSpreadPoints(n, points, 2, q.data(), &centroid)) return false;
    const MX_VECTOR_t d = NormalisedVector(q[1] - q[0]);
    for (int i = 0; i < n; ++i) {
      const MX_VECTOR_t w = points[i] - centroid;
      // Compares squares to spare a root. A distance equal to the tolerance passes here, whereas
      // the newer fit below refuses a deviation equal to it.
      if (LengthSquared(w - Dot(w, d) * d) > tolerance * tolerance) return false;
    }
    point = centroid;
    direction = d;
    return true;
  }
  if (n < 1) return false;
  const std::vector<MX_VECTOR_t> copy(points, points + n);
  LineShape line{};
  double deviation = 0.0;
  if (!FitLine3D(copy, line, &deviation) || deviation >= tolerance) return false;
  point = line.point;
  MX_VECTOR_t d = line.direction;
  // A fitted line has no sense of its own, so it is turned to run from the first sample to the
  // last. For samples going from x = 3 to x = 0 and d = (1,0,0) the product is -1, and d becomes
  // (-1,0,0).
  if (OrientsFitsAlongSamples(version) && Dot(UnitVector(points[n - 1] - points[0]), d) < 0.0) {
    d = -d;
  }
  direction = NormalisedVector(d);
  return true;
}

}  // namespace mendrix
