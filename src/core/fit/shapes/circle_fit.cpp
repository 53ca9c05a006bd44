/*
 * Fits a circle to points in space by reducing the problem to a flat one. Each fit finds a plane,
 * moves the points into a frame on it, gets a starting circle there, refines it in two dimensions
 * and maps the centre back, while the normal comes from the plane and not from the starting
 * circle. The starts come from circles through three points, averaged except for arcs with given
 * ends. The behaviour number passed in picks how FitCircle3DVersioned chooses its triples.
 */
#include "core/fit/shapes/circle_fit.h"

#include <array>
#include <numeric>
#include <vector>

#include "api/version.h"
#include "core/fit/shapes/flat_fit.h"
#include "core/fit/shapes/plane_circle_fit.h"
#include "core/fit/solver/model_geometry.h"
#include "core/fit/solver/point_model.h"
#include "core/util/sort/sort.h"

namespace mendrix {
namespace {

constexpr std::size_t kFewestPoints = 4;
// Bounds the passes of CircleFromFarthestTriples, which makes one for every three points after the
// first three: 4 points give 1 pass, 9 give 2, and 15 or more give 4.
constexpr int kMostFarthestTriples = 4;
constexpr int kFewestSampleCircles = 4;
constexpr std::array kSampleFractions{0.0, 0.2, 0.4, 0.6, 0.8, 1.0};
constexpr std::array<int, 3> kSampleTriples[] = {{0, 2, 4}, {1, 3, 5}, {0, 2, 5}, {0, 3, 5},
                                                 {0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {3, 4, 5}};

bool EstimatesFromSamples(int behaviour) { return IsVersionAtLeast(behaviour, Release(28, 1, 0)); }
bool TrustsNormalOfThreePoints() { return BehaviourAtLeast(Release(36, 1, 0)); }

// Averages centre, normal and radius separately, so the mean need not pass through any of the
// points behind it.
class CircleMean {
 public:
  void Add(const SpaceCircle& circle) {
    sum_.centre += circle.centre;
    // The sign of a normal depends on the order of its three points, so opposite ones would
    // cancel. Each is turned to the side of the sum so far; the first meets a zero sum and is kept
    // as it is.
    sum_.normal += Dot(circle.normal, sum_.normal) < 0.0 ? -circle.normal : circle.normal;
    sum_.radius += circle.radius;
    ++count_;
  }

  bool Take(int fewest, SpaceCircle& mean) const {
    // A `fewest` of at least 1 also keeps the divisions below from meeting a zero count. `mean` is
    // untouched on false.
    if (count_ < fewest) return false;
    mean = {sum_.centre / count_, UnitVector(sum_.normal), sum_.radius / count_};
    return true;
  }

 private:
  SpaceCircle sum_{};
  int count_ = 0;
};

bool CircleThrough(PointSpan points, const std::array<int, 3>& triple, SpaceCircle& circle) {
  return CircleFromThreePoints(points[triple[0]], points[triple[1]], points[triple[2]],
                               circle.centre, circle.radius, &circle.normal);
}

bool CircleFromFarthestTriples(PointSpan points, SpaceCircle& mean) {
  const int passes = std::clamp(static_cast<int>(points.size()) / 3 - 1, 1, kMostFarthestTriples);
  CircleMean circles;
  std::set<int> used;
  std::array<int, 3> triple;
  for (int pass = 0; pass < passes && FindFarthestTriple(points, used, triple); ++pass) {
    SpaceCircle circle;
    // A circle that is too large, as nearly collinear points give, is left out of the mean, but
    // its points are still used up, so the next pass moves on to others.
    if (CircleThrough(points, triple, circle) && circle.radius <= kModelSize) circles.Add(circle);
    used.insert(triple.begin(), triple.end());
  }
  return circles.Take(1, mean);
}

double LargestDistance(PointSpan points, const SpaceCircle& circle) {
  return MeasureDeviation(points, [&](const MX_VECTOR_t& p) { return CircleDistance(p, circle); })
      .largest;
}

MX_VECTOR_t StartNormalOfArc(PointSpan points, const std::array<MX_VECTOR_t, 2>& ends,
                             const MX_VECTOR_t& near) {
  // The length of this product is twice the area of the triangle of the three points. When it is
  // small the direction is poorly determined, and older behaviour takes the normal of a plane
  // through all the points instead.
  const MX_VECTOR_t normal = Cross(near - ends[0], near - ends[1]);
  if (LengthSquared(normal) >= kModelSizeSquared || TrustsNormalOfThreePoints()) {
    return UnitVector(normal);
  }
  PlaneShape plane;
  Deviation ignored;
  FitPlane(points, plane, ignored);
  return plane.normal;
}

}  // namespace

bool FitCircle3D(PointSpan points, SpaceCircle& circle, double& largest) {
  return FitCircle3DVersioned(points, kCurrentBehaviour, circle, largest);
}

bool FitCircle3DVersioned(PointSpan points, int behaviour, SpaceCircle& circle, double& largest) {
  const CircleEstimate estimate = EstimatesFromSamples(behaviour)
                                      ? CircleEstimate::kSpreadSamples
                                      : CircleEstimate::kFarthestTriples;
  const bool fitted = FitCircle3DCore(points, estimate, circle);
  // Measured in space against the original points, so that their offsets from the plane count as
  // well as their misses within it.
  largest = fitted ? LargestDistance(points, circle) : kFailedDeviation;
  return fitted;
}

bool FitCircle3DCore(PointSpan points, CircleEstimate estimate, SpaceCircle& circle) {
  circle = {};
  PlaneShape plane;
  Deviation ignored;
  if (points.size() < kFewestPoints || !FitPlane(points, plane, ignored)) return false;
  const auto frame = LocalFrame::InPlane(plane.point, plane.normal);
  const std::vector<MX_VECTOR_t> flat = frame.LocalPoints(points);

  SpaceCircle start;
  const bool estimated = estimate == CircleEstimate::kSpreadSamples
                             ? CircleFromSamples(flat, start)
                             : CircleFromFarthestTriples(flat, start);
  PlaneCircle fitted;
  // The refinement runs only from a valid start. Its own deviation is dropped, because callers
  // measure theirs in space.
  if (!estimated ||
      !FitPlaneCircleCore(flat, {start.centre, start.radius}, fitted, ignored.largest)) {
    return false;
  }
  circle = {frame.ModelPoint(fitted.centre), plane.normal, fitted.radius};
  return true;
}

bool CircleFromSamples(PointSpan points, SpaceCircle& circle) {
  circle = {};
  LineShape line;
  if (!FitLine3D(points, line)) return false;
  std::vector<double> places;
  places.reserve(points.size());
  // Places along the best line give the points an order that does not depend on how they were
  // passed in. On a full circle, neighbours in this order can lie on opposite sides.
  for (const MX_VECTOR_t& point : points) places.push_back(Dot(point - line.point, line.direction));
  std::vector<int> order(points.size());
  std::iota(order.begin(), order.end(), 0);
  SortWithCompanion(places, order);

  std::array<MX_VECTOR_t, kSampleFractions.size()> samples;
  for (std::size_t k = 0; k < samples.size(); ++k) {
    // Rounds down, so few points repeat samples. Four points give ranks 0, 0, 1, 1, 2, 3, and five
    // of the eight triples still name three different points, one more than kFewestSampleCircles
    // asks for.
    const auto rank =
        static_cast<std::size_t>(kSampleFractions[k] * static_cast<double>(points.size() - 1));
    samples[k] = points[order[rank]];
  }
  CircleMean circles;
  for (const auto& triple : kSampleTriples) {
    if (SpaceCircle found; CircleThrough(samples, triple, found)) circles.Add(found);
  }
  return circles.Take(kFewestSampleCircles, circle);
}

bool FindFarthestTriple(PointSpan points, const std::set<int>& excluded,
                        std::array<int, 3>& triple) {
  triple = {-1, -1, -1};
  auto& [first, middle, last] = triple;
  std::vector<int> candidates;
  for (int i = 0; i < std::ssize(points); ++i) {
    if (!excluded.contains(i)) candidates.push_back(i);
  }
  if (candidates.size() < 3) return false;

  double widest = 0.0;
  // Compares every pair, so the time grows with the square of the number of candidates.
  for (auto i = candidates.begin(); i != candidates.end(); ++i) {
    for (auto j = i + 1; j != candidates.end(); ++j) {
      if (const double width = DistanceSquared(points[*i], points[*j]); width > widest) {
        widest = width;
        first = *i;
        last = *j;
      }
    }
  }
  // Still -1 when all candidates coincide, since no width exceeds zero.
  if (first < 0) return false;

  double longest = 0.0;
  for (const int k : candidates) {
    // The sum of both distances decides, not the height above the chord. With ends (0,0) and
    // (10,0), the point (2,5) gives 14.82 and beats (5,5) with 14.14.
    const double detour = Distance(points[k], points[last]) + Distance(points[k], points[first]);
    if (k != first && k != last && detour > longest) {
      longest = detour;
      middle = k;
    }
  }
  return middle >= 0;
}

bool FitCircleGivenPlane(PointSpan points, const PlaneShape& start, SpaceCircle& circle,
                         double& largest) {
  circle = {};
  largest = kFailedDeviation;
  MX_VECTOR_t normal;
  Deviation ignored;
  if (!FitPlaneNormal(points, start, normal, ignored)) return false;
  const auto frame = LocalFrame::InPlane(start.point, normal);
  const std::vector<MX_VECTOR_t> flat = frame.LocalPoints(points);

  SpaceCircle estimate;
  const bool estimated = CircleFromSamples(flat, estimate);
  // The frame's origin is start.point, which the circle must meet. The miss is the signed gap
  // between them, and half of it is taken off the centre's distance: a centre 5 away with radius 3
  // misses by 2 and moves to 4 away.
  const double miss = Length(estimate.centre) - estimate.radius;
  const MX_VECTOR_t centre = estimate.centre - miss / 2.0 * UnitVector(estimate.centre);
  PlaneCircle fitted;
  if (!FitCircleThroughPoint2D(flat, {}, centre, fitted, largest)) return false;
  circle = {frame.ModelPoint(fitted.centre), normal, fitted.radius};
  if (estimated) largest = LargestDistance(points, circle);
  // A failed estimate does not stop the refinement, but the result still counts as a failure.
  return estimated;
}

bool FitArcThroughEnds(PointSpan points, const std::array<MX_VECTOR_t, 2>& ends,
                       const MX_VECTOR_t& near, SpaceCircle& circle, double& largest) {
  circle = {};
  largest = kFailedDeviation;
  PlaneShape plane;
  Deviation ignored;
  if (!FitPlaneThroughChord(points, ends, StartNormalOfArc(points, ends, near), plane, ignored)) {
    return false;
  }
  const auto frame = LocalFrame::InPlane(plane.point, plane.normal);
  const std::vector<MX_VECTOR_t> flat = frame.LocalPoints(points);
  const std::array chord{frame.LocalPoint(ends[0]), frame.LocalPoint(ends[1])};

  // On a circle this sum peaks at the middle of the arc over the chord, so the crown is a point
  // well away from both ends, where three points fix a circle best.
  const MX_VECTOR_t crown = *std::ranges::max_element(flat, {}, [&](const MX_VECTOR_t& point) {
    return Distance(point, chord[1]) + Distance(point, chord[0]);
  });
  PlaneCircle fitted;
  if (!CircleFromThreePoints(chord[0], chord[1], crown, fitted.centre, fitted.radius) ||
      !FitCircleThroughChord(flat, chord, fitted.centre, fitted, largest)) {
    return false;
  }
  circle = {frame.ModelPoint(fitted.centre), plane.normal, fitted.radius};
  // Replaces the deviation found in the plane by the one in space.
  largest = LargestDistance(points, circle);
  return true;
}

}  // namespace mendrix
