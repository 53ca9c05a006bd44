/*
 * Extends a surface's parameters beyond their range and answers questions about normals, nearest
 * points and integration cells there. The constructor derives the periods and poles, and the other
 * methods rely on those periods to bring parameters into the range or back near a hint. A nearest
 * point is sought locally first on free-form surfaces, with a global search in reserve. Cells are
 * made in two stages: cuts where the surface has breaks, then an even division of each piece.
 */
#include "topology/domain/chart.h"

#include <algorithm>

namespace standin {
namespace {

constexpr double kLongestAngularCell = kPi / 4;
constexpr int kFewestFreeFormCells = 4;

// A full turn takes 8 cells of kPi / 4, so this cap leaves kMostPeriods whole turns undisturbed.
constexpr double kMostCellsPerBreak = 8 * kMostPeriods;

bool IsAngular(const Surface& surface, ParamDir dir) {
  switch (surface.Kind()) {
    case SurfaceKind::kCylinder:
    case SurfaceKind::kCone: return dir == ParamDir::kU;
    case SurfaceKind::kSphere:
    case SurfaceKind::kTorus: return true;
    default: return false;
  }
}

}  // namespace

Chart::Chart(SurfacePtr surface) : surface_(std::move(surface)) {
  for (const ParamDir dir : kParamDirs) {
    const ParamRange& param = surface_->Param(dir);
    if (param.periodic || param.IsClosed()) period_[dir] = param.range.Length();

    // A collapsed side is one point, so any value across it would give the same position; the
    // middle serves.
    const double across = surface_->Param(Other(dir)).range.Middle();
    const auto addPole = [&](double value, bool isHigh) {
      poles_.push_back({dir, value, isHigh, surface_->Point(UvAlong(dir, value, across))});
    };
    if (param.low == Bound::kCollapsed) addPole(param.range.low, false);
    if (param.high == Bound::kCollapsed) addPole(param.range.high, true);
  }
}

Vec3 Chart::Normal(Uv uv) const {
  const Uv wrapped = Wrap(uv);
  return surface_->Normal(wrapped, Sides::Towards(surface_->Range(), wrapped));
}

SurfacePoint Chart::FootNear(Vec3 position, Uv hint, double expectedGap) const {
  SurfacePoint foot;
  // The search on an analytic surface needs no start, so here the hint merely selects the period.
  if (surface_->IsAnalytic()) {
    foot = ClosestPoint(*surface_, position);
  } else {
    foot = FootAcrossSeams(position, hint);
    if (foot.distance > expectedGap) {
      const SurfacePoint global = ClosestPoint(*surface_, position);
      // The global foot must be less than half as far away to win. Against a local distance of
      // 0.01, 0.006 changes nothing and 0.004 takes over.
      if (global.distance < 0.5 * foot.distance) foot = global;
    }
  }
  // A search without a finite distance yields the hint as parameters, and the distance stays as it
  // is for the caller to test.
  foot.uv = std::isfinite(foot.distance) ? Nearest(foot.uv, hint) : hint;
  return foot;
}

// A search stops at the seam of a surface that is closed but not periodic; it goes on from the
// other side.
SurfacePoint Chart::FootAcrossSeams(Vec3 position, Uv hint) const {
  // Wrapping handles closed directions; the clamp brings the open ones into the range.
  SurfacePoint foot = ClosestPointFrom(*surface_, position, surface_->Range().Clamp(Wrap(hint)));
  for (const ParamDir dir : kParamDirs) {
    const ParamRange& param = surface_->Param(dir);
    if (period_[dir] == 0 || param.periodic) continue;
    if (foot.uv[dir] > param.range.low && foot.uv[dir] < param.range.high) continue;
    Uv otherSide = foot.uv;
    // With a range of 0 to 1 and a hint of 0.02, a foot stuck at 0 restarts from 1 and may reach
    // 0.97, which FootNear then reports as -0.03.
    otherSide[dir] = foot.uv[dir] <= param.range.low ? param.range.high : param.range.low;
    const SurfacePoint beyond = ClosestPointFrom(*surface_, position, otherSide);
    if (beyond.distance < foot.distance) foot = beyond;
  }
  return foot;
}

std::vector<double> Chart::Breaks(ParamDir dir, Interval interval) const {
  const ParamRange& param = surface_->Param(dir);
  const double period = period_[dir];
  // Written as a negation so that a length that is not a number also stops here, and the loop
  // below stays bounded.
  if (period > 0 && !(interval.Length() < kMostPeriods * period)) {
    return {interval.low, interval.high};
  }
  if (period == 0 || param.periodic) return surface_->Breaks(dir, interval);

  const std::vector<double> onePeriod = surface_->Breaks(dir, param.range);
  std::vector<double> breaks{interval.low};
  const double firstShift = period * std::floor((interval.low - param.range.low) / period);
  for (double shift = firstShift; param.range.low + shift < interval.high; shift += period) {
    for (const double value : onePeriod) {
      // Comparing with the last break drops the seam when two periods both supply it. Breaks 0,
      // 0.5 and 1 over the interval 0.75 to 2.25 give 0.75, 1, 1.5, 2, 2.25.
      if (value + shift > breaks.back() && value + shift < interval.high) {
        breaks.push_back(value + shift);
      }
    }
  }
  breaks.push_back(interval.high);
  return breaks;
}

double Chart::LongestCell(ParamDir dir, Interval interval) const {
  if (IsAngular(*surface_, dir)) return kLongestAngularCell;
  if (surface_->IsAnalytic()) return kInfinity;
  const double longest = interval.Length() / kFewestFreeFormCells;
  // The angular limit as a share of the period is one eighth: for period 2 and length 6, 0.25 wins
  // over 1.5.
  return period_[dir] > 0 ? std::min(longest, period_[dir] * kLongestAngularCell / kTwoPi)
                          : longest;
}

std::vector<double> Chart::Cells(ParamDir dir, Interval interval) const {
  if (!(interval.Length() > 0)) return {interval.low, interval.high};
  const std::vector<double> breaks = Breaks(dir, interval);
  const double longest = LongestCell(dir, interval);
  std::vector<double> cells{interval.low};
  for (size_t i = 1; i < breaks.size(); ++i) {
    const Interval span{breaks[i - 1], breaks[i]};
    // An infinite longest cell gives a count of 0, which the lower limit raises to 1. Half a turn
    // of a cylinder gives 4.
    const double count = std::clamp(std::ceil(span.Length() / longest), 1.0, kMostCellsPerBreak);
    for (int cell = 1; cell <= count; ++cell) cells.push_back(span.At(cell / count));
  }
  return cells;
}

}  // namespace standin
