// Putting an edge's or a fin's curve the right way round between the edge's vertices.
#include <array>

#include <vormel/attach.h>
#include <vormel/errors.h>

#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/queries/point_queries.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "kernel/curve/creation.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/ownership.h"

namespace mendrix {
namespace {

// How much nearer one end must lie to a vertex than the other to tell the two apart.
constexpr double kEndSeparation = 1e-8;
// How near an edge curve's end must lie to its vertex, whatever the repair tolerance.
constexpr double kEdgeEndReach = 1e-5;

// The distance from the position to the vertex's point; false when it cannot be measured.
bool DistanceToVertex(const MX_VECTOR_t& position, MX_VERTEX_t vertex, double& distance) {
  MX_POINT_t point = MX_ENTITY_null;
  return MX_VERTEX_ask_point(vertex, &point) == MX_ERROR_none && point != MX_ENTITY_null &&
         ProjectPointOnGeom(position, point, distance) == MX_ERROR_none;
}

// The four distances between two ends and two vertices: d[i][j] from end i to vertex j.
bool EndVertexDistances(const std::array<MX_VECTOR_t, 2>& ends,
                        const std::array<MX_VERTEX_t, 2>& vertices,
                        std::array<std::array<double, 2>, 2>& d) {
  for (int end = 0; end < 2; ++end) {
    for (int vertex = 0; vertex < 2; ++vertex) {
      if (!DistanceToVertex(ends[end], vertices[vertex], d[end][vertex])) return false;
    }
  }
  return true;
}

// Whether the two ends lie, end i nearer vertex i than the other, within `reach` of their vertices.
bool EndsLieInOrder(const std::array<std::array<double, 2>, 2>& d, double reach) {
  return d[0][1] - d[0][0] > kEndSeparation && d[1][0] - d[1][1] > kEndSeparation &&
         d[0][0] < reach && d[1][1] < reach;
}

bool HasTwoVertices(MX_EDGE_t edge, ToMXApi::Edge::VertexPair& vertices) {
  return ToMXApi::Edge::AskVertices(edge, vertices) == MX_ERROR_none &&
         vertices[0] != MX_ENTITY_null && vertices[1] != MX_ENTITY_null &&
         vertices[0] != vertices[1];
}

}  // namespace

bool RemoveBodyErrors::FixEdgeCurveDirection(MX_EDGE_t edge, double tolerance) {
  ToMXApi::Edge::VertexPair vertices{};
  if (!HasTwoVertices(edge, vertices)) return false;
  MX_CURVE_t nominal = MX_ENTITY_null;
  if (ToMXApi::Edge::AskCurveNominalRaw(edge, nominal) != MX_ERROR_none ||
      nominal == MX_ENTITY_null) {
    return false;
  }
  MX_CURVE_t curve = MX_ENTITY_null;
  std::array<MX_VECTOR_t, 2> ends{};
  bool forward = true;
  if (ToMXApi::Edge::AskGeometryCurveSense(edge, curve, ends, forward) != MX_ERROR_none ||
      curve == MX_ENTITY_null) {
    return false;
  }
  std::array<std::array<double, 2>, 2> d{};
  if (!EndVertexDistances(ends, vertices, d)) return false;
  const std::array<std::array<double, 2>, 2> swapped{{{d[0][1], d[0][0]}, {d[1][1], d[1][0]}}};
  // The edge is told to run against a curve whose ends lie on its vertices in order, or with one
  // whose ends lie the other way round: it gets the curve that runs its way.
  MX_CURVE_t attach = MX_ENTITY_null;
  bool reversed = false;
  if (!forward && EndsLieInOrder(d, kEdgeEndReach)) {
    attach = curve;
  } else if (forward && EndsLieInOrder(swapped, kEdgeEndReach)) {
    if (ToMXApi::Curve::MakeReversed(curve, attach) != MX_ERROR_none) return false;
    reversed = true;
  }
  if (attach == MX_ENTITY_null) return false;
  if (ReplaceEdgeCurveUnchecked(edge, attach, tolerance, true) == MX_ERROR_none) return true;
  if (reversed) ToMXApi::Geom::DeleteSingle(attach);
  return false;
}

bool RemoveBodyErrors::FixFinCurveDirection(MX_FIN_t fin, double tolerance) {
  MX_CURVE_t own = MX_ENTITY_null;
  MX_EDGE_t edge = MX_ENTITY_null;
  ToMXApi::Edge::VertexPair vertices{};
  if (ToMXApi::Fin::AskCurve(fin, own) != MX_ERROR_none || own == MX_ENTITY_null ||
      ToMXApi::Fin::AskEdge(fin, edge) != MX_ERROR_none || edge == MX_ENTITY_null ||
      !HasTwoVertices(edge, vertices)) {
    return false;
  }
  bool positive = true;
  if (ToMXApi::Fin::IsPositiveBool(fin, positive) != MX_ERROR_none) return false;
  MX_CURVE_t curve = MX_ENTITY_null;
  bool sense = true;
  MX_CLASS_t curveClass = MX_CLASS_none;
  MX_INTERVAL_t interval{};
  std::array<MX_VECTOR_t, 2> ends{};
  if (ToMXApi::Fin::AskGeometryChecked(fin, true, curve, sense, curveClass, interval, ends) !=
          MX_ERROR_none ||
      curve == MX_ENTITY_null) {
    return false;
  }
  if (!sense) std::swap(ends[0], ends[1]);
  if (!positive) std::swap(vertices[0], vertices[1]);
  std::array<std::array<double, 2>, 2> d{};
  if (!EndVertexDistances(ends, vertices, d)) return false;
  // The curve runs against the fin: its start lies at the fin's end vertex and the other way round.
  const bool runsAgainst = d[0][0] - d[1][0] > kEndSeparation &&
                           d[1][1] - d[0][1] > kEndSeparation && d[1][0] < tolerance &&
                           d[0][1] < tolerance;
  if (!runsAgainst) return false;
  if (!sense) return ReplaceFinCurve(fin, curve, interval) == MX_ERROR_none;
  MX_CURVE_t reversed = MX_ENTITY_null;
  if (ToMXApi::Curve::MakeReversed(curve, reversed) != MX_ERROR_none) return false;
  MX_INTERVAL_t reversedInterval{};
  if (AskFinInterval(fin, reversed, reversedInterval) == MX_ERROR_none &&
      ReplaceFinCurve(fin, reversed, reversedInterval) == MX_ERROR_none) {
    return true;
  }
  ToMXApi::Geom::DeleteSingle(reversed);
  return false;
}

}  // namespace mendrix
