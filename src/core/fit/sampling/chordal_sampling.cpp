/*
 * Turns a curve, or a chain of curves, into a polyline by splitting segments until their chords
 * pass the limits. Without a budget, a single curve is cut in four and each piece is split
 * recursively, emitting points in order as it goes. With a budget, and for chains, the segments
 * are gathered in one list, refined through a heap and emitted at the end. Thinning is a separate
 * pass over the finished points, which relies on having one deviation for each chord.
 */
#include "core/fit/sampling/chordal_sampling.h"

#include <algorithm>
#include <utility>

#include "api/version.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using Points = std::vector<MX_VECTOR_t>;

constexpr int kStartingSegments = 4;
constexpr double kGapBetweenCurves = 1.0;

bool NeedsTwoPoints() { return BehaviourAtLeast(Release(37, 1, 0)); }
bool PacksCurvesAlongChain(int behaviour) { return IsVersionAtLeast(behaviour, Release(33, 1, 1)); }

bool IsEmpty(const MX_INTERVAL_t& interval) {
  return std::abs(interval.high - interval.low) < kParamResolution;
}

// Appends the start of each piece that passes; the caller appends the last end.
bool SubdivideChordalSegment(ChordalSegment segment, const ChordLimits& limits,
                             const ChordalOutput& output) {
  // The first half is finished before the second, which keeps the output in curve order. The
  // segment is taken by value because the split changes it. A degenerate piece adds neither point
  // nor deviation, so the two lists stay in step.
  bool mustSplit = false;
  if (!TestChordalSegment(limits, segment, mustSplit)) return false;
  if (mustSplit) {
    ChordalSegment second;
    return SplitChordalSegment(segment, second) &&
           SubdivideChordalSegment(segment, limits, output) &&
           SubdivideChordalSegment(second, limits, output);
  }
  if (!segment.degenerate) {
    output.AddPoint(segment.start);
    output.AddDeviation(segment.deviation);
  }
  return true;
}

bool SampleByQuarters(MX_CURVE_t curve, const MX_INTERVAL_t& interval, const ChordLimits& limits,
                      const ChordalOutput& output) {
  std::vector<ChordalSegment> quarters;
  if (!AppendEvenSegments({.curve = curve}, interval, kStartingSegments, quarters)) return false;
  CurveSample reached = quarters.front().start;
  for (ChordalSegment& quarter : quarters) {
    // A quarter that ends where it began is taken together with the next.
    if (DistanceSquared(reached.position, quarter.end.position) < kLinearResolutionSquared)
      continue;
    quarter.start = std::exchange(reached, quarter.end);
    if (!SubdivideChordalSegment(quarter, limits, output)) return false;
  }
  // Closes the polyline, since the subdivision emits only starts. If all four quarters were
  // skipped, this is the only point, a case that the two-point rule in SampleCurveChordal refuses.
  output.AddPoint({.param = reached.param, .position = quarters.back().end.position});
  return true;
}

bool SampleWithinBudget(MX_CURVE_t curve, const MX_INTERVAL_t& interval, const ChordLimits& limits,
                        const ChordalOutput& output, const ChordalOptions& options) {
  std::vector<ChordalSegment> segments;
  MinHeap positions;
  // A smaller minimum is raised to four: 2 gives 4 segments, and 10 gives 10.
  const int count = std::max(options.minSegments, kStartingSegments);
  return AppendEvenSegments({.curve = curve}, interval, count, segments) &&
         RefineChordalSegments(limits, options.maxSegments, positions, segments) &&
         EmitChordalSegments(positions, segments, output);
}

// The neighbour of a dropped point stays until the next pass. Returns whether any was dropped.
bool ThinOnce(Points& points, std::vector<double>& deviations, double tolerance) {
  const Points before = std::exchange(points, {});
  const std::vector<double> sags = std::exchange(deviations, {});
  points.push_back(before.front());
  // `sags[i - 1]` belongs to the chord from point i - 1 to point i, and point i - 1 is the last
  // one kept. Both ends of the polyline survive. When every join passes, five points 0 to 4 become
  // 0, 2, 4, and the next pass leaves 0 and 4.
  for (std::size_t i = 1; i < before.size(); ++i) {
    double deviation = sags[i - 1];
    if (i + 1 < before.size()) {
      const MX_VECTOR_t along = UnitVector(before[i + 1] - before[i - 1]);
      // Estimates the joined chord's deviation as the larger of the two old ones plus the dropped
      // point's distance from the new chord. Deviations of 0.01 and 0.02 with a distance of 0.03
      // give 0.05, which is carried into later passes so that error adds up and is not forgotten.
      const double joined =
          std::max(sags[i - 1], sags[i]) + Length(Cross(along, before[i] - before[i - 1]));
      if (joined < tolerance) {
        deviation = joined;
        ++i;
      }
    }
    points.push_back(before[i]);
    deviations.push_back(deviation);
  }
  return points.size() < before.size();
}

// The offset that puts the curve's position keys after `reached`, which moves on past them.
double PlaceOnChain(const ChainedCurve& link, int behaviour, double& reached) {
  const auto [low, high] = link.interval;
  const double start = reached;
  // For [2, 5] with `reached` at 0, the offset is -2 forward and 5 reversed, and `reached` moves
  // to 4 either way: the length of 3 plus the gap, which keeps the end of one curve apart from the
  // start of the next.
  if (PacksCurvesAlongChain(behaviour)) {
    reached += high - low + kGapBetweenCurves;
    return link.forward ? start - low : start + high;
  }
  // Here the room also counts the stretch from 0 to a positive low. For [2, 5] from 0 it is 5:
  // forward gives offset 0 and moves `reached` to 5, while reversed gives offset 5 and moves it to
  // 10.
  const double room = std::max(0.0, low) + (high - low);
  const double offset = link.forward ? start : start + room;
  reached = offset + room;
  return offset;
}

}  // namespace

bool SampleCurveChordal(MX_CURVE_t curve, const MX_INTERVAL_t& interval, const ChordLimits& limits,
                        const ChordalOutput& output, const ChordalOptions& options) {
  // Thinning drops points and deviations but not parameters, which would then no longer match the
  // points, so it is turned off when they are wanted.
  const bool thin = options.thin && !output.params;
  std::vector<double> ownDeviations;
  ChordalOutput target = output;
  // Thinning needs the deviations even if the caller did not ask for them, so a local list stands
  // in. This must come before the clearing and sampling below.
  if (thin && !target.deviations) target.deviations = &ownDeviations;
  target.points.clear();
  if (target.deviations) target.deviations->clear();
  if (IsEmpty(interval)) return false;

  const bool sampled = options.maxSegments == 0
                           ? SampleByQuarters(curve, interval, limits, target)
                           : SampleWithinBudget(curve, interval, limits, target, options);
  if (!sampled) return false;
  if (thin) ThinChordalPolyline(target.points, *target.deviations, limits.tolerance);
  return target.points.size() >= 2 || !NeedsTwoPoints();
}

bool SampleCurveChordalPart(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                            const ChordLimits& limits, const ChordalOutput& output, bool thin) {
  return SampleCurveChordal(curve, interval, limits, output, {.thin = thin});
}

// Expects one deviation fewer than there are points. Each pass drops at least one point or ends
// the loop, and two points are left alone.
void ThinChordalPolyline(Points& points, std::vector<double>& deviations, double tolerance) {
  while (points.size() >= 3 && ThinOnce(points, deviations, tolerance)) continue;
}

bool SampleCurvesChordalForCompare(std::span<const ChainedCurve> chain, const ChordLimits& limits,
                                   Points& points, int behaviour, int budget, bool equalise) {
  points.clear();
  // One list for the whole chain lets the budget go to whichever curve needs it. Each curve that
  // is not empty starts with four segments, so three of them start with twelve.
  std::vector<ChordalSegment> segments;
  double reached = 0.0;
  for (const ChainedCurve& link : chain) {
    if (IsEmpty(link.interval)) continue;
    const ChordalSegment pattern{.curve = link.curve,
                                 .offset = PlaceOnChain(link, behaviour, reached),
                                 .forward = link.forward};
    if (!AppendEvenSegments(pattern, link.interval, kStartingSegments, segments)) return false;
  }
  MinHeap positions;
  if (!RefineChordalSegments(limits, budget, positions, segments)) return false;
  // Equalising comes after refinement because it works on the refined segments and their heap, and
  // before the points are emitted.
  if (equalise && !EqualiseChordalSegments(positions, budget, segments)) return false;
  return EmitChordalSegments(positions, segments, {points});
}

}  // namespace mendrix
