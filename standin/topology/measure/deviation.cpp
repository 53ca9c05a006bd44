#include "topology/measure/deviation.h"

#include <algorithm>

#include "geometry/closest_point.h"
#include "geometry/sampling.h"
#include "geometry/scalar_search.h"

namespace standin {
namespace {

constexpr int kFewestSteps = 16;
constexpr size_t kMostStretches = 2;
// Paths that cross more steeply than this cosine do not run side by side.
constexpr double kLeastAlignment = 0.05;
// Gaps that vary by less than this have no peak worth searching for.
constexpr double kLevelGap = 1e-13;

Path Within(Path path, Interval interval) {
  path.interval = interval;
  return path;
}

bool HasLength(const Path& path) {
  const Vec3 middle = path.PointAt(0.5);
  return Distance(path.PointAt(0), middle) + Distance(middle, path.PointAt(1)) > kLengthResolution;
}

Gap GapFromFirst(const Path& first, double t, const Path& second) {
  const Vec3 point = first.curve->Point(t);
  const CurvePoint foot = ClosestPoint(*second.curve, point, second.interval);
  return {t, foot.t, point, foot.point};
}

Gap Swapped(const Gap& gap) { return {gap.secondParam, gap.firstParam, gap.second, gap.first}; }

// Gaps at stations along the first path, and at each peak between them.
std::vector<Gap> GapsAlong(const Path& first, const Path& second) {
  const std::vector<double> stations = first.Stations();
  const int spans = static_cast<int>(stations.size()) - 1;
  std::vector<Gap> gaps;
  for (const double t : Subdivided(stations, std::max(2, (kFewestSteps + spans - 1) / spans))) {
    gaps.push_back(GapFromFirst(first, t, second));
  }
  const double widest = std::ranges::max(gaps, {}, &Gap::Width).Width();
  const size_t last = gaps.size() - 1;
  for (size_t i = 0; i <= last; ++i) {
    const Gap before = gaps[i == 0 ? 0 : i - 1];
    const Gap after = gaps[std::min(i + 1, last)];
    const double width = gaps[i].Width();
    const double drop = width - std::min(before.Width(), after.Width());
    const bool isPeak = width >= std::max(before.Width(), after.Width());
    if (!isPeak || drop < kLevelGap || width + drop < widest) continue;
    const Minimum peak =
        FindMinimum([&](double t) { return -GapFromFirst(first, t, second).Width(); },
                    {before.firstParam, after.firstParam}, 1e-6);
    if (-peak.value > width) gaps.push_back(GapFromFirst(first, peak.at, second));
  }
  return gaps;
}

// Whether the middle of a part of the first path faces the inside of the second, and is faced back.
bool RunsBeside(const Path& part, const Path& first, const Path& second) {
  const Gap gap = GapFromFirst(part, part.interval.Middle(), second);
  if (!IsFinite(gap.first) || !IsFinite(gap.second)) return false;
  const Vec3 tangent = second.Tangent(gap.secondParam);
  const bool isAtEnd =
      !(gap.secondParam > second.interval.low && gap.secondParam < second.interval.high);
  if (isAtEnd && std::abs(Dot(gap.first - gap.second, tangent)) > kLengthResolution) return false;
  if (std::abs(Dot(tangent, first.Tangent(gap.firstParam))) < kLeastAlignment) return false;

  const double back = ClosestPoint(*first.curve, gap.second, first.interval).distance;
  const double withinPart = ClosestPoint(*first.curve, gap.second, part.interval).distance;
  return withinPart <= back + kLengthResolution;
}

// Each end is sought on its own side of the middle, as both ends of a closed path are equally near.
Interval FacingInterval(const Path& part, const Path& second) {
  const Gap middle = GapFromFirst(part, part.interval.Middle(), second);
  const bool runsAlike =
      Dot(part.curve->Tangent(middle.firstParam), second.curve->Tangent(middle.secondParam)) > 0;
  const Vec3 low = part.curve->Point(runsAlike ? part.interval.low : part.interval.high);
  const Vec3 high = part.curve->Point(runsAlike ? part.interval.high : part.interval.low);
  return {ClosestPoint(*second.curve, low, {second.interval.low, middle.secondParam}).t,
          ClosestPoint(*second.curve, high, {middle.secondParam, second.interval.high}).t};
}

// The second path may swing away where no foot of the first lands, so it is measured back too.
SideBySide Measure(const Path& part, const Path& facing) {
  SideBySide stretch{part.interval, facing.interval, GapsAlong(part, facing)};
  const Gap back = Swapped(std::ranges::max(GapsAlong(facing, part), {}, &Gap::Width));
  if (back.Width() > stretch.Widest().Width() + kLevelGap) {
    stretch.gaps.insert(stretch.gaps.begin() + 1, back);
  }
  const auto last = std::ranges::find(stretch.gaps.rbegin(), stretch.gaps.rend(),
                                      part.interval.high, &Gap::firstParam);
  std::iter_swap(last, stretch.gaps.rbegin());
  std::stable_sort(stretch.gaps.begin() + 1, stretch.gaps.end() - 1,
                   [](const Gap& a, const Gap& b) { return a.firstParam < b.firstParam; });
  return stretch;
}

// The ends of the first path, and between them the feet of the ends of the second.
std::vector<double> Cuts(const Path& first, const Path& second) {
  std::vector<double> feet;
  for (const double fraction : {0, 1}) {
    feet.push_back(ClosestPoint(*first.curve, second.PointAt(fraction), first.interval).t);
  }
  std::ranges::sort(feet);
  std::vector<double> cuts{first.interval.low};
  for (const double foot : feet) {
    if (HasLength(Within(first, {cuts.back(), foot})) &&
        HasLength(Within(first, {foot, first.interval.high}))) {
      cuts.push_back(foot);
    }
  }
  cuts.push_back(first.interval.high);
  return cuts;
}

}  // namespace

const Gap& SideBySide::Widest() const { return *std::ranges::max_element(gaps, {}, &Gap::Width); }

std::vector<SideBySide> FindSideBySide(const Path& first, const Path& second) {
  std::vector<SideBySide> stretches;
  const std::vector<double> cuts = Cuts(first, second);
  for (size_t i = 1; i < cuts.size(); ++i) {
    const Path part = Within(first, {cuts[i - 1], cuts[i]});
    if (!HasLength(part) || !RunsBeside(part, first, second)) continue;
    const Path facing = Within(second, FacingInterval(part, second));
    if (HasLength(facing)) stretches.push_back(Measure(part, facing));
  }
  if (stretches.size() > kMostStretches) {
    stretches.erase(std::ranges::max_element(
        stretches, {}, [](const SideBySide& stretch) { return stretch.Widest().Width(); }));
  }
  return stretches;
}

std::vector<Gap> SpreadGaps(const Path& first, const Path& second, const SideBySide& stretch,
                            int count) {
  if (count == 1) return {stretch.Widest()};
  const Path facing = Within(second, stretch.secondParams);
  std::vector<Gap> gaps;
  for (const double t : EvenParams(stretch.firstParams, count - 1)) {
    gaps.push_back(GapFromFirst(first, t, facing));
  }
  return gaps;
}

}  // namespace standin
