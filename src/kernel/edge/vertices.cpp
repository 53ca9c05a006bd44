/*
 * Finds the vertices of edges and what hangs on them: shared vertices, positions and precisions.
 * AskVertices is the one place that asks the kernel for them; it gives start and end as a pair
 * with nulls for a ring edge. AskVerticesVector turns that pair into a list without nulls or
 * repeats, on which the functions for several edges and for shared vertices build. The position
 * and precision queries work on the pair, because they need to know which end is which.
 */
#include "kernel/edge/vertices.h"

#include <algorithm>

#include <vormel/topology.h>

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"

namespace mendrix::ToMXApi::Edge {
namespace {

// Adds the vertices of the edges, with repeats.
template <class Edges, class Container>
int AddVerticesOfAll(const Edges& edges, Container& vertices) {
  int code = MX_ERROR_none;
  std::vector<int> ends;
  for (const MX_EDGE_t edge : edges) {
    // Each pass overwrites the code, so an earlier failure is hidden by a later success. `ends` is
    // emptied inside the call, so a failing edge does not add the previous edge's vertices again.
    code = AskVerticesVector(edge, ends);
    AddAll(vertices, ends);
  }
  return code;
}

// In the first edge's order.
int AskSharedVertices(MX_EDGE_t first, MX_EDGE_t second, std::vector<int>& shared) {
  std::set<int> others;
  int code = AskVerticesVector(first, shared);
  if (code == MX_ERROR_none) code = AskVerticesSet(second, others);
  // If the first query failed, `others` is still empty, so no vertex is left in the result.
  std::erase_if(shared, [&](MX_VERTEX_t vertex) { return !others.contains(vertex); });
  return code;
}

// Calls ask(vertex, index) for the start and the end, unless the edge has no vertices.
template <class Ask>
int AskBothEnds(MX_EDGE_t edge, bool& noVertices, Ask ask) {
  noVertices = false;
  VertexPair vertices;
  if (const int code = AskVertices(edge, vertices)) return code;
  // One missing end is enough for the edge to count as having no vertices.
  noVertices = vertices[0] == MX_ENTITY_null || vertices[1] == MX_ENTITY_null;
  if (noVertices) return MX_ERROR_none;
  // When the start fails, the end is not asked and its outputs keep the caller's defaults.
  if (const int code = ask(vertices[0], 0)) return code;
  return ask(vertices[1], 1);
}

}  // namespace

int AskVertices(MX_EDGE_t edge, VertexPair& vertices) {
  // Cleared first, because callers read the pair even when the code reports a failure.
  vertices = {};
  return MX_EDGE_ask_vertices(edge, vertices.data());
}

int AskVertexPair(MX_EDGE_t edge, MX_VERTEX_t& start, MX_VERTEX_t& end) {
  VertexPair vertices;
  const int code = AskVertices(edge, vertices);
  start = vertices[0];
  end = vertices[1];
  return code;
}

int AskEndVertex(MX_EDGE_t edge, bool atEnd, MX_VERTEX_t& vertex) {
  VertexPair vertices;
  const int code = AskVertices(edge, vertices);
  vertex = vertices[atEnd ? 1 : 0];
  return code;
}

int AskOtherVertex(MX_EDGE_t edge, MX_VERTEX_t vertex, MX_VERTEX_t& other) {
  VertexPair vertices;
  const int code = AskVertices(edge, vertices);
  // With ends 7 and 9, asking for 7 gives 9 and asking for 9 gives 7. A vertex that is not on the
  // edge, say 5, gives the start, 7. On a closed edge with 7 at both ends, asking for 7 leads to
  // the 0 below.
  other = vertices[0] != vertex ? vertices[0] : vertices[1];
  if (other == vertex) other = 0;
  return code;
}

int AskVerticesVector(MX_EDGE_t edge, std::vector<int>& vertices) {
  vertices.clear();
  VertexPair ends;
  const int code = AskVertices(edge, ends);
  if (ends[0] != MX_ENTITY_null) vertices.push_back(ends[0]);
  // A closed edge has the same vertex at both ends and lists it once.
  if (ends[1] != MX_ENTITY_null && ends[1] != ends[0]) vertices.push_back(ends[1]);
  return code;
}

int AskVerticesSet(MX_EDGE_t edge, std::set<int>& vertices) {
  vertices.clear();
  // Wraps the edge in an array of one to reuse the loop over several edges.
  return AddVerticesOfAll(std::array{edge}, vertices);
}

int AskVerticesOfEdgesSet(const std::vector<int>& edges, std::set<int>& vertices) {
  vertices.clear();
  return AddVerticesOfAll(edges, vertices);
}

int AskVerticesOfEdgesSet2(const std::set<int>& edges, std::set<int>& vertices) {
  vertices.clear();
  return AddVerticesOfAll(edges, vertices);
}

int AskVerticesOfEdgesVector(const std::vector<int>& edges, std::vector<int>& vertices) {
  vertices.clear();
  return AskVerticesOfEdgesVector2(edges, vertices);
}

int AskVerticesOfEdgesVector2(const std::vector<int>& edges, std::vector<int>& vertices) {
  std::vector<int> found;
  const int code = AddVerticesOfAll(edges, found);
  // The vertices already in the caller's list stay. The repeats in `found`, from edges that meet,
  // are dropped here.
  AppendUnique(vertices, found);
  return code;
}

int AskSharedVertex(MX_EDGE_t first, MX_EDGE_t second, MX_VERTEX_t& shared,
                    MX_VERTEX_t& secondShared) {
  std::vector<int> vertices;
  const int code = AskSharedVertices(first, second, vertices);
  // An edge has at most two vertices, so this only pads: one shared vertex 7 becomes 7 and 0, none
  // becomes 0 and 0.
  vertices.resize(2);
  shared = vertices[0];
  secondShared = vertices[1];
  return code;
}

int AskCommonVertices(MX_EDGE_t first, MX_EDGE_t second, std::vector<int>& vertices) {
  const int code = AskSharedVertices(first, second, vertices);
  std::ranges::sort(vertices);
  return code;
}

int SharesVertexOfType3650(MX_EDGE_t first, MX_EDGE_t second, bool& shares) {
  shares = false;
  std::vector<int> vertices;
  int code = AskSharedVertices(first, second, vertices);
  // Stops at the first vertex that passes or cannot be tested. If the edges could not be asked,
  // the list is empty and that code is returned.
  for (const MX_VERTEX_t vertex : vertices) {
    code = Vertex::TestFinsTypesAtVertex(vertex, shares);
    if (code != MX_ERROR_none || shares) break;
  }
  return code;
}

int AskVertexPositions(MX_EDGE_t edge, std::array<MX_VECTOR_t, 2>& positions, bool& noVertices) {
  positions = {};
  return AskBothEnds(edge, noVertices, [&](MX_VERTEX_t vertex, int index) {
    return Vertex::AskPosition(vertex, positions[index]);
  });
}

int AskEndVertexData(MX_EDGE_t edge, bool atEnd, MX_VECTOR_t& position, double& precision,
                     bool& noVertex) {
  position = {};
  // These defaults are what a ring edge reports, with success as the code and the flag set.
  precision = kExactPrecision;
  noVertex = false;
  MX_VERTEX_t vertex = MX_ENTITY_null;
  if (const int code = AskEndVertex(edge, atEnd, vertex)) return code;
  noVertex = vertex == MX_ENTITY_null;
  return noVertex ? MX_ERROR_none : Vertex::AskPrecisionAndPosition(vertex, position, precision);
}

int AskVertexPrecisionsAndPositions(MX_EDGE_t edge, std::array<MX_VECTOR_t, 2>& positions,
                                    std::array<double, 2>& precisions, bool& noVertices) {
  positions = {};
  precisions.fill(kExactPrecision);
  return AskBothEnds(edge, noVertices, [&](MX_VERTEX_t vertex, int index) {
    return Vertex::AskPrecisionAndPosition(vertex, positions[index], precisions[index]);
  });
}

int HasCoincidentVertices(MX_EDGE_t edge, bool& coincident) {
  coincident = false;
  std::vector<int> vertices;
  const int code = AskVerticesVector(edge, vertices);
  // A closed or ring edge ends here with false: one vertex does not coincide with itself.
  if (vertices.size() != 2) return code;
  MX_VECTOR_t start{};
  MX_VECTOR_t end{};
  if (const int failure = Vertex::AskPosition(vertices[0], start)) return failure;
  if (const int failure = Vertex::AskPosition(vertices[1], end)) return failure;
  // Both sides are squared, which saves the square root. The limit itself does not count as
  // coincident.
  coincident = DistanceSquared(start, end) < kLinearResolutionSquared;
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Edge
