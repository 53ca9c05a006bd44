#include "geometry/coincidence.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "geometry/closest_point.h"
#include "geometry/derived_curves.h"
#include "geometry/pieces.h"
#include "geometry/sampling.h"
#include "geometry/scalar_search.h"

namespace standin {
namespace {

// Unbounded geometry is compared in the region in which models lie.
constexpr Box kModelRegion = Box::Around({}, 500);
// Distances below this are rounding, and their peaks are not refined.
constexpr double kNoise = 1e-12;
// The least number of test points along a stretch of a curve.
constexpr int kLeastTestSteps = 32;

std::vector<double> TestParams(const std::vector<double>& breaks, int leastSteps) {
  return Subdivided(breaks, std::max(4, leastSteps / static_cast<int>(breaks.size() - 1)));
}

bool LiesOn(const Curve& curve, const Curve& other, double tolerance) {
  for (double t : TestParams(curve.Breaks(RangeCovering(curve, kModelRegion)), 23)) {
    if (!(ClosestPoint(other, curve.Point(t)).distance <= tolerance)) return false;
  }
  return true;
}

bool LiesOn(const Surface& surface, const Surface& other, double tolerance) {
  const UvBox box = RangeCovering(surface, kModelRegion);
  const std::vector<double> vs = TestParams(surface.Breaks(ParamDir::kV, box.v), 7);
  for (double u : TestParams(surface.Breaks(ParamDir::kU, box.u), 7)) {
    for (double v : vs) {
      if (!(ClosestPoint(other, surface.Point({u, v})).distance <= tolerance)) return false;
    }
  }
  return true;
}

// Samples the distance, and refines the peaks that could beat the highest sample. A distance beyond
// `enough` is returned as soon as it is found: the greatest distance is at least that.
template <class Geometry>
double GreatestDistanceTo(const Curve& curve, Interval interval, const Geometry& other,
                          double enough = kInfinity) {
  constexpr std::size_t kMostPeaks = 8;
  const auto distanceAt = [&](double t) { return ClosestPoint(other, curve.Point(t)).distance; };
  const std::vector<double> params = TestParams(curve.Breaks(interval), kLeastTestSteps);
  std::vector<double> distances;
  distances.reserve(params.size());
  for (double t : params) {
    distances.push_back(distanceAt(t));
    if (distances.back() > enough) return distances.back();
  }
  // No peak of rounding is refined, and the highest sample is one.
  if (std::ranges::all_of(distances, [](double distance) { return distance < kNoise; })) {
    return std::ranges::max(distances);
  }

  std::vector<std::pair<double, int>> peaks;
  peaks.reserve(params.size());
  const int last = static_cast<int>(params.size()) - 1;
  for (int k = 0; k <= last; ++k) {
    if (distances[k] >= std::max(distances[std::max(k - 1, 0)], distances[std::min(k + 1, last)])) {
      peaks.emplace_back(distances[k], k);
    }
  }
  // The highest first; no two are alike, as their places differ.
  const std::size_t kept = std::min(peaks.size(), kMostPeaks);
  std::partial_sort(peaks.begin(), peaks.begin() + kept, peaks.end(), std::greater<>());
  peaks.resize(kept);
  double greatest = peaks.front().first;
  for (const auto& [distance, k] : peaks) {
    if (distance < std::max(0.7 * greatest, kNoise)) break;
    // The search also asks for the ends of its interval, the samples beside the peak.
    const int low = std::max(k - 1, 0), high = std::min(k + 1, last);
    const auto negated = [&](double t) {
      if (t == params[low]) return -distances[low];
      if (t == params[high]) return -distances[high];
      return -distanceAt(t);
    };
    greatest = std::max(greatest, -FindMinimum(negated, {params[low], params[high]}, 1e-4).value);
    if (greatest > enough) return greatest;
  }
  return greatest;
}

}  // namespace

bool AreCoincident(const Curve& first, const Curve& second, double tolerance) {
  const Curve &a = Untrimmed(first), &b = Untrimmed(second);
  return &a == &b || LiesOn(a, b, tolerance) || LiesOn(b, a, tolerance);
}

bool AreCoincident(const Surface& first, const Surface& second, double tolerance) {
  if (&first == &second) return true;
  if (first.Kind() == SurfaceKind::kMesh || second.Kind() == SurfaceKind::kMesh) return false;
  return LiesOn(first, second, tolerance) || LiesOn(second, first, tolerance);
}

double GreatestDistance(const Curve& curve, Interval interval, const Curve& other) {
  return GreatestDistanceTo(curve, interval, other);
}

double GreatestDistance(const Curve& curve, Interval interval, const Surface& surface) {
  return GreatestDistanceTo(curve, interval, surface);
}

// A curve that lies on a spline surface is mostly one that was made on it, and then each test
// point is on the surface to within rounding: the foot of one point, followed downhill from where
// the feet of the two before point to, shows that, without searching the whole surface for each.
// Any foot that is farther leaves the answer to the full search.
bool LiesWithin(const Curve& curve, Interval interval, const Surface& surface, double distance) {
  if (!surface.IsAnalytic() && kNoise <= distance) {
    bool onSurface = true;
    std::optional<Uv> foot, before;
    double footT = 0, beforeT = 0;
    for (const double t : TestParams(curve.Breaks(interval), kLeastTestSteps)) {
      const Vec3 point = curve.Point(t);
      Uv start = foot.value_or(Uv{});
      if (before && footT > beforeT) start += ((t - footT) / (footT - beforeT)) * (*foot - *before);
      const SurfacePoint near =
          foot ? ClosestPointFrom(surface, point, start) : ClosestPoint(surface, point);
      if (!(near.distance < kNoise)) {
        onSurface = false;
        break;
      }
      before = foot;
      beforeT = footT;
      foot = near.uv;
      footT = t;
    }
    if (onSurface) return true;
  }
  return GreatestDistanceTo(curve, interval, surface, distance) <= distance;
}

}  // namespace standin
