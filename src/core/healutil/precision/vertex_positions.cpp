/*
 * Works out a point and a covering radius for a vertex from the curves that meet there.
 * ChooseVertexPosition picks the method: the end of a single edge, the closest points between
 * curve pairs when the precision is below the linear resolution, or otherwise the centre of the
 * curve ends. ComputeVertexPositions runs that choice over a list and gives all results or none.
 * VertexPointFromCurvePairs stands apart, with its own pairing and an oriented box, and takes the
 * release to follow as an argument. The outputs are to be read just after a true return.
 */
#include "core/healutil/precision/vertex_positions.h"

#include <algorithm>
#include <cmath>

#include <vormel/errors.h>
#include <vormel/range.h>

#include "api/version.h"
#include "core/healutil/precision/curve_ends_at_vertex.h"
#include "core/healutil/queries/point_set.h"
#include "core/util/bounds/non_aligned_box.h"
#include "core/util/vector/measures.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"

namespace mendrix {

namespace {

using namespace ToMXApi;
using Points = std::vector<MX_VECTOR_t>;

// Curves meeting at a vertex of more edges than this are paired only with their neighbours.
constexpr std::size_t kMostEdgesForAllPairs = 30;
bool PairsOnlyNeighbours(int version) { return IsVersionAtLeast(version, Release(34, 1, 1)); }
// Before this the radius reached only the last of the points.
bool RadiusHoldsAllPoints(int version) { return IsVersionAtLeast(version, Release(38, 0, 4)); }
constexpr double kLeastPairRadius = 5e-8;

// The curve of the vertex's edge over the half of it at the vertex, when both edges of a pair run
// between the same two vertices.
struct PairedCurve {
  MX_CURVE_t curve = MX_ENTITY_null;
  // The edge's range in the curve's parameter; its middle is where HalfAtVertex makes the cut.
  MX_INTERVAL_t edgeInterval{};
  bool sense = true;
  // Two edges with the same non-null far vertex form a pair that must be measured over halves.
  MX_VERTEX_t far = MX_ENTITY_null;
};

// A missing curve is a failure, but a null far vertex is not: the pair is then measured without
// ranges.
bool AskPairedCurve(MX_EDGE_t edge, MX_VERTEX_t vertex, PairedCurve& paired) {
  return Edge::AskGeometryAndSense(edge, paired.curve, paired.edgeInterval, paired.sense) ==
             MX_ERROR_none &&
         paired.curve != MX_ENTITY_null &&
         Edge::AskOtherVertex(edge, vertex, paired.far) == MX_ERROR_none;
}

// The vertex lies at the curve's high end when the edge ends here and runs with its curve, or
// starts here and runs against it; the low bound then moves up to the middle. With an edge range
// of 0 to 10, that gives a half from 5 upwards, and the other two cases a half up to 5. The outer
// bound stays as the curve's own interval gives it.
bool HalfAtVertex(const PairedCurve& paired, bool endsHere, MX_INTERVAL_t& half) {
  if (Curve::AskInterval(paired.curve, half) != MX_ERROR_none) return false;
  const double middle = 0.5 * (paired.edgeInterval.low + paired.edgeInterval.high);
  (endsHere == paired.sense ? half.low : half.high) = middle;
  return true;
}

}  // namespace

bool VertexTargetPoint(MX_VERTEX_t vertex, MX_EDGE_t excludedEdge, MX_VECTOR_t& centre,
                       double& radius, bool useNominal) {
  Points ends;
  return CollectVertexCurveEnds(vertex, excludedEdge, ends, useNominal, /*useParams=*/false) &&
         PointSetCentroidAxis(ends, centre, radius);
}

// The position is written just before each true return, so a failure leaves the caller's value
// alone.
bool OnlyEdgeEndPoint(MX_VERTEX_t vertex, MX_VECTOR_t& position) {
  MX_EDGE_t edge = MX_ENTITY_null;
  bool tolerant = false, sense = true;
  MX_CURVE_t curve = MX_ENTITY_null;
  if (Vertex::AskFirstEdge(vertex, edge) != MX_ERROR_none ||
      Edge::IsTolerant(edge, tolerant) != MX_ERROR_none ||
      Edge::AskOrientedCurve(edge, curve, &sense) != MX_ERROR_none || curve == MX_ENTITY_null)
    return false;
  MX_INTERVAL_t interval{};
  // The curve's own interval stands in when the edge's cannot be found; the call fails only if
  // both are refused.
  if (Edge::FindInterval(edge, interval) != MX_ERROR_none &&
      Curve::AskInterval(curve, interval) != MX_ERROR_none)
    return false;
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  if (Edge::AskVertexPair(edge, start, end) != MX_ERROR_none) return false;
  // On an edge that runs against its curve the edge's start is the curve's high end.
  const double param = (start == vertex) == sense ? interval.low : interval.high;
  // The limit applies to the parameter, not to the point, and is tested before the curve is
  // evaluated there.
  if (std::abs(param) > kModelSize) return false;

  MX_VECTOR_t onEdge{};
  if (Curve::Eval(curve, param, onEdge) != MX_ERROR_none) return false;
  if (!tolerant) {
    position = onEdge;
    return true;
  }
  // A tolerant edge needs a second fin that carries a curve. With one fin, or a second fin without
  // a curve, there is nothing to average with and the call fails.
  MX_FIN_t first = MX_ENTITY_null, second = MX_ENTITY_null;
  MX_CURVE_t secondCurve = MX_ENTITY_null;
  MX_INTERVAL_t secondInterval{};
  MX_RANGE_record_t nearest{};
  if (Edge::AskFirstFin(edge, first) != MX_ERROR_none ||
      Fin::AskNextOfEdge(first, second) != MX_ERROR_none || second == MX_ENTITY_null ||
      Fin::AskCurve(second, secondCurve) != MX_ERROR_none || secondCurve == MX_ENTITY_null ||
      Curve::AskInterval(secondCurve, secondInterval) != MX_ERROR_none ||
      Curve::MakeWireBodyClosest(secondCurve, secondInterval, onEdge, nearest) != MX_ERROR_none)
    return false;
  // If the two curves are 2e-5 apart here, the point lies 1e-5 from each of them.
  position = Midpoint(onEdge, nearest.end.position);
  return true;
}

bool VertexCentreFromCurvePairs(MX_VERTEX_t vertex, MX_EDGE_t excludedEdge, MX_VECTOR_t& centre,
                                double& radius, bool firstOnly) {
  Points points;
  return CollectCurvePairClosestPoints(vertex, excludedEdge, points, firstOnly) &&
         PointSetCentroidAxis(points, centre, radius);
}

// A pair that cannot be measured is skipped rather than failing the vertex. A vertex of one edge
// yields no pair and so returns false.
bool VertexPointFromCurvePairs(MX_VERTEX_t vertex, int version, MX_VECTOR_t& centre,
                               double& radius) {
  std::vector<int> edges;
  std::vector<bool> endsHere;
  if (Vertex::AskOrientedEdgesAndSenses(vertex, edges, endsHere) != MX_ERROR_none) return false;
  const std::size_t count = edges.size();
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  // All pairs of 31 edges would be 465 measurements; neighbours alone are 31. The index wraps, so
  // edge 0 is paired with the last edge, and the pairing relies on the order in which the oriented
  // query lists the edges.
  if (count > kMostEdgesForAllPairs && PairsOnlyNeighbours(version)) {
    for (std::size_t i = 0; i < count; ++i) pairs.emplace_back((i + count - 1) % count, i);
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t j = i + 1; j < count; ++j) pairs.emplace_back(i, j);
    }
  }
  // The floor rises to the largest edge precision that can be read. Edges of 1e-6 and 3e-6 give at
  // least 3e-6, even where the closest points nearly coincide.
  double leastRadius = kLeastPairRadius;
  for (const MX_EDGE_t edge : edges) {
    double precision = 0.0;
    if (Edge::AskPrecision(edge, precision) == MX_ERROR_none)
      leastRadius = std::max(leastRadius, precision);
  }

  Points points;
  for (const auto& [i, j] : pairs) {
    PairedCurve first, second;
    if (!AskPairedCurve(edges[i], vertex, first) || !AskPairedCurve(edges[j], vertex, second))
      continue;
    MX_INTERVAL_t firstHalf{}, secondHalf{};
    // Two edges between the same vertices also meet at the far one, and the closest points might
    // be found there; halving keeps the search at this vertex. If either half cannot be built,
    // both curves are measured without ranges.
    const bool halves = first.far != MX_ENTITY_null && first.far == second.far &&
                        HalfAtVertex(first, endsHere[i], firstHalf) &&
                        HalfAtVertex(second, endsHere[j], secondHalf);
    MX_VECTOR_t onFirst{}, onSecond{};
    double distance = 0.0;
    if (Curve::RangeGeom(first.curve, halves ? &firstHalf : nullptr, second.curve,
                         halves ? &secondHalf : nullptr, onFirst, onSecond,
                         distance) != MX_ERROR_none)
      continue;
    points.push_back(onFirst);
    points.push_back(onSecond);
  }
  // Each measured pair adds two points, so this fails exactly when no pair could be measured.
  if (points.size() < 2) return false;
  VHL_NonAlignedBox box;
  if (!box.Fit(points)) return false;
  centre = box.centre;
  // With points at distances 3 and then 1 from the centre, the reach is 3 under the newer rule and
  // 1 under the older.
  const double reach = RadiusHoldsAllPoints(version) ? MaxDistanceToPoints(centre, points)
                                                     : Distance(centre, points.back());
  radius = std::max(reach, leastRadius);
  return true;
}

bool ChooseVertexPosition(MX_VERTEX_t vertex, MX_EDGE_t excludedEdge, MX_VECTOR_t& position,
                          double& radius, bool firstPairOnly) {
  int count = 0;
  if (Vertex::CountOrientedEdges(vertex, count) != MX_ERROR_none) return false;
  if (count == 1) return OnlyEdgeEndPoint(vertex, position);
  // A precision that cannot be read does not fail the call: the vertex is then treated as a
  // tolerant one and goes by its curve ends.
  double precision = 0.0;
  if (Vertex::AskPrecision(vertex, precision) == MX_ERROR_none &&
      std::abs(precision) < kLinearResolution)
    return VertexCentreFromCurvePairs(vertex, excludedEdge, position, radius, firstPairOnly);
  return VertexTargetPoint(vertex, excludedEdge, position, radius, /*useNominal=*/true);
}

bool ComputeVertexPositions(const std::vector<int>& vertices, MX_EDGE_t excludedEdge,
                            std::vector<MX_VECTOR_t>& positions, std::vector<double>& radii,
                            bool firstPairOnly) {
  positions.clear();
  radii.clear();
  for (const MX_VERTEX_t vertex : vertices) {
    MX_VECTOR_t position{};
    // Set afresh inside the loop because a vertex of one edge leaves the radius untouched;
    // declared outside, it would pass on the radius of the vertex before.
    double radius = kLinearResolution;
    if (!ChooseVertexPosition(vertex, excludedEdge, position, radius, firstPairOnly)) {
      // Emptying both lists keeps a caller from pairing a partial result with the full input.
      positions.clear();
      radii.clear();
      return false;
    }
    positions.push_back(position);
    radii.push_back(radius);
  }
  return true;
}

}  // namespace mendrix
