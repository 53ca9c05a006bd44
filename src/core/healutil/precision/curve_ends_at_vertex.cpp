/*
 * Gathers points by evaluating or projecting onto the curves of edges and fins.
 * CollectVertexCurveEnds walks the edges at a vertex, takes the end of each edge's own geometry
 * from AskEdgeEndCurvePoint and then the fin curve ends from AddFinCurveEnds. If no point results,
 * newer behaviour versions pair the edge curves through AppendClosestPoints, which
 * CollectCurvePairClosestPoints uses directly. Points are appended to the caller's vector and
 * never cleared, so what it holds on entry stays in the result.
 */
#include "core/healutil/precision/curve_ends_at_vertex.h"

#include <vormel/errors.h>
#include <vormel/range.h>

#include "api/version.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/range.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"

namespace mendrix {

namespace {

using namespace ToMXApi;
using Points = std::vector<MX_VECTOR_t>;

// Where no curve ends at the vertex, the curves' meeting points stand in.
bool FallsBackOnClosestPoints() { return BehaviourAtLeast(Release(28, 0, 0)); }
// Around a vertex of many edges only the curves that follow each other are paired.
bool PairsOnlyNeighboursOfMany() { return BehaviourAtLeast(Release(31, 0, 0)); }
// Pairing all curves grows with the square of the edge count: nine edges make 36 pairs, whereas
// following the loops gives at most one pair per fin.
constexpr std::size_t kManyEdges = 9;

// Curves that meet more than once (a line through a circle) are as near at each meeting; the one
// nearest the vertex is meant. Without the vertex's position the range is the plain one.
bool AppendClosestPoints(MX_CURVE_t first, MX_CURVE_t second, const MX_VECTOR_t* vertex,
                         Points& points) {
  if (first == MX_ENTITY_null || second == MX_ENTITY_null) return false;
  MX_RANGE_pair_record_t nearest{};
  MX_RANGE_record_t onFirst{}, onSecond{};
  // The hint needs the nearest point on both curves; if either projection fails, the search runs
  // without it.
  const bool hinted = vertex != nullptr &&
                      Geom::RangeVector(first, *vertex, onFirst) == MX_ERROR_none &&
                      Geom::RangeVector(second, *vertex, onSecond) == MX_ERROR_none;
  // The parameters of the points nearest the vertex tell the search which meeting of the curves is
  // wanted.
  const int code = hinted ? Geom::RangeRecordNear(first, onFirst.end.parameters[0], second,
                                                  onSecond.end.parameters[0], nearest)
                          : Geom::RangeRecord(first, second, nearest);
  if (code != MX_ERROR_none) return false;
  // Both ends go in, one on each curve, so that a gap shows up in the spread: curves that pass
  // 0.002 apart give two points 0.002 apart.
  for (const MX_RANGE_end_t& end : nearest.ends) points.push_back(end.position);
  return true;
}

bool AppendEvaluation(MX_CURVE_t curve, double param, Points& points) {
  MX_VECTOR_t position{};
  if (Curve::Eval(curve, param, position) != MX_ERROR_none) return false;
  points.push_back(position);
  return true;
}

// An edge without a nominal curve adds nothing and still counts as a success, as does one whose
// nominal geometry cannot be asked. Only a failed evaluation gives false.
bool AppendNominalEnd(MX_EDGE_t edge, bool atStart, Points& points) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sense = true;
  if (Edge::AskGeometryNominal(edge, curve, interval, sense) != MX_ERROR_none ||
      curve == MX_ENTITY_null)
    return true;
  // The low end is the edge's start when the curve runs with the edge, and its end when it runs
  // against it. For an interval of 0 to 5 with sense false, the start is evaluated at 5.
  return AppendEvaluation(curve, sense == atStart ? interval.low : interval.high, points);
}

bool AppendIntervalEnd(MX_EDGE_t edge, bool atStart, Points& points) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_LOGICAL_t sense = true;
  if (Edge::AskOrientedCurveRaw(edge, curve, sense) != MX_ERROR_none || curve == MX_ENTITY_null)
    return true;
  MX_INTERVAL_t interval{};
  if (Edge::FindInterval(edge, interval) != MX_ERROR_none) return false;
  // The logical is reduced to true or false before it is compared with atStart; the choice of end
  // is then the one made in AppendNominalEnd.
  return AppendEvaluation(curve, (sense != 0) == atStart ? interval.low : interval.high, points);
}

// Projects the vertex onto the whole curve and does not look at the edge's interval. An edge with
// no curve is a success without a point, but a missing vertex is a failure, since there is nothing
// to project.
bool AppendNearestToVertex(MX_EDGE_t edge, bool atStart, Points& points) {
  MX_CURVE_t curve = MX_ENTITY_null;
  if (Edge::AskCurve(edge, curve) != MX_ERROR_none || curve == MX_ENTITY_null) return true;
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  if (Edge::AskVertexPair(edge, start, end) != MX_ERROR_none) return false;
  const MX_VERTEX_t vertex = atStart ? start : end;
  MX_VECTOR_t position{};
  MX_RANGE_record_t nearest{};
  if (vertex == MX_ENTITY_null || Vertex::AskPosition(vertex, position) != MX_ERROR_none ||
      Geom::RangeVector(curve, position, nearest) != MX_ERROR_none)
    return false;
  points.push_back(nearest.end.position);
  return true;
}

// Pairs of fins that follow each other at the vertex, the edges of both not excluded.
bool CollectNeighbourFinClosestPoints(MX_VERTEX_t vertex, MX_EDGE_t excludedEdge, Points& points,
                                      bool firstOnly) {
  std::vector<int> arriving;
  if (Vertex::AskFinsWithEdgeSense(vertex, arriving) != MX_ERROR_none) return false;
  MX_VECTOR_t position{};
  const bool placed = Vertex::AskPosition(vertex, position) == MX_ERROR_none;
  bool found = false;
  for (const MX_FIN_t fin : arriving) {
    MX_EDGE_t edge = MX_ENTITY_null, nextEdge = MX_ENTITY_null;
    MX_FIN_t next = MX_ENTITY_null;
    // A loop of a single fin has itself as the next one and offers no second curve, so it is
    // skipped like an excluded edge.
    if (Fin::AskEdge(fin, edge) != MX_ERROR_none || edge == excludedEdge ||
        Fin::AskNextInLoop(fin, next) != MX_ERROR_none || next == MX_ENTITY_null || next == fin ||
        Fin::AskEdge(next, nextEdge) != MX_ERROR_none || nextEdge == excludedEdge)
      continue;
    MX_CURVE_t curve = MX_ENTITY_null, nextCurve = MX_ENTITY_null;
    if (Fin::AskCurveOfGeometry(fin, curve) != MX_ERROR_none ||
        Fin::AskCurveOfGeometry(next, nextCurve) != MX_ERROR_none)
      continue;
    // Found stays true once a pair has given points, whatever later pairs do.
    found |= AppendClosestPoints(curve, nextCurve, placed ? &position : nullptr, points);
    if (found && firstOnly) break;
  }
  return found;
}

}  // namespace

bool AskEdgeEndCurvePoint(MX_EDGE_t edge, bool atStart, bool useNominal, bool useParams,
                          Points& points) {
  bool tolerant = false;
  if (Edge::IsTolerant(edge, tolerant) != MX_ERROR_none) return false;
  // A tolerant edge never reads useParams, and an exact edge never reads useNominal. Without
  // useNominal a tolerant edge gives nothing here, and its points come from AddFinCurveEnds.
  if (tolerant) return !useNominal || AppendNominalEnd(edge, atStart, points);
  if (useParams) return AppendIntervalEnd(edge, atStart, points);
  return AppendNearestToVertex(edge, atStart, points);
}

bool AddFinCurveEnds(MX_EDGE_t edge, bool atStart, Points& points) {
  bool tolerant = false;
  if (Edge::IsTolerant(edge, tolerant) != MX_ERROR_none) return false;
  std::vector<int> fins;
  if (!tolerant || Edge::AskFinsVector(edge, fins) != MX_ERROR_none) return true;
  for (const MX_FIN_t fin : fins) {
    MX_LOGICAL_t positive = false;
    MX_CURVE_t curve = MX_ENTITY_null;
    bool sense = true;
    MX_INTERVAL_t interval{};
    if (Fin::IsPositive(fin, positive) != MX_ERROR_none ||
        Fin::AskOrientedCurve(fin, curve, sense) != MX_ERROR_none ||
        Fin::FindInterval(fin, interval) != MX_ERROR_none)
      continue;
    // Two reversals combine: the curve against its fin, and the fin against its edge. With sense
    // true on a negative fin, the edge's start lies at the fin's far end, so atStart picks
    // interval.high; if the curve is reversed as well, they cancel and it picks interval.low.
    const bool atLow = (sense == (positive != 0)) == atStart;
    // A curve that cannot be evaluated just adds no point; the other fins still count.
    AppendEvaluation(curve, atLow ? interval.low : interval.high, points);
  }
  return true;
}

bool CollectVertexCurveEnds(MX_VERTEX_t vertex, MX_EDGE_t excludedEdge, Points& points,
                            bool useNominal, bool useParams) {
  std::vector<int> edges;
  std::vector<bool> endsHere;
  if (Vertex::AskOrientedEdgesAndSenses(vertex, edges, endsHere) != MX_ERROR_none) return false;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (edges[i] == excludedEdge) continue;
    // The sense that comes with an edge says whether it ends at this vertex, so its negation
    // selects the start.
    const bool atStart = !endsHere[i];
    Points ends;
    // An edge that fails here is passed over without failing the vertex.
    if (AskEdgeEndCurvePoint(edges[i], atStart, useNominal, useParams, ends))
      AddFinCurveEnds(edges[i], atStart, ends);
    points.insert(points.end(), ends.begin(), ends.end());
  }
  // The test covers the caller's whole vector, so points present on entry also keep the pairing
  // from running. A vertex without edges is a success with no points.
  if (!points.empty() || edges.empty() || !FallsBackOnClosestPoints()) return true;

  MX_VECTOR_t position{};
  const bool placed = Vertex::AskPosition(vertex, position) == MX_ERROR_none;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    for (std::size_t j = i + 1; j < edges.size(); ++j) {
      // The edge list may name one edge twice; pairing a curve with itself would give a distance
      // of zero and say nothing about the vertex.
      if (edges[i] == excludedEdge || edges[j] == excludedEdge || edges[i] == edges[j]) continue;
      MX_CURVE_t first = MX_ENTITY_null, second = MX_ENTITY_null;
      if (Edge::AskCurveOfGeometry(edges[i], first) == MX_ERROR_none &&
          Edge::AskCurveOfGeometry(edges[j], second) == MX_ERROR_none)
        AppendClosestPoints(first, second, placed ? &position : nullptr, points);
    }
  }
  return !points.empty();
}

bool CollectCurvePairClosestPoints(MX_VERTEX_t vertex, MX_EDGE_t excludedEdge, Points& points,
                                   bool firstOnly) {
  std::vector<int> edges;
  if (Vertex::AskOrientedEdgesVector(vertex, edges) != MX_ERROR_none) return false;
  // The count includes the excluded edge and repeated entries, because it is taken from the list
  // as asked.
  if (edges.size() >= kManyEdges && PairsOnlyNeighboursOfMany())
    return CollectNeighbourFinClosestPoints(vertex, excludedEdge, points, firstOnly);

  MX_VECTOR_t position{};
  const bool placed = Vertex::AskPosition(vertex, position) == MX_ERROR_none;
  bool found = false;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    MX_CURVE_t first = MX_ENTITY_null;
    // An edge without a curve is dropped before the inner loop; a null second curve is turned down
    // by AppendClosestPoints.
    if (edges[i] == excludedEdge || Edge::AskOrientedCurve(edges[i], first) != MX_ERROR_none ||
        first == MX_ENTITY_null)
      continue;
    for (std::size_t j = i + 1; j < edges.size(); ++j) {
      MX_CURVE_t second = MX_ENTITY_null;
      if (edges[j] == edges[i] || edges[j] == excludedEdge ||
          Edge::AskOrientedCurve(edges[j], second) != MX_ERROR_none)
        continue;
      found |= AppendClosestPoints(first, second, placed ? &position : nullptr, points);
      // One pair is enough for a caller that merely needs some meeting point, and it spares the
      // remaining searches.
      if (found && firstOnly) return true;
    }
  }
  return found;
}

}  // namespace mendrix
