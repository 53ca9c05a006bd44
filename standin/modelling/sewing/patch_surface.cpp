#include "modelling/sewing/patch_surface.h"

#include "geometry/analytic_surfaces.h"
#include "geometry/approximate/scattered_fit.h"
#include "geometry/closest_point.h"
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
  std::vector<int> steps(boundary.size(), kStepsPerStretch);
  for (int round = 0;; ++round) {
    const SurfaceFit fit = FitScatteredPoints(PointsAlong(boundary, steps), nullptr, fitTolerance);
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
}

double GapToSurface(const CurveUse& stretch, const Surface& surface) {
  return GapAt(stretch, surface, kCheckStepsPerStep * kStepsPerStretch);
}

}  // namespace standin
