#include "modelling/sewing/patch_surface.h"

#include <algorithm>
#include <cmath>

#include "geometry/analytic_surfaces.h"
#include "geometry/approximate/scattered_fit.h"
#include "geometry/closest_point.h"
#include "geometry/extent.h"
#include "geometry/sampling.h"

namespace standin {
namespace {

constexpr int kStepsPerStretch = 48;
// A side is checked at twice as many points as it was fitted to.
constexpr int kCheckStepsPerStep = 2;
// How often the sides that a fit strays from are sampled more densely, each time twice as densely.
constexpr int kMostRefinements = 3;

// A fit takes this share of the tolerance; the rest is for what lies between its samples.
constexpr double kFitShare = 0.25;

// A four-sided patch is degenerate at a corner whose angle has a smaller sine than this.
constexpr double kLeastCornerSine = 0.1;
constexpr int kMostPatchSpans = 64;

// Inside the rim a fit has nothing to go by but its stiffness, and where the rim is hard to meet
// it may swing far out there. Points on a grid of this many steps across the rim's shadow on its
// plane, and no nearer the rim than this share of the grid's width, hold it to a fair surface.
constexpr int kGuideSteps = 24;
constexpr double kGuideMargin = 0.05;

std::vector<Vec3> PointsAlong(std::span<const CurveUse> stretches, std::span<const int> steps) {
  std::vector<Vec3> points;
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    for (const double fraction : EvenParams({0, 1}, steps[i])) {
      points.push_back(stretches[i].PointAt(fraction));
    }
  }
  return points;
}

std::vector<Vec3> PointsAlong(std::span<const CurveUse> stretches) {
  return PointsAlong(stretches, std::vector<int>(stretches.size(), kStepsPerStretch));
}

double GapAt(const CurveUse& stretch, const Surface& surface, int steps) {
  double widest = 0;
  std::optional<Uv> last;
  for (const double fraction : EvenParams({0, 1}, steps)) {
    const Vec3 position = stretch.PointAt(fraction);
    SurfacePoint foot;
    if (last) foot = ClosestPointFrom(surface, position, *last);
    if (!(foot.distance <= 2 * widest + kLengthResolution)) foot = ClosestPoint(surface, position);
    widest = std::max(widest, foot.distance);
    last = foot.uv;
  }
  return widest;
}

double SegmentDistance(Uv p, Uv a, Uv b) {
  const Uv along = b - a;
  const double squared = Dot(along, along);
  const double t = squared > 0 ? std::clamp(Dot(p - a, along) / squared, 0.0, 1.0) : 0.0;
  const Uv offset = p - (a + t * along);
  return std::sqrt(Dot(offset, offset));
}

// Points within the rim for a fair fit: a grid over the rim's shadow on the plane that fits it
// best, each point raised off the plane by the rim's heights weighted by the inverse square of
// their distance, which keeps it between the lowest and the highest of the rim. None where the
// shadow winds round a point more than once or the other way, as where the rim folds over.
std::vector<Vec3> GuidesWithin(std::span<const Vec3> rim) {
  const OrientedBox frame = OrientedBoxAround(rim);
  std::vector<Uv> shadow;
  std::vector<double> heights;
  for (const Vec3 point : rim) {
    const Vec3 offset = point - frame.centre;
    shadow.push_back({Dot(offset, frame.axes[0]), Dot(offset, frame.axes[1])});
    heights.push_back(Dot(offset, frame.axes[2]));
  }
  const std::size_t count = shadow.size();
  double area = 0;
  UvBox box;
  for (std::size_t i = 0; i < count; ++i) {
    area += 0.5 * Cross(shadow[i], shadow[(i + 1) % count]);
    box.Add(shadow[i]);
  }
  if (!(std::abs(area) > Square(kLengthResolution))) return {};
  const int turn = area > 0 ? 1 : -1;
  const double margin = kGuideMargin * std::max(box.u.Length(), box.v.Length());
  std::vector<Vec3> guides;
  for (int i = 1; i < kGuideSteps; ++i) {
    for (int j = 1; j < kGuideSteps; ++j) {
      const Uv at =
          box.At(static_cast<double>(i) / kGuideSteps, static_cast<double>(j) / kGuideSteps);
      int winding = 0;
      double nearest = kInfinity, weights = 0, sum = 0;
      for (std::size_t k = 0; k < count; ++k) {
        const Uv a = shadow[k], b = shadow[(k + 1) % count];
        if ((a.v > at.v) != (b.v > at.v)) {
          const bool left = Cross(b - a, at - a) > 0;
          if (b.v > a.v && left) ++winding;
          if (b.v < a.v && !left) --winding;
        }
        const double distance = SegmentDistance(at, a, b);
        nearest = std::min(nearest, distance);
        const double weight = std::sqrt(Dot(b - a, b - a)) / Square(std::max(distance, margin));
        weights += weight;
        sum += weight * 0.5 * (heights[k] + heights[(k + 1) % count]);
      }
      if (winding != 0 && winding != turn) return {};
      if (winding == 0 || nearest < margin || !(weights > 0)) continue;
      guides.push_back(frame.centre + at.u * frame.axes[0] + at.v * frame.axes[1] +
                       sum / weights * frame.axes[2]);
    }
  }
  return guides;
}

SurfacePtr IfItFits(SurfacePtr surface, std::span<const CurveUse> boundary, double tolerance) {
  const auto fits = [&](const CurveUse& use) { return GapToSurface(use, *surface) <= tolerance; };
  return surface && std::ranges::all_of(boundary, fits) ? surface : nullptr;
}

// Four corners that all turn the same way.
bool IsQuadrilateral(std::span<const CurveUse> sides) {
  if (sides.size() != 4) return false;
  Vec3 turns[4];
  for (int i = 0; i < 4; ++i) {
    const CurveUse& next = sides[(i + 1) % 4];
    turns[i] = Cross(sides[i].Tangent(sides[i].EndParam()), next.Tangent(next.StartParam()));
    if (Length(turns[i]) < kLeastCornerSine) return false;
  }
  // Along a straight side the surface cannot turn over; along a bent one it may well.
  for (int i = 0; i < 4; ++i) {
    const double bend = AngleBetween(sides[i].Tangent(sides[i].StartParam()),
                                     sides[i].Tangent(sides[i].EndParam()));
    if (AngleBetween(turns[(i + 3) % 4], turns[i]) > bend + kPi / 2) return false;
  }
  return true;
}

// The bilinear blend of four sides.
SurfacePtr CoonsPatch(std::span<const CurveUse> sides, double tolerance) {
  const auto blend = [&](Uv uv) {
    const auto [u, v] = uv;
    const Vec3 betweenEnds = Lerp(sides[0].PointAt(u), sides[2].PointAt(1 - u), v);
    const Vec3 betweenFlanks = Lerp(sides[3].PointAt(1 - v), sides[1].PointAt(v), u);
    const Vec3 betweenCorners = Lerp(Lerp(sides[0].Start(), sides[0].End(), u),
                                     Lerp(sides[2].End(), sides[2].Start(), u), v);
    return betweenEnds + betweenFlanks - betweenCorners;
  };
  const FitDomain domain{.breaks = {0, 1}, .maxSpans = kMostPatchSpans};
  return FitSurface(blend, domain, domain, tolerance).surface;
}

}  // namespace

SurfacePtr PlaneThrough(std::span<const CurveUse> boundary, double tolerance) {
  const std::vector<Vec3> points = PointsAlong(boundary);
  Vec3 centre;
  for (const Vec3 point : points) centre += point / static_cast<double>(points.size());
  Vec3 vectorArea;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const bool startsStretch = i % (kStepsPerStretch + 1) == 0;
    if (!startsStretch) vectorArea += Cross(points[i - 1] - centre, points[i] - centre);
  }
  if (!(Length(vectorArea) > Square(kLengthResolution))) return nullptr;
  return IfItFits(std::make_shared<Plane>(Frame::About(centre, vectorArea)), boundary, tolerance);
}

SurfacePtr PatchThrough(std::span<const CurveUse> boundary, double tolerance) {
  const double fitTolerance = kFitShare * tolerance;
  if (IsQuadrilateral(boundary)) {
    if (SurfacePtr patch = IfItFits(CoonsPatch(boundary, fitTolerance), boundary, tolerance)) {
      return patch;
    }
  }
  // The fit meets its points, but between them it may stray from a side, as where the rim steps
  // across the hole at a tolerant corner. Such sides are sampled more densely, and fitted again.
  const auto fitRim = [&](std::span<const Vec3> guides) -> SurfacePtr {
    std::vector<int> steps(boundary.size(), kStepsPerStretch);
    for (int round = 0;; ++round) {
      std::vector<Vec3> points = PointsAlong(boundary, steps);
      points.insert(points.end(), guides.begin(), guides.end());
      const SurfaceFit fit = FitScatteredPoints(points, nullptr, fitTolerance);
      if (!fit.surface) return nullptr;
      bool fits = true;
      for (std::size_t i = 0; i < boundary.size(); ++i) {
        if (GapAt(boundary[i], *fit.surface, kCheckStepsPerStep * steps[i]) > tolerance) {
          fits = false;
          steps[i] *= 2;
        }
      }
      if (fits) return fit.surface;
      if (round == kMostRefinements) return nullptr;
    }
  };
  const SurfacePtr free = fitRim({});
  // A fit that swings away from the rim's fair surface inside it is made again, held to that
  // surface; the rim alone decides where there is no such surface.
  const std::vector<Vec3> rim = PointsAlong(boundary);
  const std::vector<Vec3> guides = GuidesWithin(rim);
  if (!free || guides.empty()) return free;
  const Vec3 normal = OrientedBoxAround(rim).axes[2];
  Interval heights;
  for (const Vec3 point : rim) heights.Add(Dot(point, normal));
  const double reach = heights.Length() + tolerance;
  const bool fair = std::ranges::all_of(
      guides, [&](Vec3 guide) { return ClosestPoint(*free, guide).distance <= reach; });
  if (fair) return free;
  const SurfacePtr held = fitRim(guides);
  return held ? held : free;
}

double GapToSurface(const CurveUse& stretch, const Surface& surface) {
  return GapAt(stretch, surface, kCheckStepsPerStep * kStepsPerStretch);
}

}  // namespace standin
