#include "kernel/edge/neighbours.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/edge/vertices.h"
#include "kernel/vertex/edges.h"

namespace mendrix::ToMXApi::Edge {
namespace {

// Calls visit(other, sense) for every edge at the vertices of `edge`, but not for itself.
template <class Visit>
int ForEachNeighbour(MX_EDGE_t edge, Visit visit) {
  std::vector<int> vertices;
  int code = AskVerticesVector(edge, vertices);
  for (const MX_VERTEX_t vertex : vertices) {
    std::vector<int> edges;
    std::vector<MX_LOGICAL_t> senses;
    code = Vertex::AskOrientedEdgesVectors(vertex, edges, senses);
    for (std::size_t i = 0; i < std::min(edges.size(), senses.size()); ++i) {
      if (edges[i] != edge) visit(edges[i], senses[i]);
    }
  }
  return code;
}

int AppendNeighboursOfAll(const std::vector<int>& edges, const std::vector<int>& excluded,
                          std::vector<int>& neighbours) {
  std::unordered_set<int> passedOver(excluded.begin(), excluded.end());
  AddAll(passedOver, neighbours);
  int code = MX_ERROR_none;
  for (const MX_EDGE_t edge : edges) {
    code = ForEachNeighbour(edge, [&](MX_EDGE_t other, MX_LOGICAL_t) {
      if (passedOver.insert(other).second) neighbours.push_back(other);
    });
  }
  return code;
}

}  // namespace

int AskVertexNeighbourEdges(MX_EDGE_t edge, std::vector<int>& neighbours) {
  neighbours.clear();
  return AppendVertexNeighbourEdges(edge, neighbours);
}

int AppendVertexNeighbourEdges(MX_EDGE_t edge, std::vector<int>& neighbours) {
  return AskVertexNeighbourEdgesExcept(edge, {}, neighbours);
}

int AskVertexNeighbourEdgesExcept(MX_EDGE_t edge, const std::vector<int>& excluded,
                                  std::vector<int>& neighbours) {
  return AppendNeighboursOfAll({edge}, excluded, neighbours);
}

int AskVertexNeighbourEdgesOfEdges(const std::vector<int>& edges, std::vector<int>& neighbours) {
  neighbours.clear();
  return AppendNeighboursOfAll(edges, edges, neighbours);
}

int AskVertexNeighbourEdgesSenses(MX_EDGE_t edge, std::vector<int>& neighbours,
                                  std::vector<MX_LOGICAL_t>& senses) {
  neighbours.clear();
  senses.clear();
  return AskVertexNeighbourEdgesSensesExcept(edge, {}, neighbours, senses);
}

int AskVertexNeighbourEdgesSensesExcept(MX_EDGE_t edge, const std::vector<int>& excluded,
                                        std::vector<int>& neighbours,
                                        std::vector<MX_LOGICAL_t>& senses) {
  const std::unordered_set<int> passedOver(excluded.begin(), excluded.end());
  std::set<std::pair<MX_EDGE_t, MX_LOGICAL_t>> listed;
  for (std::size_t i = 0; i < std::min(neighbours.size(), senses.size()); ++i)
    listed.emplace(neighbours[i], senses[i]);
  return ForEachNeighbour(edge, [&](MX_EDGE_t other, MX_LOGICAL_t sense) {
    if (passedOver.contains(other) || !listed.emplace(other, sense).second) return;
    neighbours.push_back(other);
    senses.push_back(sense);
  });
}

}  // namespace mendrix::ToMXApi::Edge
