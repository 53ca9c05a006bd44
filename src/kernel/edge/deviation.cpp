/*
 * Measures the gap between two edges from pairs of positions that the kernel samples where they
 * run side by side. FindEdgeDeviation is the widest entry: under newer behaviour FindDeviation2
 * turns the kernel's records into stretches, whose largest gap is taken and, on request, weighed
 * against their lengths. Under older behaviour FindMaxDeviation works from the plain samples of
 * FindDeviation instead. Lengths come from MeasurePolyline, and from CurveLengthThroughPoints when
 * the samples visit just two places. Distances start at kUnknownDeviation, so a caller must look
 * at the status before using one.
 */
#include "kernel/edge/deviation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <vormel/edge_geometry.h>

#include "api/version.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/util/params/periodic.h"
#include "core/util/sort/sort.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/vertices.h"
#include "kernel/kernel_result.h"
#include "kernel/parallel_arrays.h"
#include "kernel/values/parameters.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix::ToMXApi::Edge {
namespace {

constexpr int kLargestGapOnly = 1;
constexpr int kSpreadSamples = 3;
constexpr int kMaxStretches = 2;
constexpr int kCurveSamplesPerPosition = 3;
constexpr double kMaxLengthToChordRatio = 1.5;
constexpr double kMinRelativeTolerance = 1e-11;

bool MeasuresByStretches() { return BehaviourAtLeast(Release(16, 1, 0)); }
bool MeasuresTwoPlacesAlongCurve() { return BehaviourAtLeast(Release(27, 1, 0)); }

// Compares squares, so no root is needed. Positions exactly one resolution apart count as
// different.
bool Coincide(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return DistanceSquared(a, b) < kLinearResolutionSquared;
}

// True once one pair differs. An empty list or a single position is therefore not spread.
bool AreSpread(const std::vector<MX_VECTOR_t>& positions) {
  return std::ranges::any_of(positions, [&](const MX_VECTOR_t& a) {
    return std::ranges::any_of(positions, [&](const MX_VECTOR_t& b) { return !Coincide(a, b); });
  });
}

// The positions' parameters, brought into one run on a closed curve.
bool ParameteriseAll(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                     std::span<const MX_VECTOR_t> positions, std::vector<double>& params) {
  MX_INTERVAL_t range{};
  bool closed = false;
  if (Curve::AskParamBounded(curve, range, closed) != MX_ERROR_none) return false;
  for (const MX_VECTOR_t& position : positions) {
    if (Curve::ParameteriseVector(curve, position, params.emplace_back()) != MX_ERROR_none)
      return false;
  }
  if (!closed) return true;

  const double period = IntervalLength(range);
  // An interval as long as the period has no gap in which to place the seam, so the run has to be
  // found from the parameters themselves. A shorter interval fixes the turn: with a period of 2π,
  // a position at 0.5 is also at about 6.78, and that is the value an interval from 5 to 7 needs.
  if (std::abs(IntervalLength(interval) - period) < kParamResolution) {
    MX_INTERVAL_t run{};
    UnwrapPeriodicParams(params, range.low, range.high, run.low, run.high, /*apply=*/true);
  } else {
    for (double& param : params) WrapParamIntoRange(param, interval.low, interval.high, period);
  }
  return true;
}

// False when the length was wanted and cannot be measured.
bool DescribeSide(MX_EDGE_t edge, const MX_INTERVAL_t& interval,
                  std::span<const MX_VECTOR_t> samples, bool withLength,
                  DeviationStretch::Side& side) {
  // Interval and ends are stored before any length is tried, so they hold even when this returns
  // false. Without samples the ends stay zero.
  side.interval = interval;
  if (!samples.empty()) side.ends = {samples.front(), samples.back()};
  if (!withLength) return true;
  int distinctCount = 0;
  MeasurePolyline(samples, side.length, distinctCount);
  // One chord says little about a curved stretch.
  if (distinctCount != 2 || !MeasuresTwoPlacesAlongCurve()) return true;
  // This replaces the chord length, and may replace it with 0 when curve and chords disagree too
  // much.
  return CurveLengthThroughPoints(edge, interval, samples, side.length);
}

// The gap is raised to at least the linear resolution, so even edges that touch need some length
// to pass: at tolerance 0.01, at least 100 times the resolution. A gap of 0.05 at that tolerance
// needs a shorter side of at least 5. The floor on the tolerance keeps a zero or negative one from
// refusing every stretch whatever its length.
bool IsNarrow(const DeviationStretch& stretch, double tolerance) {
  const double length = std::min(stretch.sides[0].length, stretch.sides[1].length);
  return std::max(kLinearResolution, stretch.maxDeviation) <=
         std::max(tolerance, kMinRelativeTolerance) * length;
}

// The list must not be empty, since the maximum of an empty range is undefined. FindDeviation2
// succeeds only with at least one stretch, and FindEdgeDeviation tests again after dropping some.
double LargestDeviation(const std::vector<DeviationStretch>& stretches) {
  return std::ranges::max(stretches, {}, &DeviationStretch::maxDeviation).maxDeviation;
}

// Whether a stretch ends on the given side within the vertex's precision or half its own width.
bool EndsAtVertex(const std::vector<DeviationStretch>& stretches, int side, MX_VERTEX_t vertex) {
  MX_VECTOR_t position{};
  double precision = 0.0;
  // A missing vertex, or one whose position cannot be read, counts as not being at an end.
  if (vertex == MX_ENTITY_null ||
      Vertex::AskPrecisionAndPosition(vertex, position, precision) != MX_ERROR_none)
    return false;
  for (const DeviationStretch& stretch : stretches) {
    for (const int end : {0, 1}) {
      const double halfGap = 0.5 * Distance(stretch.sides[0].ends[end], stretch.sides[1].ends[end]);
      const double reach = std::max(precision, halfGap);
      if (DistanceSquared(position, stretch.sides[side].ends[end]) <= reach * reach) return true;
    }
  }
  return false;
}

std::array<bool, 4> FlagVerticesAtEnds(MX_EDGE_t first, MX_EDGE_t second,
                                       const std::vector<DeviationStretch>& stretches) {
  VertexPair firstEnds;
  VertexPair secondEnds;
  AskVertices(first, firstEnds);
  AskVertices(second, secondEnds);
  return {EndsAtVertex(stretches, 0, firstEnds[0]), EndsAtVertex(stretches, 0, firstEnds[1]),
          EndsAtVertex(stretches, 1, secondEnds[0]), EndsAtVertex(stretches, 1, secondEnds[1])};
}

}  // namespace

int FindDeviation(MX_EDGE_t first, MX_EDGE_t second, int sampleCount,
                  std::vector<double>& deviations, std::vector<MX_VECTOR_t>& firstPositions,
                  std::vector<MX_VECTOR_t>& secondPositions) {
  deviations.clear();
  firstPositions.clear();
  secondPositions.clear();
  ParallelArrays<double, MX_VECTOR_t, MX_VECTOR_t> found;
  const int code = MX_EDGE_find_deviation(first, second, sampleCount, found.CountOut(),
                                          found.Out<0>(), found.Out<1>(), found.Out<2>());
  // AppendTo adds to the vectors, which is why they are cleared first. It runs before the status
  // is returned, so the status alone tells whether the results may be used.
  found.AppendTo(&deviations, &firstPositions, &secondPositions);
  return code;
}

int FindDeviation2(MX_EDGE_t first, MX_EDGE_t second, std::vector<DeviationStretch>& stretches,
                   bool withLengths) {
  stretches.clear();
  const MX_EDGE_find_deviation_o_t options{.o_t_version = 1};
  KernelResult<MX_EDGE_find_deviation_r_t, MX_EDGE_find_deviation_r_f> result;
  if (const int code = MX_EDGE_find_deviation_2(first, second, &options, &result)) return code;
  // Both counts are refused before a record is read, so a failure here leaves the list of
  // stretches empty.
  if (result.n_records <= 0) return MX_ERROR_no_deviation_record;
  if (result.n_records > kMaxStretches) return MX_ERROR_no_unique_answer;

  bool measured = true;
  for (const MX_EDGE_deviation_t& record : std::span(result.records, result.n_records)) {
    const auto count = static_cast<std::size_t>(record.n_points);
    DeviationStretch& stretch = stretches.emplace_back();
    // A record without points keeps kUnknownDeviation, which then wins as the largest gap instead
    // of passing for a perfect fit.
    if (count > 0) stretch.maxDeviation = std::ranges::max(std::span(record.deviations, count));
    // The &= evaluates its right side even when an earlier length has failed, unlike &&. All the
    // records are therefore described before the failure is reported.
    measured &= DescribeSide(first, record.first_interval, {record.first_positions, count},
                             withLengths, stretch.sides[0]);
    measured &= DescribeSide(second, record.second_interval, {record.second_positions, count},
                             withLengths, stretch.sides[1]);
  }
  return measured ? MX_ERROR_none : MX_ERROR_no_unique_answer;
}

int FindEdgeDeviation(MX_EDGE_t first, MX_EDGE_t second, double& distance, bool relative,
                      double tolerance, std::array<double, 2>* lengths,
                      std::array<bool, 4>* vertexAtEnd) {
  distance = kUnknownDeviation;
  if (lengths != nullptr) *lengths = {};
  if (vertexAtEnd != nullptr) *vertexAtEnd = {};
  if (!MeasuresByStretches()) return FindMaxDeviation(first, second, distance, relative);

  std::vector<DeviationStretch> stretches;
  // Lengths are measured only for a relative test. One that cannot be measured ends the call here,
  // with the distance still unknown and the optional outputs still zero or false.
  if (const int code = FindDeviation2(first, second, stretches, relative)) return code;
  if (lengths != nullptr) {
    for (const DeviationStretch& stretch : stretches) {
      for (const int side : {0, 1}) (*lengths)[side] += stretch.sides[side].length;
    }
  }
  // Lengths and flags cover all the stretches, including those that the relative test drops below,
  // so this must come before the erasing.
  if (vertexAtEnd != nullptr) *vertexAtEnd = FlagVerticesAtEnds(first, second, stretches);

  // Set before the test, so that when no stretch passes the caller still gets the largest gap
  // along with the error. With tolerance 0.1, a stretch of gap 0.3 and length 2 fails (0.3 > 0.2)
  // and one of gap 0.01 and length 5 passes, so the distance goes from 0.3 to 0.01.
  distance = LargestDeviation(stretches);
  if (!relative) return MX_ERROR_none;
  std::erase_if(stretches, [tolerance](const DeviationStretch& stretch) {
    return !IsNarrow(stretch, tolerance);
  });
  if (stretches.empty()) return MX_ERROR_no_deviation_record;
  distance = LargestDeviation(stretches);
  return MX_ERROR_none;
}

int FindMaxDeviation(MX_EDGE_t first, MX_EDGE_t second, double& distance, bool relative) {
  distance = kUnknownDeviation;
  std::vector<double> gaps;
  std::vector<MX_VECTOR_t> onFirst;
  std::vector<MX_VECTOR_t> onSecond;
  if (const int code = FindDeviation(first, second, kLargestGapOnly, gaps, onFirst, onSecond))
    return code;
  if (gaps.empty()) return MX_ERROR_no_deviation_point;

  distance = 0.0;
  for (const double gap : gaps) {
    // A gap has to beat the current one by more than the resolution, so gaps no larger than that
    // are reported as exactly 0.
    if (gap - distance > kLinearResolution) distance = gap;
  }
  // A single gap does not tell a contact at one point from a longer run. The second query asks for
  // three samples and looks only at whether they spread on both edges; the distance stays as first
  // measured.
  if (!relative || gaps.size() != 1) return MX_ERROR_none;

  if (const int code = FindDeviation(first, second, kSpreadSamples, gaps, onFirst, onSecond))
    return code;
  return AreSpread(onFirst) && AreSpread(onSecond) ? MX_ERROR_none : MX_ERROR_no_deviation_record;
}

void MeasurePolyline(std::span<const MX_VECTOR_t> positions, double& length, int& distinctCount) {
  // Empty input and a single position both give length 0 and a count of 1.
  length = 0.0;
  distinctCount = 1;
  const MX_VECTOR_t* secondPlace = nullptr;
  for (std::size_t i = 1; i < positions.size(); ++i) {
    length += Distance(positions[i - 1], positions[i]);
    // Only the first place and the second one are remembered. A path A, B, A, B has the length of
    // three chords but a count of 2, while A, B, C gives 3. Going back to a known place does not
    // lower the count.
    if (Coincide(positions[i], positions.front())) continue;
    if (secondPlace == nullptr) {
      secondPlace = &positions[i];
      distinctCount = 2;
    } else if (!Coincide(positions[i], *secondPlace)) {
      distinctCount = 3;
    }
  }
}

bool CurveLengthThroughPoints(MX_EDGE_t edge, const MX_INTERVAL_t& interval,
                              std::span<const MX_VECTOR_t> positions, double& length) {
  length = 0.0;
  // Fewer than two positions span nothing, which is a valid length of 0 and not a failure.
  if (positions.size() < 2) return true;
  MX_CURVE_t curve = MX_ENTITY_null;
  std::vector<double> params;
  if (AskOrientedCurve(edge, curve) != MX_ERROR_none ||
      !ParameteriseAll(curve, interval, positions, params))
    return false;

  // The indices are sorted along with the parameters, so the positions can be walked in curve
  // order. Parameters 3, 1, 2 give the order 1, 2, 0, and samples that run to and fro do not
  // inflate the chord sum.
  std::vector<int> order(positions.size());
  std::iota(order.begin(), order.end(), 0);
  SortWithCompanion(params, order);
  double chords = 0.0;
  for (std::size_t i = 1; i < order.size(); ++i)
    chords += Distance(positions[order[i - 1]], positions[order[i]]);

  if (!CurvePolylineLength(curve, {params.front(), params.back()}, length,
                           kCurveSamplesPerPosition * CountOf(positions)))
    return false;
  // The two lengths check each other in both directions. Chords of 10 against a curve length of 16
  // exceed the ratio of 1.5 and give 0, while 14 is kept. Below the linear resolution the ratio
  // means nothing and is not tested. The result is true either way, so 0 has to be read as no
  // usable length.
  const double longer = std::max(length, chords);
  if (longer >= kLinearResolution && longer > kMaxLengthToChordRatio * std::min(length, chords))
    length = 0.0;
  return true;
}

}  // namespace mendrix::ToMXApi::Edge
