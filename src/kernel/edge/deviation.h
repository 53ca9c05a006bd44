// How far apart two edges are where they run side by side: the largest gap, not the smallest.
#pragma once

#include <array>
#include <span>
#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Edge {

// The distance given when none could be measured.
inline constexpr double kUnknownDeviation = 1000.0;

// The gaps at `sampleCount` places, with the positions on either edge.
int FindDeviation(MX_EDGE_t first, MX_EDGE_t second, int sampleCount,
                  std::vector<double>& deviations, std::vector<MX_VECTOR_t>& firstPositions,
                  std::vector<MX_VECTOR_t>& secondPositions);

// One stretch along which two edges run side by side.
struct DeviationStretch {
  struct Side {
    MX_INTERVAL_t interval{};
    double length = 0.0;                // only when asked for
    std::array<MX_VECTOR_t, 2> ends{};  // the first and the last sample
  };
  double maxDeviation = kUnknownDeviation;
  std::array<Side, 2> sides;  // on the first and the second edge
};

// One stretch, or two for closed edges. MX_ERROR_no_deviation_record for none;
// MX_ERROR_no_unique_answer for more, and for a length that cannot be measured, in which case
// everything else is still filled in.
int FindDeviation2(MX_EDGE_t first, MX_EDGE_t second, std::vector<DeviationStretch>& stretches,
                   bool withLengths);

// The largest gap over all stretches. With `relative`, a stretch counts only if its gap is at most
// `tolerance` times its shorter side, and MX_ERROR_no_deviation_record means that none does; only
// then are `lengths` (on either edge) filled. `vertexAtEnd` says for the start and end of the first
// edge, then of the second, whether a stretch ends there. Before release 16.1 this is
// FindMaxDeviation.
int FindEdgeDeviation(MX_EDGE_t first, MX_EDGE_t second, double& distance, bool relative,
                      double tolerance, std::array<double, 2>* lengths = nullptr,
                      std::array<bool, 4>* vertexAtEnd = nullptr);

// MX_ERROR_no_deviation_point when the edges nowhere run side by side; with `relative`,
// MX_ERROR_no_deviation_record when they do at a point only.
int FindMaxDeviation(MX_EDGE_t first, MX_EDGE_t second, double& distance, bool relative);

// The length of a polyline, and how many different places it visits: 1, 2, or 3 for three or more.
void MeasurePolyline(std::span<const MX_VECTOR_t> positions, double& length, int& distinctCount);

// The length along the edge over which the positions, all within the interval, are spread; 0 when
// it is out of proportion to their chords. False when it cannot be measured.
bool CurveLengthThroughPoints(MX_EDGE_t edge, const MX_INTERVAL_t& interval,
                              std::span<const MX_VECTOR_t> positions, double& length);

}  // namespace mendrix::ToMXApi::Edge
