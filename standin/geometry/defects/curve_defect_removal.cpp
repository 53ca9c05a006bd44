// Curves without their degeneracies and loops.
#include <algorithm>

#include "geometry/approximate/smoothing.h"
#include "geometry/approximate/sp_projection.h"
#include "geometry/bform.h"
#include "geometry/coincidence.h"
#include "geometry/defects/defect_removal.h"
#include "geometry/defects/degeneracies.h"
#include "geometry/defects/geometry_faults.h"
#include "geometry/sampling.h"

namespace standin {
namespace {

// Whether the stretch is longer than the resolution. The chords between its breaks, never longer
// than the arcs, mostly tell at once; the arcs are measured only where the chords are too short,
// and a curve of thousands of spans is not integrated span by span for each stretch.
bool HasLength(const Curve& curve, Interval stretch) {
  const std::vector<double> breaks = curve.Breaks(stretch);
  double chords = 0;
  for (std::size_t k = 1; k < breaks.size() && chords <= kLengthResolution; ++k) {
    chords += Distance(curve.Point(breaks[k - 1]), curve.Point(breaks[k]));
  }
  return chords > kLengthResolution || ArcLength(curve, stretch) > kLengthResolution;
}

// The parts of the curve's range that have any length once the given ones are taken out.
std::vector<Interval> Remainder(const Curve& curve, std::vector<Interval> removed) {
  std::ranges::sort(removed, {}, [](Interval part) { return std::pair(part.low, -part.high); });
  std::vector<Interval> kept;
  double start = curve.Range().low;
  const auto keepUpTo = [&](double end) {
    if (start < end && HasLength(curve, {start, end})) kept.push_back({start, end});
  };
  for (const Interval part : removed) {
    if (part.low < start) continue;
    keepUpTo(part.low);
    start = part.high;
  }
  keepUpTo(curve.Range().high);
  return kept;
}

// Null unless it has no faults.
CurvePtr Smoothed(const Curve& curve, std::span<const Interval> parts, double tolerance) {
  if (parts.empty()) return nullptr;
  std::vector<CurveStretch> chain;
  for (const Interval part : parts) chain.push_back({&curve, part});
  const Interval range{parts.front().low, parts.back().high};
  const CurveFit fit = SmoothChain(chain, range, 0.5 * tolerance);
  if (!(fit.error <= 0.5 * tolerance)) return nullptr;

  CurvePtr smooth = fit.curve;
  if (const auto* spCurve = Untrimmed(curve).As<SpCurve>()) {
    const auto projection = ProjectToSpCurve(*smooth, range, spCurve->surface,
                                             {.tolerance = 0.25 * tolerance,
                                              .hint = spCurve->UvAt(range.Middle()),
                                              .roundCorners = true});
    if (!projection) return nullptr;
    smooth = projection->curve;
  }
  return FaultsOf(*smooth).empty() ? smooth : nullptr;
}

}  // namespace

std::optional<std::vector<CurvePtr>> WithoutDegeneracies(const Curve& curve, double tolerance) {
  std::vector<Interval> splits;
  for (const CurveDegeneracy& degeneracy : FindDegeneracies(curve)) {
    const double at = curve.Range().Clamp(degeneracy.range.Middle());
    splits.push_back({at, at});
  }
  const std::vector<Interval> parts = Remainder(curve, splits);
  if (const CurvePtr whole = Smoothed(curve, parts, tolerance)) return std::vector{whole};

  std::vector<CurvePtr> curves;
  for (const Interval& part : parts) {
    curves.push_back(Smoothed(curve, {&part, 1}, tolerance));
    if (!curves.back()) return std::nullopt;
  }
  return curves;
}

std::vector<CurvePtr> WithoutLoops(const Curve& curve, std::span<const Interval> loops) {
  const auto* spCurve = Untrimmed(curve).As<SpCurve>();
  std::vector<CurvePtr> curves;
  for (const Interval part : Remainder(curve, {loops.begin(), loops.end()})) {
    if (spCurve) {
      curves.push_back(
          std::make_shared<SpCurve>(spCurve->surface, Segment(*spCurve->uvCurve, part)));
    } else {
      curves.push_back(ToBForm(curve, part).curve);
    }
  }
  return curves;
}

CurvePtr WithLoopsSmoothedAway(const Curve& curve, std::span<const Interval> loops,
                               double tolerance) {
  const CurvePtr smooth =
      Smoothed(curve, Remainder(curve, {loops.begin(), loops.end()}), tolerance);
  const bool coversLoops = smooth && std::ranges::all_of(loops, [&](Interval loop) {
                             return GreatestDistance(curve, loop, *smooth) <= tolerance;
                           });
  return coversLoops ? smooth : nullptr;
}

}  // namespace standin
