/*
 * Approximates the image of a parameter line by chords, halving the segment with the largest
 * deviation until each passes the limits or a cap is reached. SurfLine evaluates the surface along
 * the line, TestUVLineSegment judges a segment from the positions and derivatives at its ends, and
 * a heap of segment indices picks the next to halve. Sampling keeps every segment and sorts them
 * at the end, while counting keeps only those still to be split and reuses the slots of the rest.
 */
#include "core/fit/sampling/uv_line.h"

#include <algorithm>
#include <array>

#include <vormel/errors.h>

#include "core/util/sort/heap.h"
#include "core/util/vector/angles.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr int kMinSegments = 4;
constexpr int kCountingSegments = 5;
// Reaching this cap is not a failure: the segments made so far are used, even those still over the
// limits.
constexpr std::size_t kMaxSegments = 200000;
// Keeps short chords from passing on tolerance alone: at a tolerance of 0.05, a chord of 0.04 may
// deviate by only 0.01.
constexpr double kMaxSag = 0.25;  // in chord lengths

struct LineSample {
  double fraction = 0.0;  // of the way along the line
  MX_UV_t uv{};
  MX_VECTOR_t position{};
  MX_VECTOR_t derivative{};  // along the line's unit direction
};

struct UVLineSegment {
  LineSample low;
  LineSample high;
  double deviation = 0.0;
};

using Segments = std::vector<UVLineSegment>;

double UVDistance(const MX_UV_t& a, const MX_UV_t& b) { return std::hypot(b.u - a.u, b.v - a.v); }

// Eval divides by the length of the line, so DivideEvenly, which refuses a line that is too short,
// has to run first.
struct SurfLine {
  bool Eval(double fraction, LineSample& sample) const {
    const double length = UVDistance(start, end);
    const MX_UV_t direction{(end.u - start.u) / length, (end.v - start.v) / length};
    const MX_UV_t uv{std::lerp(start.u, end.u, fraction), std::lerp(start.v, end.v, fraction)};
    std::array<MX_VECTOR_t, 2> values{};
    if (ToMXApi::Surf::EvalDirectionalDerivative(surf, uv, direction, values) != MX_ERROR_none)
      return false;
    sample = {fraction, uv, values[0], values[1]};
    return true;
  }

  bool DivideEvenly(int count, Segments& segments) const {
    UVLineSegment segment;
    if (UVDistance(start, end) < kParamResolution || !Eval(0.0, segment.high)) return false;
    // Neighbours share the sample between them, so four segments take five evaluations and meet
    // exactly.
    for (int i = 1; i <= count; ++i) {
      segment.low = segment.high;
      if (!Eval(static_cast<double>(i) / count, segment.high)) return false;
      segments.push_back(segment);
    }
    return true;
  }

  MX_SURF_t surf;
  MX_UV_t start;
  MX_UV_t end;
};

// Sets the deviation from the cubic that matches the ends. Returns whether it must be split.
bool TestUVLineSegment(UVLineSegment& segment, const UVLineLimits& limits) {
  const LineSample& low = segment.low;
  const LineSample& high = segment.high;
  const double span = UVDistance(low.uv, high.uv);
  // The derivative is per unit of parameter length, so a third of the span turns it into the
  // offset from an end to the cubic's next control point.
  const MX_VECTOR_t lowHandle = low.derivative * (span / 3.0);
  const MX_VECTOR_t highHandle = high.derivative * (span / 3.0);
  const double chord = Distance(low.position, high.position);
  // With coinciding ends there is no chord direction, as on a closed loop, so the handles and an
  // estimated length stand in. Derivatives of length 3 over a span of 0.2 give handles of 0.2 and
  // a length of 0.6.
  if (chord < kLinearResolution) {
    segment.deviation = std::max(Length(lowHandle), Length(highHandle));
    const double length = 0.5 * (Length(low.derivative) + Length(high.derivative)) * span;
    return segment.deviation > limits.tolerance || length > limits.tolerance;
  }
  const MX_VECTOR_t along = (high.position - low.position) / chord;
  // The distances of the inner control points from the chord's line. The cubic stays within the
  // hull of its control points, so it strays no further from that line.
  segment.deviation = std::max(Length(Cross(lowHandle, along)), Length(Cross(highHandle, along)));
  return segment.deviation > std::min(limits.tolerance, kMaxSag * chord) ||
         chord > limits.maxChord ||
         std::max(AngleBetweenDirections(along, low.derivative),
                  AngleBetweenDirections(along, high.derivative)) > limits.angleTolerance;
}

// Leaves the low half in the segment at `index`, and writes the high half at `highIndex`.
bool SplitUVSegmentAtMidpoint(const SurfLine& line, Segments& segments, int index, int highIndex) {
  // This reference is only good while the vector does not grow, so the slot at `highIndex` must
  // already exist.
  UVLineSegment& segment = segments[index];
  LineSample middle;
  if (!line.Eval(0.5 * (segment.low.fraction + segment.high.fraction), middle)) return false;
  // The old high end has to be copied out before the next line overwrites it.
  segments[highIndex] = {middle, segment.high};
  segment.high = middle;
  return true;
}

int AddSlot(Segments& segments) {
  segments.emplace_back();
  return static_cast<int>(segments.size()) - 1;
}

// Halves the worst segment first, and leaves them all in order along the line.
bool RefineSurfUVLine(const SurfLine& line, const UVLineLimits& limits, Segments& segments) {
  MaxHeap pending;
  // A segment that passes stays in the list but never enters the heap.
  const auto file = [&](int index) {
    if (TestUVLineSegment(segments[index], limits)) pending.Push(index, segments[index].deviation);
  };
  for (int index = 0; index < std::ssize(segments); ++index) file(index);
  while (!pending.Empty() && segments.size() < kMaxSegments) {
    const int worst = pending.TopId();
    pending.Pop();
    const int added = AddSlot(segments);
    if (!SplitUVSegmentAtMidpoint(line, segments, worst, added)) return false;
    file(worst);
    file(added);
  }
  // High halves were appended at the end: splitting the first of four puts the piece that starts
  // at 0.125 in slot 4.
  std::ranges::stable_sort(segments, {}, [](const UVLineSegment& s) { return s.low.fraction; });
  return true;
}

}  // namespace

bool SampleSurfUVLine(MX_SURF_t surf, const MX_UV_t& start, const MX_UV_t& end,
                      const UVLineLimits& limits, std::vector<MX_VECTOR_t>& points, int segments,
                      std::vector<MX_UV_t>* params) {
  points.clear();
  if (params) params->clear();
  const SurfLine line{surf, start, end};
  Segments pieces;
  if (!line.DivideEvenly(std::max(kMinSegments, segments), pieces)) return false;
  if (!RefineSurfUVLine(line, limits, pieces)) return false;

  const auto add = [&](const LineSample& sample) {
    points.push_back(sample.position);
    if (params) params->push_back(sample.uv);
  };
  for (const UVLineSegment& piece : pieces) add(piece.low);
  const LineSample& last = pieces.back().high;
  // A last point that coincides with the one before it is dropped, along with its parameters, so
  // the two lists stay in step.
  if (DistanceSquared(points.back(), last.position) >= kLinearResolutionSquared) add(last);
  return true;
}

bool CountSurfUVLineSamples(MX_SURF_t surf, const MX_UV_t& start, const MX_UV_t& end,
                            const UVLineLimits& limits, int& count, int maxCount) {
  count = 0;
  const SurfLine line{surf, start, end};
  Segments segments;
  if (!line.DivideEvenly(kCountingSegments, segments)) return false;

  MaxHeap pending;
  // Their contents are no longer needed, so a later split may overwrite them and the vector grows
  // only when none is free.
  std::vector<int> freeSlots;  // of accepted segments, which are only counted
  int accepted = 0;
  const auto file = [&](int index) {
    if (TestUVLineSegment(segments[index], limits)) {
      pending.Push(index, segments[index].deviation);
    } else {
      ++accepted;
      freeSlots.push_back(index);
    }
  };
  const auto segmentCount = [&] { return accepted + static_cast<int>(pending.Size()); };
  for (int index = 0; index < kCountingSegments; ++index) file(index);

  bool evaluated = true;
  while (!pending.Empty()) {
    const int worst = pending.TopId();
    pending.Pop();
    // The segment just taken is in neither total. With a `maxCount` of 4 and all five first
    // segments pending, 4 remain, so nothing is split and the count is 5.
    if (maxCount != 0 && maxCount <= segmentCount()) break;
    if (freeSlots.empty()) freeSlots.push_back(AddSlot(segments));
    const int added = freeSlots.back();
    freeSlots.pop_back();
    evaluated = SplitUVSegmentAtMidpoint(line, segments, worst, added);
    if (!evaluated) break;
    file(worst);
    file(added);
  }
  // A chain of segments has one more point than it has segments.
  count = segmentCount() + 1;
  return evaluated;
}

}  // namespace mendrix
