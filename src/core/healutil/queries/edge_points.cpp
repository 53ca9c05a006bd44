/*
 * Evaluates points along edges and finds the vertex and the angle between two of them. Fractions
 * are counted in the edge's direction, so a curve that runs against its edge is walked from its
 * high parameter down. There are two angles: EdgeAngleAtVertex compares the curves' tangents at
 * the common vertex, and EdgeChordAngleAtVertex the straight lines to the far vertices. The first
 * takes its vertex from AskCommonVertex, which refuses closed edges, the second from
 * FindCommonVertex, which lets them through.
 */
#include "core/healutil/queries/edge_points.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <vormel/errors.h>

#include "core/util/topology/closest_params.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/values/parameters.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

bool HasDistinctEnds(const std::array<MX_VERTEX_t, 2>& ends) {
  return ends[0] != 0 && ends[0] != ends[1];
}

// The edge's own curve, else its first fin's, and whether it runs the way the edge does.
MX_CURVE_t CarryingCurve(MX_EDGE_t edge, bool& alongEdge) {
  MX_CURVE_t curve = 0;
  MX_LOGICAL_t sense = MX_LOGICAL_true;
  Edge::AskOrientedCurveRaw(edge, curve, sense);
  alongEdge = sense;
  if (curve != 0) return curve;

  MX_FIN_t fin = 0;
  MX_LOGICAL_t positive = MX_LOGICAL_true;
  bool alongFin = true;
  Edge::AskFirstFin(edge, fin);
  Fin::IsPositive(fin, positive);
  Fin::AskOrientedCurve(fin, curve, alongFin);
  // Two senses combine: the curve against the fin, and the fin against the edge. A curve that runs
  // with a negative fin runs against the edge (true against false), and one that runs against a
  // negative fin runs with the edge (false equals false).
  alongEdge = alongFin == static_cast<bool>(positive);
  return curve;
}

// The edges at a vertex, whose tangents are all turned towards it or all away from it.
class VertexStar {
 public:
  // Position, edges and senses are asked once here and serve the tangents of both edges.
  explicit VertexStar(MX_VERTEX_t vertex) {
    Vertex::AskPosition(vertex, position_);
    Vertex::AskOrientedEdgesVectors(vertex, edges_, senses_);
  }

  // Zero for an edge without a curve.
  MX_VECTOR_t TangentOf(MX_EDGE_t edge) const {
    bool alongEdge = true;
    const MX_CURVE_t curve = CarryingCurve(edge, alongEdge);
    if (curve == 0) return {};
    double param = 0.0, distance = 0.0;
    // The tangent is taken where the vertex projects on the curve, since the vertex need not lie
    // exactly on it.
    FindClosestParamOnGeom(position_, curve, param, distance);
    MX_VECTOR_t point{}, tangent{};
    Curve::EvalWithTangent(curve, param, point, tangent);
    // Turns all tangents the same way relative to the vertex. With both curves running along their
    // edges, equal senses flip both tangents or neither, and different senses flip exactly one.
    // Flipping both leaves the angle between them unchanged, so only the agreement matters.
    return SenseOf(edge) == alongEdge ? -tangent : tangent;
  }

 private:
  bool SenseOf(MX_EDGE_t edge) const {
    // The place found in `edges_` also indexes `senses_`, so the two must stay parallel. An edge
    // that is not at the vertex reads as false.
    const auto found = std::find(edges_.begin(), edges_.end(), edge);
    return found != edges_.end() && senses_[found - edges_.begin()];
  }

  MX_VECTOR_t position_{};
  std::vector<int> edges_;
  std::vector<MX_LOGICAL_t> senses_;
};

}  // namespace

bool EvalEdgeAtFraction(MX_EDGE_t edge, double fraction, MX_VECTOR_t& point) {
  point = {};
  MX_CURVE_t curve = 0;
  MX_INTERVAL_t interval{};
  bool sense = true;
  if (Edge::AskGeometryAndSense(edge, curve, interval, sense) != MX_ERROR_none || curve == 0)
    return false;
  // On the interval 2 to 6 a fraction of 0.25 advances by 1: parameter 3 when the curve runs with
  // the edge, 5 when it runs against it. The fraction is not clamped, so one outside 0 to 1 leaves
  // the interval.
  const double advance = IntervalLength(interval) * fraction;
  return Curve::Eval(curve, sense ? interval.low + advance : interval.high - advance, point) ==
         MX_ERROR_none;
}

bool EvalEdgeAtFractionChecked(MX_EDGE_t edge, std::span<const double> fractions,
                               std::span<MX_VECTOR_t> points) {
  MX_CURVE_t curve = 0;
  MX_INTERVAL_t interval{};
  bool sense = true;
  if (Edge::AskGeometryAndSense(edge, curve, interval, sense) != MX_ERROR_none || curve == 0)
    return false;
  const double start = sense ? interval.low : interval.high;
  // A negative span lets one formula serve both directions: for 2 to 6 against the edge, the start
  // is 6, the span -4, and the fraction 0.25 gives 5.
  const double span = sense ? IntervalLength(interval) : -IntervalLength(interval);
  // The loop goes by `fractions` and does not compare the sizes, so `points` must be at least as
  // long.
  for (std::size_t i = 0; i < fractions.size(); ++i)
    if (Curve::Eval(curve, start + span * fractions[i], points[i]) != MX_ERROR_none) return false;
  return true;
}

bool FindCommonVertex(MX_EDGE_t first, MX_EDGE_t second, MX_VERTEX_t& vertex) {
  vertex = 0;
  std::array<MX_VERTEX_t, 2> firstEnds{}, secondEnds{};
  if (Edge::AskVertices(first, firstEnds) != MX_ERROR_none ||
      Edge::AskVertices(second, secondEnds) != MX_ERROR_none)
    return false;
  for (const MX_VERTEX_t end : firstEnds) {
    // Null ends are passed over; otherwise two ring edges, which have no vertices, would seem to
    // meet at a null one.
    if (end == 0 || (end != secondEnds[0] && end != secondEnds[1])) continue;
    vertex = end;
    return true;
  }
  return false;
}

bool EdgeChordAngleAtVertex(MX_EDGE_t first, MX_EDGE_t second, double& angle) {
  MX_VERTEX_t shared = 0;
  std::array<MX_VERTEX_t, 2> firstEnds{}, secondEnds{};
  if (Edge::AskVertices(first, firstEnds) != MX_ERROR_none ||
      Edge::AskVertices(second, secondEnds) != MX_ERROR_none)
    return false;
  FindCommonVertex(first, second, shared);
  // For a closed edge both ends are the shared vertex, so this returns it again. The chord then
  // has length zero and is refused below, before the division.
  const auto otherEnd = [shared](const std::array<MX_VERTEX_t, 2>& ends) {
    return ends[0] == shared ? ends[1] : ends[0];
  };
  MX_VECTOR_t apex{}, firstFar{}, secondFar{};
  if (Vertex::AskPosition(shared, apex) != MX_ERROR_none ||
      Vertex::AskPosition(otherEnd(firstEnds), firstFar) != MX_ERROR_none ||
      Vertex::AskPosition(otherEnd(secondEnds), secondFar) != MX_ERROR_none)
    return false;
  const MX_VECTOR_t toFirst = firstFar - apex, toSecond = secondFar - apex;
  const double firstLength = Length(toFirst), secondLength = Length(toSecond);
  if (firstLength < kLinearResolution || secondLength < kLinearResolution) return false;
  const double cosine = Dot(toFirst, toSecond) / (firstLength * secondLength);
  if (cosine < -1.0 || cosine > 1.0) return false;
  angle = std::acos(cosine);
  return true;
}

int AskCommonVertex(MX_EDGE_t first, MX_EDGE_t second, MX_VERTEX_t& vertex) {
  vertex = 0;
  std::array<MX_VERTEX_t, 2> firstEnds{}, secondEnds{};
  Edge::AskVertices(first, firstEnds);
  // A closed edge arrives at and leaves its vertex, so it has no single tangent there to measure
  // an angle from.
  if (!HasDistinctEnds(firstEnds)) return kEdgeIsClosed;
  if (const int code = Edge::AskVertices(second, secondEnds)) return code;
  if (!HasDistinctEnds(secondEnds)) return kEdgeIsClosed;
  for (const MX_VERTEX_t end : firstEnds) {
    if (end != secondEnds[0] && end != secondEnds[1]) continue;
    vertex = end;
    return MX_ERROR_none;
  }
  return kNoCommonVertex;
}

int EdgeAngleAtVertex(MX_EDGE_t first, MX_EDGE_t second, double& angle) {
  angle = 0.0;
  MX_VERTEX_t vertex = 0;
  if (const int code = AskCommonVertex(first, second, vertex)) return code;
  const VertexStar star(vertex);
  return AngleBetweenVectors(star.TangentOf(first), star.TangentOf(second), angle);
}

}  // namespace mendrix
