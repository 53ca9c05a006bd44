/*
 * Turns curves into a polyline whose chords follow them within a tolerance. AppendEvenSegments
 * lays down the first segments of a curve, RefineChordalSegments halves the worst until they pass
 * a cubic test, EqualiseChordalSegments can then halve chords that stand out as long, and
 * EmitChordalSegments writes the points. They share a segment list and a heap of positions. The
 * list grows in the order of splitting, so its indices stay valid in the heaps, while the
 * positions heap alone gives the order along the chain.
 */
#include "core/fit/sampling/chordal_segments.h"

#include <algorithm>
#include <array>

#include <vormel/errors.h>

#include "api/version.h"
#include "kernel/curve/queries.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using Mark = ChordalSegment::Mark;
using Segments = std::vector<ChordalSegment>;

// In chord lengths: the most that a piece may sag, and how far its end speeds may carry.
constexpr double kMaxSag = 0.25;
// A piece run at even speed along its chord has a reach of one chord. With a chord of 2, both
// reaches must lie between 0.8 and 5.
constexpr double kMinReach = 0.4;
constexpr double kMaxReach = 2.5;

constexpr int kMaxEqualisedGrowth = 10;
constexpr double kLongChordRatio = 3.0;

bool PassesStraightPieces() { return BehaviourAtLeast(Release(26, 0, 0)); }
bool AllowsDegenerateChords() { return BehaviourAtLeast(Release(28, 0, 0)); }
bool EmitsEndsOfPointChain() { return BehaviourAtLeast(Release(30, 0, 0)); }
bool EmitsDeviationOfPointChain() { return BehaviourAtLeast(Release(30, 0, 8)); }
bool DropsClosingPoint() { return BehaviourAtLeast(Release(33, 1, 1)); }

bool Coincide(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return DistanceSquared(a, b) < kLinearResolutionSquared;
}

double ChordSquared(const ChordalSegment& segment) {
  return DistanceSquared(segment.start.position, segment.end.position);
}

// The second half becomes the last segment.
bool SplitInList(int index, Segments& segments) {
  ChordalSegment second;
  if (!SplitChordalSegment(segments[index], second)) return false;
  // The append comes last because it may move the list, while the split works through a reference
  // into it.
  segments.push_back(second);
  return true;
}

int Count(const Segments& segments) { return static_cast<int>(segments.size()); }

// The mean of a third of the chords, after the shortest eighth. False if that leaves none.
bool TypicalChord(const Segments& segments, double& chord) {
  std::vector<double> chords;
  for (const ChordalSegment& segment : segments) chords.push_back(std::sqrt(ChordSquared(segment)));
  std::sort(chords.begin(), chords.end());
  // With 16 chords, the sorted ones from index 2 to 7 are averaged. The eighth is rounded up, so a
  // single chord leaves an empty range.
  const std::size_t first = (chords.size() + 7) / 8;
  const std::size_t last = std::min(chords.size(), first + (chords.size() + 2) / 3);
  if (first >= last) return false;
  double sum = 0.0;
  for (std::size_t i = first; i < last; ++i) sum += chords[i];
  chord = sum / static_cast<double>(last - first);
  return true;
}

// Each segment gives its low end, and the last of a curve its high end too.
void EmitSegment(const ChordalSegment& segment, bool mayClose, const ChordalOutput& output) {
  const std::vector<MX_VECTOR_t>& points = output.points;
  const auto enterCurve = [&](const CurveSample& sample) {
    if (points.empty() || !Coincide(points.back(), sample.position)) output.AddPoint(sample);
  };
  const auto leaveCurve = [&](const CurveSample& sample) {
    // The front point is the start of the chain only if the output was empty when the chain began.
    // A dropped closing point still leaves the deviation of its chord.
    const bool closes = mayClose && !points.empty() && Coincide(points.front(), sample.position);
    if (!closes) output.AddPoint(sample);
  };
  if (segment.mark == Mark::kInner) {
    output.AddPoint(segment.start);
  } else if (segment.mark == Mark::kFirst) {
    // On a curve that runs against the chain, the first segment comes last, and its start is where
    // the chain leaves the curve.
    segment.forward ? enterCurve(segment.start) : leaveCurve(segment.start);
  } else if (segment.forward) {
    output.AddPoint(segment.start);
    leaveCurve(segment.end);
  } else {
    enterCurve(segment.end);
    output.AddPoint(segment.start);
  }
  output.AddDeviation(segment.deviation);
}

bool EmitEndsOnly(const Segments& segments, const ChordalOutput& output) {
  const auto first = std::ranges::find(segments, Mark::kFirst, &ChordalSegment::mark);
  const auto last = std::ranges::find(segments, Mark::kLast, &ChordalSegment::mark);
  if (first == segments.end() || last == segments.end()) return false;
  output.AddPoint(first->forward ? first->start : first->end);
  output.AddPoint(last->forward ? last->end : last->start);
  if (EmitsDeviationOfPointChain()) output.AddDeviation(0.0);
  return true;
}

}  // namespace

bool EvalCurveSample(MX_CURVE_t curve, double param, CurveSample& sample) {
  std::array<MX_VECTOR_t, 2> values{};
  if (ToMXApi::Curve::EvalWithDerivative(curve, param, values) != MX_ERROR_none) return false;
  sample = {param, values[0], values[1]};
  return true;
}

void ChordalOutput::AddPoint(const CurveSample& sample) const {
  points.push_back(sample.position);
  if (params) params->push_back(sample.param);
}

void ChordalOutput::AddDeviation(double deviation) const {
  if (deviations) deviations->push_back(deviation);
}

// Needs a count of at least two, so that one segment is marked first and another last. A failure
// leaves the segments appended before it.
bool AppendEvenSegments(ChordalSegment pattern, const MX_INTERVAL_t& interval, int count,
                        Segments& segments) {
  const double step = (interval.high - interval.low) / count;
  if (!EvalCurveSample(pattern.curve, interval.low, pattern.end)) return false;
  for (int i = 0; i < count; ++i) {
    pattern.start = pattern.end;
    if (!EvalCurveSample(pattern.curve, pattern.start.param + step, pattern.end)) return false;
    pattern.mark = i == 0 ? Mark::kFirst : (i == count - 1 ? Mark::kLast : Mark::kInner);
    segments.push_back(pattern);
  }
  return true;
}

bool TestChordalSegment(const ChordLimits& limits, ChordalSegment& segment, bool& mustSplit) {
  const CurveSample& start = segment.start;
  const CurveSample& end = segment.end;
  const double span = end.param - start.param;
  const double chord = Distance(start.position, end.position);
  const double startReach = Length(start.derivative) * span;
  const double endReach = Length(end.derivative) * span;
  // A third of the span times the derivative leads from each end to an inner control point of the
  // cubic. A cubic stays within the hull of its control points, so their distance from the chord
  // bounds its sag.
  const MX_VECTOR_t startHandle = start.derivative * (span / 3.0);
  const MX_VECTOR_t endHandle = end.derivative * (span / 3.0);

  mustSplit = false;
  segment.deviation = 0.0;
  segment.degenerate = chord < kLinearResolution;
  if (segment.degenerate) {
    if (!AllowsDegenerateChords()) return false;
    // Without a chord there is no direction to measure against, so the full handle length stands
    // for the deviation. The mean reach must fit the tolerance too, which splits a loop that
    // returns to its start.
    segment.deviation = std::max(Length(startHandle), Length(endHandle));
    mustSplit = !(segment.deviation <= limits.tolerance &&
                  0.5 * (startReach + endReach) <= limits.tolerance);
    return true;
  }

  const MX_VECTOR_t along = (end.position - start.position) / chord;
  segment.deviation = std::max(Length(Cross(startHandle, along)), Length(Cross(endHandle, along)));
  // This return comes before the checks of direction, speed and chord length, so none of them can
  // split a straight piece.
  if (segment.deviation < kLinearResolution && PassesStraightPieces()) return true;

  const bool close = segment.deviation <= std::min(limits.tolerance, kMaxSag * chord);
  // An end that heads back along the chord marks a fold, which the deviation cannot show because
  // the length of a cross product has no sign.
  const bool advances = Dot(start.derivative, along) >= -kAngularResolution &&
                        Dot(end.derivative, along) >= -kAngularResolution;
  const bool steady = kMinReach * chord < std::min(startReach, endReach) &&
                      std::max(startReach, endReach) < kMaxReach * chord;
  mustSplit = !(close && advances && steady && chord <= limits.maxChord);
  return true;
}

bool SplitChordalSegment(ChordalSegment& segment, ChordalSegment& second) {
  const double low = segment.start.param;
  const double high = segment.end.param;
  const double param = 0.5 * (low + high);
  // Far from zero, rounding ends the halving before the resolution does.
  if (!(std::abs(high - low) >= kParamResolution) || param == low || param == high) return false;
  CurveSample middle;
  // The middle is evaluated before either half is written, so a failure changes neither. Both
  // halves then carry the deviation and degenerate flag of the whole until they are tested again.
  if (!EvalCurveSample(segment.curve, param, middle)) return false;
  second = segment;
  // The end mark stays with the half that keeps the end of the curve: a first segment gets an
  // inner second half, and a last one becomes inner itself.
  segment.end = second.start = middle;
  (segment.mark == Mark::kFirst ? second : segment).mark = Mark::kInner;
  return true;
}

bool RefineChordalSegments(const ChordLimits& limits, int budget, MinHeap& positions,
                           Segments& segments) {
  MaxHeap pending;
  const auto file = [&](int index) {
    bool mustSplit = false;
    if (!TestChordalSegment(limits, segments[index], mustSplit)) return false;
    if (mustSplit) {
      pending.Push(index, segments[index].deviation);
    } else {
      positions.Push(index, segments[index].PositionKey());
    }
    return true;
  };
  for (int index = 0; index < Count(segments); ++index) {
    if (!file(index)) return false;
  }
  while (!pending.Empty() && (budget == 0 || Count(segments) < budget)) {
    const int worst = pending.TopId();
    pending.Pop();
    // The first half keeps its index and the other takes the end of the list, so both are filed
    // anew. A segment too short to halve fails the whole refinement.
    if (!SplitInList(worst, segments) || !file(worst) || !file(Count(segments) - 1)) return false;
  }
  // A spent budget leaves segments that still fail. They are filed as they stand, or the polyline
  // would have gaps.
  for (; !pending.Empty(); pending.Pop()) {
    positions.Push(pending.TopId(), segments[pending.TopId()].PositionKey());
  }
  return true;
}

bool EqualiseChordalSegments(MinHeap& positions, int budget, Segments& segments) {
  double typical = 0.0;
  if (!TypicalChord(segments, typical)) return true;
  const double longChord = kLongChordRatio * typical;
  const int initialCount = Count(segments);
  int limit = kMaxEqualisedGrowth * initialCount;
  if (budget != 0) limit = std::min(limit, budget);

  MaxHeap longest;
  const auto file = [&](int index) { longest.Push(index, ChordSquared(segments[index])); };
  for (int index = 0; index < initialCount; ++index) file(index);
  // The heap holds squared lengths, so the limit is squared too. With a typical chord of 1, a
  // chord of 4 is halved, and its halves are filed again in case they are still long.
  while (Count(segments) < limit && longest.TopKey() >= longChord * longChord) {
    const int index = longest.TopId();
    longest.Pop();
    if (!SplitInList(index, segments)) return false;
    file(index);
    file(Count(segments) - 1);
  }
  if (Count(segments) == initialCount) return true;
  // The new halves are not in `positions` yet, so it is filled afresh. They keep the deviation of
  // the segment they came from.
  positions.Clear();
  for (int index = 0; index < Count(segments); ++index) {
    positions.Push(index, segments[index].PositionKey());
  }
  return true;
}

bool EmitChordalSegments(MinHeap& positions, const Segments& segments,
                         const ChordalOutput& output) {
  bool emitted = false;
  while (!positions.Empty()) {
    const ChordalSegment& segment = segments[positions.TopId()];
    positions.Pop();
    if (segment.degenerate) continue;
    EmitSegment(segment, positions.Empty() && DropsClosingPoint(), output);
    emitted = true;
  }
  return emitted || !EmitsEndsOfPointChain() || EmitEndsOnly(segments, output);
}

}  // namespace mendrix
