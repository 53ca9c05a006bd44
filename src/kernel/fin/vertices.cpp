#include "kernel/fin/vertices.h"

#include <algorithm>
#include <utility>

#include <vormel/errors.h>
#include <vormel/topology.h>

#include "kernel/collect.h"
#include "kernel/fin/topology.h"
#include "kernel/topol/range.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/position.h"

namespace mendrix::ToMXApi::Fin {

int AskVerticesInDirectionPair(MX_FIN_t fin, std::array<MX_VERTEX_t, 2>& vertices) {
  vertices = {};
  MX_EDGE_t edge = MX_ENTITY_null;
  AskEdge(fin, edge);  // a failure shows in the next call
  if (const int code = MX_EDGE_ask_vertices(edge, vertices.data())) return code;
  MX_LOGICAL_t positive = true;
  IsPositive(fin, positive);
  if (!positive) std::swap(vertices[0], vertices[1]);
  return MX_ERROR_none;
}

int AskVerticesInDirection(MX_FIN_t fin, MX_VERTEX_t& start, MX_VERTEX_t& end) {
  std::array<MX_VERTEX_t, 2> vertices;
  const int code = AskVerticesInDirectionPair(fin, vertices);
  start = vertices[0];
  end = vertices[1];
  return code;
}

int AskVerticesInDirectionVector(MX_FIN_t fin, std::vector<int>& vertices) {
  vertices.clear();
  MX_VERTEX_t start, end;
  const int code = AskVerticesInDirection(fin, start, end);
  if (start != MX_ENTITY_null) vertices.push_back(start);
  if (end != MX_ENTITY_null && end != start) vertices.push_back(end);
  return code;
}

int AskEndVertex(MX_FIN_t fin, bool atEnd, MX_VERTEX_t& vertex) {
  vertex = MX_ENTITY_null;
  MX_EDGE_t edge = MX_ENTITY_null;
  MX_VERTEX_t vertices[2] = {};
  bool positive = true;
  if (const int code = AskEdge(fin, edge)) return code;
  if (const int code = MX_EDGE_ask_vertices(edge, vertices)) return code;
  if (const int code = IsPositiveBool(fin, positive)) return code;
  vertex = vertices[atEnd == positive ? 1 : 0];
  return MX_ERROR_none;
}

int AskVerticesSet(const std::vector<int>& fins, std::set<int>& vertices) {
  vertices.clear();
  std::vector<int> ends;
  for (const MX_FIN_t fin : fins) {
    if (const int code = AskVerticesInDirectionVector(fin, ends)) return code;
    AddAll(vertices, ends);
  }
  return MX_ERROR_none;
}

int AskVertexPoints(MX_FIN_t fin, std::vector<int>& points) {
  points.clear();
  std::vector<int> vertices;
  const int code = AskVerticesInDirectionVector(fin, vertices);
  for (const MX_VERTEX_t vertex : vertices) Vertex::AskPoint(vertex, points.emplace_back());
  return code;
}

int AskCommonVertices(MX_FIN_t first, MX_FIN_t second, MX_VERTEX_t& common,
                      MX_VERTEX_t& secondCommon) {
  common = secondCommon = MX_ENTITY_null;
  std::vector<int> ofFirst, ofSecond;
  if (const int code = AskVerticesInDirectionVector(first, ofFirst)) return code;
  if (const int code = AskVerticesInDirectionVector(second, ofSecond)) return code;
  for (const MX_VERTEX_t vertex : ofFirst) {
    if (std::ranges::count(ofSecond, vertex) == 0) continue;
    (common == MX_ENTITY_null ? common : secondCommon) = vertex;
  }
  return MX_ERROR_none;
}

int AskEndVertexData(MX_FIN_t fin, std::array<MX_VECTOR_t, 2>& positions,
                     std::array<double, 2>& precisions, bool& isRing) {
  positions = {};
  precisions.fill(kExactPrecision);
  isRing = false;
  MX_VERTEX_t start, end;
  if (const int code = AskVerticesInDirection(fin, start, end)) return code;
  isRing = start == MX_ENTITY_null || end == MX_ENTITY_null;
  if (isRing) return MX_ERROR_none;
  if (const int code = Vertex::AskPrecisionAndPosition(start, positions[0], precisions[0]))
    return code;
  return Vertex::AskPrecisionAndPosition(end, positions[1], precisions[1]);
}

int AreEndVerticesWithin(MX_FIN_t fin, bool& sameVertex, bool& within, double tolerance) {
  sameVertex = within = false;
  MX_VERTEX_t start, end;
  if (const int code = AskVerticesInDirection(fin, start, end)) return code;
  sameVertex = start == end;
  return sameVertex ? MX_ERROR_none : Vertex::AreWithinPrecisions(start, end, within, tolerance);
}

int IsVertexWithinEdgePrecision(MX_FIN_t fin, MX_VERTEX_t vertex, bool& within) {
  within = false;
  MX_VECTOR_t position{};
  double vertexPrecision = kExactPrecision, edgePrecision = kExactPrecision;
  MX_EDGE_t edge = MX_ENTITY_null;
  if (const int code = Vertex::AskPrecisionAndPosition(vertex, position, vertexPrecision))
    return code;
  if (const int code = AskEdge(fin, edge)) return code;
  if (const int code = AskEdgePrecision(fin, edgePrecision)) return code;
  MX_RANGE_record_t nearest{};
  within = Topol::RangeVectorBounded(edge, position, vertexPrecision + edgePrecision, nearest) ==
           MX_ERROR_none;
  return MX_ERROR_none;
}

int AskVertexWithNeighbour(MX_FIN_t fin, MX_VERTEX_t vertex, MX_FIN_t& neighbour) {
  neighbour = MX_ENTITY_null;
  MX_VERTEX_t end = MX_ENTITY_null;
  if (const int code = AskEndVertex(fin, true, end)) return code;
  if (end == MX_ENTITY_null) return MX_ERROR_unsuitable_entity;
  MX_FIN_t leaving = fin;
  if (end == vertex) {
    if (const int code = AskNextInLoop(fin, leaving)) return code;
  }
  for (MX_FIN_t across = leaving;;) {
    if (const int code = AskNextOfEdge(across, across)) return code;
    if (across == leaving || across == MX_ENTITY_null) return MX_ERROR_none;
    if (const int code = AskEndVertex(across, true, end)) return code;
    if (end == vertex) {
      neighbour = across;
      return MX_ERROR_none;
    }
  }
}

int AskVertexToNext(MX_FIN_t fin, MX_VERTEX_t vertex, MX_FIN_t& last) {
  last = MX_ENTITY_null;
  MX_VERTEX_t end = MX_ENTITY_null;
  if (const int code = AskEndVertex(fin, true, end)) return code;
  if (end != vertex) return MX_ERROR_unsuitable_entity;
  // Round edges with more than two fins the walk can circle without passing its start.
  std::set<int> visited{fin};
  for (MX_FIN_t arriving = fin;;) {
    MX_FIN_t next = MX_ENTITY_null;
    if (const int code = AskVertexWithNeighbour(arriving, vertex, next)) return code;
    if (next == MX_ENTITY_null || !visited.insert(next).second)
      return AskNextInLoop(arriving, last);
    arriving = next;
  }
}

}  // namespace mendrix::ToMXApi::Fin
