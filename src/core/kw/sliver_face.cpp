/*
 * Decides whether a face is a sliver by cutting its edges into short chords and looking for a
 * chord of another edge near each. A cheap test on one edge comes first and turns away faces
 * before any sampling. Then the chords are made edge by edge, and a ChordMatcher takes them in
 * that order, recording the largest distance it accepts. The behaviour release selects one of two
 * variants: the newer measures there and back and tolerates short unmatched stretches, the older
 * measures once from the midpoint and needs a match for each chord that has a curve.
 */
#include "core/kw/sliver_face.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include <vormel/curve.h>
#include <vormel/errors.h>

#include "api/version.h"
#include "core/kw/edge_chord.h"
#include "core/util/geometry/entity_projection.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/common/derived_geom.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/geom/range.h"
#include "kernel/parallel_arrays.h"
#include "kernel/topol/range.h"
#include "kernel/values/parameters.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

using namespace ToMXApi;
using Chords = std::vector<EdgeChord>;

constexpr double kShortestSpan = 4e-8;
constexpr double kSagPerWidth = 0.5;
constexpr double kLargestChordTurn = 0.2;  // radians
constexpr double kFewestChordsPerEdge = 3.0;
constexpr int kFallbackChordCount = 9;
constexpr double kTransverseCosine = 0.7071;

bool MatchesChordsBothWays() { return BehaviourAtLeast(Release(15, 0, 0)); }
bool RefusesEdgesWithoutCurves() { return BehaviourAtLeast(Release(38, 1, 1)); }

double Middle(const MX_INTERVAL_t& interval) { return (interval.low + interval.high) * 0.5; }

// The ends of an edge and their distance; for a closed edge, its length.
struct EdgeSpan {
  MX_VECTOR_t start{};
  MX_VECTOR_t end{};
  double length = 0.0;
};

bool FindSpan(MX_EDGE_t edge, MX_CURVE_t curve, const MX_INTERVAL_t& interval, EdgeSpan& span) {
  std::array<MX_VERTEX_t, 2> ends{};
  if (Edge::AskVertices(edge, ends) != MX_ERROR_none) return false;
  // Different end vertices give the straight distance between them. With the same vertex at both
  // ends that distance would be 0, so the curve is measured along its length instead and the
  // positions are evaluated at the ends of the interval.
  if (ends[0] != ends[1]) {
    Vertex::AskPosition(ends[0], span.start);
    Vertex::AskPosition(ends[1], span.end);
    span.length = Distance(span.start, span.end);
  } else {
    Curve::FindLength(curve, interval, span.length);
    Curve::Eval(curve, interval.low, span.start);
    Curve::Eval(curve, interval.high, span.end);
  }
  return true;
}

std::vector<MX_VECTOR_t> SamplePositions(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                                         const EdgeSpan& span, double width) {
  // Caps a chord at a third of the span, so that a straight edge is cut up too: a span of 0.3
  // gives chords of at most 0.1. The lower bound keeps the cap above zero for an edge of almost no
  // length.
  const double longestChord = std::max(span.length, kShortestSpan) / kFewestChordsPerEdge;
  ParallelArrays<MX_VECTOR_t, double> found;
  std::vector<MX_VECTOR_t> positions;
  // The chord tolerance follows the width: for a width of 0.01 it is 0.005, so a wider test
  // samples the curve more coarsely.
  if (MX_CURVE_output_vectors(curve, interval, MX_LOGICAL_false, width * kSagPerWidth,
                              kLargestChordTurn, longestChord, found.CountOut(), found.Out<0>(),
                              found.Out<1>()) == MX_ERROR_none) {
    found.AppendTo(&positions, nullptr);
    return positions;
  }

  // When the kernel gives no samples, the straight line between the ends stands in for the curve,
  // as ten positions that make nine equal chords.
  for (int i = 0; i <= kFallbackChordCount; ++i)
    positions.push_back(span.start + (span.end - span.start) * i / kFallbackChordCount);
  return positions;
}

void AppendChords(MX_EDGE_t edge, const std::vector<MX_VECTOR_t>& positions, Chords& chords) {
  // Starts at 1 because each chord joins a position to the one before it; fewer than two positions
  // add nothing. The edge goes along as the chord's id, by which the matcher tells edges apart.
  for (std::size_t i = 1; i < positions.size(); ++i)
    chords.emplace_back(positions[i - 1], positions[i], edge);
}

bool IsAtChordEnd(const EdgeChord& chord, const MX_VECTOR_t& position) {
  bool isEnd = false;
  // A failed query counts as an end, which makes the caller apply its direction test rather than
  // skip it.
  return Common::IsTRCurveEndAt(chord.curve.Get(), position, isEnd) != MX_ERROR_none || isEnd;
}

// Whether the way from a point of the chord to `target` leaves it at about 45° or more.
bool IsTransverseToChord(const EdgeChord& chord, const MX_VECTOR_t& onChord,
                         const MX_VECTOR_t& target) {
  const double distance = Distance(onChord, target);
  // Points that coincide give no direction, and the division below would be by almost zero.
  if (distance < kLinearResolution) return true;
  MX_CURVE_t line = 0;
  MX_INTERVAL_t interval{};
  MX_VECTOR_t foot{};
  // The target is projected on the chord's line, and the share of the way that runs along the line
  // is the cosine of the angle. A target 3 along and 4 across gives 3/5 = 0.6 and passes; 4 along
  // and 3 across gives 0.8 and fails.
  return Common::AskTRCurve(chord.curve.Get(), line, interval) == MX_ERROR_none &&
         ProjectPointOnLineEntity(target, line, foot) &&
         Distance(onChord, foot) / distance - kTransverseCosine <= kLinearResolution;
}

// Chords that are near only because one continues the other do not count.
bool IsChordPairNarrow(const EdgeChord& chord, const EdgeChord& other, double width,
                       double& distance) {
  // Goes from the chord's midpoint to the nearest point of the other chord, then from that point
  // back to this chord. Both searches are bounded by the width, and a failure of either means no
  // match.
  MX_RANGE_record_t there{}, back{};
  if (Geom::RangeVectorPoint(other.curve.Get(), chord.midpoint, width, there) != MX_ERROR_none ||
      Geom::RangeVectorPoint(chord.curve.Get(), there.end.position, width, back) != MX_ERROR_none)
    return false;
  const MX_VECTOR_t &onOther = there.end.position, &onChord = back.end.position;
  // Two chords that meet end to end are near each other at the joint without lying side by side.
  // So when both nearest points are chord ends, the way across must be steep to both chords.
  if (IsAtChordEnd(other, onOther) && IsAtChordEnd(chord, onChord) &&
      !(IsTransverseToChord(chord, chord.midpoint, onOther) &&
        IsTransverseToChord(other, onOther, onChord)))
    return false;
  distance = std::max(there.distance, back.distance);
  return true;
}

bool IsNearMidpoint(const EdgeChord& chord, const EdgeChord& other, double width,
                    double& distance) {
  return Geom::DistanceToPosition(other.curve.Get(), chord.midpoint, distance) == MX_ERROR_none &&
         distance < width;
}

// Finds for one chord after another a chord of a different edge that lies across from it.
class ChordMatcher {
 public:
  using PairTest = bool (*)(const EdgeChord&, const EdgeChord&, double width, double& distance);

  // Keeps references to the chords and to the caller's measured width, so both must outlive the
  // matcher and the chords must not change while it is in use.
  ChordMatcher(const Chords& chords, PairTest test, double width, double& measuredWidth)
      : chords_(chords), test_(test), width_(width), measuredWidth_(measuredWidth) {}

  // The next match usually lies at or beside the last.
  bool Match(const EdgeChord& chord) {
    const std::size_t count = chords_.size();
    if (last_) {
      // The indices wrap round the list: with five chords and a last match at 0, it tries 0, 4 and
      // 1 before the full scan.
      for (const std::size_t nearby : {*last_, (*last_ + count - 1) % count, (*last_ + 1) % count})
        if (Try(chord, nearby)) return true;
    }
    for (std::size_t index = 0; index < count; ++index)
      if (Try(chord, index)) return true;
    return false;
  }

 private:
  bool Try(const EdgeChord& chord, std::size_t index) {
    const EdgeChord& other = chords_[index];
    double distance = 0.0;
    // Chords of the same edge are passed over, since neighbours along one edge would otherwise
    // match each other on any face.
    if (!other.curve || other.id == chord.id || !test_(chord, other, width_, distance))
      return false;
    measuredWidth_ = std::max(measuredWidth_, distance);
    // Remembered for the next call, which is why Match works best when chords come in boundary
    // order.
    last_ = index;
    return true;
  }

  const Chords& chords_;
  PairTest test_;
  double width_;
  double& measuredWidth_;
  std::optional<std::size_t> last_;
};

// A cheap test that most faces fail.
bool IsLastEdgeNearAnother(const std::vector<int>& edges, double width) {
  MX_CURVE_t curve = 0;
  MX_INTERVAL_t interval{};
  MX_VECTOR_t middle{};
  MX_RANGE_record_t nearest{};
  // The count passed is one less than the size, which leaves the last edge out of the search;
  // otherwise it would be found as its own neighbour.
  return edges.size() > 1 && Edge::AskGeometry(edges.back(), curve, interval) == MX_ERROR_none &&
         Curve::Eval(curve, Middle(interval), middle) == MX_ERROR_none &&
         Topol::RangeArrayVectorBounded(static_cast<int>(edges.size()) - 1, edges.data(), middle,
                                        width, nearest) == MX_ERROR_none;
}

bool FindCurveAndInterval(MX_EDGE_t edge, MX_CURVE_t& curve, MX_INTERVAL_t& interval) {
  // The first query gives curve and interval together. If it fails, the oriented curve is taken
  // with the edge's interval or, failing that, the curve's whole interval.
  if (Edge::AskGeometry(edge, curve, interval) == MX_ERROR_none) return curve != 0;
  return Edge::AskOrientedCurve(edge, curve) == MX_ERROR_none && curve != 0 &&
         (Edge::FindInterval(edge, interval) == MX_ERROR_none ||
          Curve::AskInterval(curve, interval) == MX_ERROR_none);
}

bool IsSliverSampled(MX_FACE_t face, double width, double& measuredWidth) {
  std::vector<int> edges;
  if (Face::AskLoopEdgesVector(face, edges) != MX_ERROR_none) return false;
  bool lacksCurve = false;
  if (RefusesEdgesWithoutCurves() &&
      (Face::HasEdgeWithoutCurve(face, lacksCurve) != MX_ERROR_none || lacksCurve))
    return false;
  if (!IsLastEdgeNearAnother(edges, width)) return false;

  Chords chords;
  for (const MX_EDGE_t edge : edges) {
    MX_CURVE_t curve = 0;
    MX_INTERVAL_t interval{};
    EdgeSpan span;
    if (!FindCurveAndInterval(edge, curve, interval) || !FindSpan(edge, curve, interval, span))
      return false;
    AppendChords(edge, SamplePositions(curve, interval, span, width), chords);
  }

  ChordMatcher matcher(chords, IsChordPairNarrow, width, measuredWidth);
  // The length of boundary passed since the last match. A gap is allowed up to the width, as at
  // the short end of a sliver: with a width of 1 and unmatched chords of 0.4, the run goes 0.4,
  // 0.8, 1.2 and the third chord ends the test. A match sets it back to 0.
  double unmatchedRun = 0.0;
  for (const EdgeChord& chord : chords) {
    // A chord without a curve neither lengthens the run nor ends it.
    if (!chord.curve) continue;
    unmatchedRun = matcher.Match(chord) ? 0.0 : unmatchedRun + chord.length;
    if (unmatchedRun - width >= kLinearResolution) return false;
  }
  return true;
}

bool IsFirstEdgeNearAnotherCurve(const std::vector<int>& edges, double width) {
  MX_CURVE_t curve = 0;
  if (edges.empty() || !GetEdgeCurve(edges.front(), curve) || curve == 0) return false;
  MX_INTERVAL_t interval{};
  MX_VECTOR_t middle{};
  Edge::FindInterval(edges.front(), interval);
  Curve::Eval(curve, Middle(interval), middle);
  // The first edge is skipped because its own curve passes through the point. The empty list was
  // turned away above, so begin() + 1 is valid.
  return std::any_of(edges.begin() + 1, edges.end(), [&](MX_EDGE_t edge) {
    MX_CURVE_t other = 0;
    double distance = 0.0;
    return GetEdgeCurve(edge, other) && other != 0 &&
           Geom::DistanceToPosition(other, middle, distance) == MX_ERROR_none && distance < width;
  });
}

MX_INTERVAL_t RisingIntervalOr(MX_EDGE_t edge, const MX_INTERVAL_t& fallback) {
  MX_INTERVAL_t interval{};
  if (Edge::FindInterval(edge, interval) != MX_ERROR_none) return fallback;
  // Sampling gets a rising interval: 5 to 2 becomes 2 to 5. One shorter than the linear resolution
  // is dropped for the fallback.
  if (interval.low - interval.high > kLinearResolution) std::swap(interval.low, interval.high);
  return IntervalLength(interval) < kLinearResolution ? fallback : interval;
}

bool IsSliverLegacy(MX_FACE_t face, double width, double& measuredWidth) {
  std::vector<int> edges;
  if (Face::AskEdgesVector(face, edges) != MX_ERROR_none ||
      !IsFirstEdgeNearAnotherCurve(edges, width))
    return false;

  Chords chords;
  for (const MX_EDGE_t edge : edges) {
    MX_CURVE_t curve = 0;
    MX_INTERVAL_t whole{};
    EdgeSpan span;
    GetEdgeCurve(edge, curve);
    Curve::AskInterval(curve, whole);
    FindSpan(edge, curve, whole, span);
    AppendChords(edge, SamplePositions(curve, RisingIntervalOr(edge, whole), span, width), chords);
  }

  ChordMatcher matcher(chords, IsNearMidpoint, width, measuredWidth);
  return std::all_of(chords.begin(), chords.end(),
                     [&](const EdgeChord& chord) { return !chord.curve || matcher.Match(chord); });
}

}  // namespace

bool IsSliverFace(MX_FACE_t face, double width, double* measuredWidth) {
  double measured = 0.0;
  const bool isSliver = MatchesChordsBothWays() ? IsSliverSampled(face, width, measured)
                                                : IsSliverLegacy(face, width, measured);
  // Written whatever the answer: it is 0 when the face was turned away before any chord matched,
  // and may be above 0 for a face that is no sliver.
  if (measuredWidth) *measuredWidth = measured;
  return isSliver;
}

}  // namespace mendrix
