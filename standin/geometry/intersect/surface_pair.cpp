/*
 * Moves points in space onto two surfaces at once and fits a curve through rows of them. A
 * PairPoint holds a point with its foot and normal on either surface; MovedTo derives the next
 * from the last, with the old parameters as hints. Crossing, Midway and Ridge repeat such moves,
 * each towards its own goal, and Settled picks one of them. BranchThrough lays a guide spline
 * through given points, settles samples of it and fits the final chart to the results.
 */
#include "geometry/intersect/surface_pair.h"

#include <algorithm>
#include <cmath>

#include "geometry/approximate/point_spline.h"
#include "geometry/closest_point.h"
#include "geometry/derived_curves.h"

namespace standin {
namespace {

// Where surfaces touch, Newton's method only halves the error with each step.
constexpr int kMaxSteps = 40;
// Forty halvings turn an error of 1 into about 9e-13, so kMaxSteps just reaches this even at the
// slow rate.
constexpr double kConvergedStep = 1e-12;
constexpr double kParallelSine = 1e-9;
constexpr double kChartTolerance = 0.1 * kLengthResolution;
// How closely a guide follows its points, as a share of its length.
constexpr double kGuideShare = 1e-5;

bool CoversPeriod(const ParamRange& param, Interval limits) {
  // The slack lets limits that rounding left a trace short of a period still count as the whole of
  // it.
  return param.periodic && limits.Length() >= param.Period() * (1 - 1e-12);
}

UvBox LimitsOn(const Surface& surface, const std::optional<UvBox>& given) {
  UvBox limits = surface.Range();
  if (!given) return limits;
  for (const ParamDir dir : kParamDirs) {
    const ParamRange& param = surface.Param(dir);
    if (!param.periodic) {
      limits[dir] = Common(limits[dir], (*given)[dir]);
    } else if (!CoversPeriod(param, (*given)[dir])) {
      // Taken as given, since limits on a periodic parameter may run across the seam: cutting [6,
      // 7] to a range of [0, 6.28] would lose the part beyond it. Limits of a full period leave
      // the surface's own range.
      limits[dir] = (*given)[dir];
    }
  }
  return limits;
}

PairPoint::Foot FootAt(const Surface& surface, const SurfacePoint& closest) {
  // The infinite point makes Gap() infinite, so such a foot never passes for a near one, while its
  // parameters are kept.
  if (!std::isfinite(closest.distance)) return {closest.uv, {kInfinity, 0, 0}, {}};
  return {closest.uv, closest.point, surface.Normal(closest.uv)};
}

SurfacePoint ClosestWithin(const Surface& surface, Vec3 point, const UvBox& limits) {
  return limits == surface.Range() ? ClosestPoint(surface, point)
                                   : ClosestPoint(surface, point, limits);
}

}  // namespace

double PairPoint::Gap() const {
  const double first = Distance(point, feet[0].point);
  const double second = Distance(point, feet[1].point);
  // The sum is tested because std::max can return the finite one of two distances when the other
  // is NaN.
  return std::isfinite(first + second) ? std::max(first, second) : kInfinity;
}

SurfacePair::SurfacePair(SurfacePtr first, SurfacePtr second, const IntersectionLimits& limits)
    : surfaces_{first, second},
      limits_{LimitsOn(*first, limits.first), LimitsOn(*second, limits.second)} {}

PairPoint SurfacePair::At(Vec3 point) const {
  const auto foot = [&](int side) {
    return FootAt(*surfaces_[side], ClosestWithin(*surfaces_[side], point, limits_[side]));
  };
  return {point, {foot(0), foot(1)}};
}

PairPoint SurfacePair::On(int side, Uv uv) const {
  PairPoint on{surfaces_[side]->Point(uv)};
  const Surface& other = *surfaces_[1 - side];
  // The point is its own foot on this side, so the gap is simply its distance to the other
  // surface.
  on.feet[side] = {uv, on.point, surfaces_[side]->Normal(uv)};
  on.feet[1 - side] = FootAt(other, ClosestWithin(other, on.point, limits_[1 - side]));
  return on;
}

PairPoint::Foot SurfacePair::FootFrom(int side, Vec3 point, Uv hint) const {
  const Surface& surface = *surfaces_[side];
  UvBox limits = limits_[side];
  if (surface.IsAnalytic() && limits == surface.Range()) {
    return FootAt(surface, ClosestPoint(surface, point));
  }
  for (const ParamDir dir : kParamDirs) {
    if (CoversPeriod(surface.Param(dir), limits[dir])) {
      // A window of one period either way about the hint lets the search run over the seam: with a
      // period of 6.28 and a hint of 6.2 it spans -0.08 to 12.48.
      limits[dir] = Interval{hint[dir], hint[dir]}.Grown(surface.Param(dir).Period());
    }
  }
  SurfacePoint closest = ClosestPointFrom(surface, point, hint, limits);
  for (const ParamDir dir : kParamDirs) {
    // The surface goes on beyond a seam or a pole, but a local search stops there.
    const ParamRange& param = surface.Param(dir);
    const Bound bound = closest.uv[dir] <= param.range.low    ? param.low
                        : closest.uv[dir] >= param.range.high ? param.high
                                                              : Bound::kOpen;
    if (!param.periodic && (bound == Bound::kJoined || bound == Bound::kCollapsed)) {
      // The search is repeated over the original limits, not the widened ones, and its result
      // replaces the local one only if it is strictly nearer.
      const SurfacePoint beyond = ClosestWithin(surface, point, limits_[side]);
      if (beyond.distance < closest.distance) closest = beyond;
    }
  }
  return FootAt(surface, closest);
}

PairPoint SurfacePair::MovedTo(const PairPoint& from, Vec3 point) const {
  return {point, {FootFrom(0, point, from.feet[0].uv), FootFrom(1, point, from.feet[1].uv)}};
}

// Both cross products are perpendicular to `fixed`, so the step stays in the plane across it, and
// each leaves the height over one surface to the other term. With normals x and y, `fixed` z and a
// sine of 1, heights 3 and 4 give the step (-3, -4, 0). A zero `along` means the point's own
// heading. Nothing comes back where the sine is too small to divide by, or NaN.
std::optional<Vec3> PairPoint::StepToCrossing(Vec3 along) const {
  const Vec3 fixed = along == Vec3{} ? Unit(Heading()) : along;
  const double sine = Dot(Heading(), fixed);
  if (!(std::abs(sine) > kParallelSine)) return std::nullopt;
  return (Height(0) * Cross(fixed, feet[1].normal) + Height(1) * Cross(feet[0].normal, fixed)) /
         sine;
}

// Newton's method with a record of the best point so far, since a step can also widen the gap. The
// reach is measured from the start, not summed over the steps, and a NaN step fails that test and
// ends the loop. Unless the best gap is practically zero, Midway gets a try from there and wins
// only if it is closer.
PairPoint SurfacePair::Crossing(PairPoint current, Vec3 along, double reach) const {
  const Vec3 origin = current.point;
  PairPoint best = current;
  for (int i = 0; i < kMaxSteps; ++i) {
    const std::optional<Vec3> found = current.StepToCrossing(along);
    if (!found) break;
    const Vec3 step = *found;
    if (!(Distance(current.point + step, origin) <= reach)) break;
    if (Length(step) < kConvergedStep) return current.Gap() <= kOnBothSurfaces ? current : best;
    current = MovedTo(current, current.point + step);
    if (current.Gap() < best.Gap()) best = current;
  }
  if (best.Gap() <= kConvergedStep) return best;
  const PairPoint midway = Midway(best);
  return midway.Gap() < best.Gap() ? midway : best;
}

PairPoint SurfacePair::Midway(PairPoint current) const {
  for (int i = 0; i < 2 && std::isfinite(current.Gap()); ++i) {
    // A point beyond the side of one surface has to go all the way back to it.
    Vec3 point = Lerp(current.feet[0].point, current.feet[1].point, 0.5);
    for (const PairPoint::Foot& foot : current.feet) {
      // Zero where the foot is square below the point. If the point is 4 beyond the edge of one
      // surface and on the other, the midpoint takes back 2 and this adds the other 2.
      point += 0.5 * Across(foot.point - current.point, foot.normal);
    }
    current = MovedTo(current, point);
  }
  return current;
}

// Looks along a straight line sideways for the place where the heading has no part along `along`,
// by the secant method, and ends midway between the surfaces there.
PairPoint SurfacePair::Ridge(const PairPoint& start, Vec3 along, double reach) const {
  constexpr double kFirstStepShare = 1e-5;
  const PairPoint origin = Midway(start);
  const Vec3 sideways = Unit(Cross(origin.feet[0].normal, along));
  PairPoint current = origin;
  double offset = 0;
  double step = kFirstStepShare * reach;
  for (int i = 0; i < kMaxSteps && std::abs(step) > kConvergedStep; ++i) {
    if (!(std::abs(offset + step) <= reach)) break;
    offset += step;
    // Counted from the origin rather than from the last point, so that the samples stay on one
    // line and `offset` remains their true coordinate.
    const PairPoint next = MovedTo(current, origin.point + offset * sideways);
    const double tilt = Dot(next.Heading(), along);
    // Tilts of 0.3 and then 0.2 after a step of 1 give a next step of 0.2 / 0.1 = 2, to where a
    // straight line through both reaches zero. Equal tilts make the step infinite or NaN, and
    // either ends the loop.
    step *= tilt / (Dot(current.Heading(), along) - tilt);
    current = next;
  }
  return Midway(current);
}

PairPoint SurfacePair::Settled(const PairPoint& start, Vec3 along, double reach,
                               Settling settling) const {
  if (settling == Settling::kMidway) return Midway(start);
  if (settling == Settling::kRidge) return Ridge(start, along, reach);
  return Crossing(start, along, reach);
}

std::optional<Branch> SurfacePair::BranchThrough(const std::vector<PairPoint>& points, bool closed,
                                                 Settling settling) const {
  std::vector<Vec3> positions;
  for (const PairPoint& point : points) positions.push_back(point.point);
  const std::vector<double> params = ChordalParams(positions);
  const double length = params.back();
  // Two equal neighbours among the parameters mean a repeated point, through which no spline can
  // be laid with distinct parameters.
  if (!(length > kLengthResolution) || std::ranges::adjacent_find(params) != params.end()) {
    return std::nullopt;
  }
  const BCurvePtr guide =
      SplineThrough(positions, params, {.periodic = closed}, kGuideShare * length).curve;

  // A crossing that is still further off than the chart may stray was not found: Newton's method
  // stalls where the surfaces nearly touch, and the points that it leaves scatter sideways.
  double widestGap = 0, longestStepLeft = 0;
  // Once true this stays true, as both maxima only grow; settling then stops and the error reads
  // zero, so that the fit ends early.
  const auto hasFailed = [&] {
    return widestGap > kOnBothSurfaces || longestStepLeft > 2 * kChartTolerance;
  };
  const auto settle = [&](double t, double* coordinates) {
    const CurveJet jet = guide->Eval(t, 1);
    Vec3 point = jet.point;
    // The two ends keep the guide's position and are not settled. Since t is below the last
    // parameter, the lower bound for the hint always finds a point.
    if (t > 0 && t < length && !hasFailed()) {
      const PairPoint& hint = points[std::ranges::lower_bound(params, t) - params.begin()];
      const PairPoint settled = Settled(MovedTo(hint, point), Unit(jet.d1), length, settling);
      widestGap = std::max(widestGap, settled.Gap());
      if (settling == Settling::kCrossing) {
        const std::optional<Vec3> left = settled.StepToCrossing(Unit(jet.d1));
        if (left) longestStepLeft = std::max(longestStepLeft, Length(*left));
      }
      point = settled.point;
    }
    for (int axis = 0; axis < 3; ++axis) coordinates[axis] = point[axis];
  };
  // An error along the curve does not take it off the surfaces.
  const FitError sidewaysError = [&](double t, const double* exact, const double* fitted) {
    if (hasFailed()) return 0.0;  // nothing more is worth refining
    const Vec3 error{exact[0] - fitted[0], exact[1] - fitted[1], exact[2] - fitted[2]};
    // An error of 1 sideways counts as 1.01 and one along the curve as 0.01, so drift along it is
    // still held in check, though loosely.
    return Length(Across(error, guide->Tangent(t))) + 0.01 * Length(error);
  };
  // The chart is parameterised by length. A fit that needs spans shorter than the resolution on
  // average is following the settling's own error, not the curve: it gives up there.
  const double spansWithin = std::floor(length / kLengthResolution);
  const FitDomain domain{.breaks = guide->Breaks({0, length}),
                         .periodic = closed,
                         .degree = 5,
                         .maxSpans = static_cast<int>(std::clamp(
                             spansWithin, 1.0, static_cast<double>(FitDomain{}.maxSpans)))};
  SplineFit fit = FitSpline(settle, 3, domain, kChartTolerance, sidewaysError);
  // The failure has to be asked for separately, because after one the reported errors are zero and
  // the fit alone would look good.
  if (hasFailed() || !(fit.error <= 2 * kChartTolerance)) return std::nullopt;

  const BCurvePtr chart = MakeBCurve(
      BCurveForm{.spline = std::move(fit.spline), .periodic = fit.periodic, .closed = closed});
  return Branch{std::make_shared<IntersectionCurve>(surfaces_[0], surfaces_[1], chart),
                chart->Range(), settling != Settling::kCrossing};
}

}  // namespace standin
