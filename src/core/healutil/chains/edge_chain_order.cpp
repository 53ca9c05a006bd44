#include "core/healutil/chains/edge_chain_order.h"

#include <map>
#include <optional>
#include <set>

#include <vormel/errors.h>

#include "kernel/common/entity.h"
#include "kernel/edge/loops.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/topology.h"
#include "kernel/loop/topology.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

struct ChainEnd {
  int edge = -1;  // its index in the list
  MX_VERTEX_t vertex = 0;
};

// The edges at each vertex, by their indices, and the two vertices of each edge.
struct ChainVertices {
  std::map<MX_VERTEX_t, std::vector<int>> edgesAt;
  std::vector<MX_VERTEX_t> first, second;
  std::size_t dead = 0;

  MX_VERTEX_t FarVertex(int edge, MX_VERTEX_t from) const {
    return first[edge] == from ? second[edge] : first[edge];
  }
};

bool GatherVertices(const std::vector<int>& edges, ChainVertices& chain) {
  chain.first.assign(edges.size(), 0);
  chain.second.assign(edges.size(), 0);
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (!Common::EntityExists(edges[i])) {
      ++chain.dead;
      continue;
    }
    if (Edge::AskVertexPair(edges[i], chain.first[i], chain.second[i]) != MX_ERROR_none)
      return false;
    chain.edgesAt[chain.first[i]].push_back(static_cast<int>(i));
    chain.edgesAt[chain.second[i]].push_back(static_cast<int>(i));
  }
  return true;
}

bool FindEnds(const ChainVertices& chain, ChainEnd& a, ChainEnd& b) {
  int ends = 0;
  for (const auto& [vertex, at] : chain.edgesAt) {
    if (at.size() == 2) continue;
    if (at.size() != 1 || ++ends > 2) return false;
    (ends == 1 ? a : b) = {at.front(), vertex};
  }
  return ends == 2;
}

bool WalkChain(const std::vector<int>& edges, const ChainVertices& chain,
               std::vector<int>& ordered) {
  ChainEnd a, b;
  if (!FindEnds(chain, a, b)) return false;
  if (b.edge < a.edge) std::swap(a, b);
  MX_VERTEX_t previous = a.vertex;
  for (int current = a.edge;;) {
    ordered.push_back(edges[current]);
    if (ordered.size() > edges.size()) return false;
    const MX_VERTEX_t far = chain.FarVertex(current, previous);
    if (far == b.vertex) return true;
    const std::vector<int>& at = chain.edgesAt.at(far);
    if (at.size() != 2) return false;
    current = at[0] == current ? at[1] : at[0];
    previous = far;
  }
}

// The runs of consecutive fins of the loop that are among the selected.
bool CollectFinRuns(const std::vector<int>& selected, std::vector<std::vector<int>>& runs) {
  const std::set<int> wanted(selected.begin(), selected.end());
  std::set<int> taken;
  for (const MX_FIN_t fin : selected) {
    if (fin == 0 || taken.contains(fin)) continue;
    // Going round a loop made only of selected fins must stop where it began.
    MX_FIN_t start = fin;
    for (std::size_t steps = 0; steps < wanted.size(); ++steps) {
      MX_FIN_t previous = 0;
      if (Fin::AskPreviousInLoop(start, previous) != MX_ERROR_none) return false;
      if (!wanted.contains(previous) || previous == fin) break;
      start = previous;
    }
    std::vector<int>& run = runs.emplace_back();
    for (MX_FIN_t at = start; wanted.contains(at) && !taken.contains(at);) {
      run.push_back(at);
      taken.insert(at);
      if (Fin::AskNextInLoop(at, at) != MX_ERROR_none) return false;
    }
  }
  return true;
}

}  // namespace

bool OrderEdgesIntoChain(std::vector<int>& edges) {
  ChainVertices chain;
  if (!GatherVertices(edges, chain)) return false;
  std::vector<int> ordered;
  if (!WalkChain(edges, chain, ordered) || ordered.size() != edges.size() - chain.dead)
    return false;
  edges = std::move(ordered);
  return true;
}

bool OrderEdgesAlongLoop(std::vector<int>& edges) {
  std::vector<int> loops;
  if (Edge::AskCommonLoops(edges, loops) != MX_ERROR_none || loops.size() != 1) return false;
  int finCount = 0;
  if (Loop::CountFins(loops.front(), finCount) != MX_ERROR_none) return false;
  std::vector<std::vector<int>> runs;
  if (finCount == static_cast<int>(edges.size())) {
    if (Loop::AskFinsVector(loops.front(), runs.emplace_back()) != MX_ERROR_none) return false;
  } else {
    std::vector<int> selected;
    if (Edge::AskFinsInLoopsVector(edges, loops.front(), selected) != MX_ERROR_none ||
        !CollectFinRuns(selected, runs))
      return false;
  }
  if (runs.size() != 1) return false;
  std::vector<int> ordered;
  for (const MX_FIN_t fin : runs.front())
    if (Fin::AskEdge(fin, ordered.emplace_back()) != MX_ERROR_none) return false;
  edges = std::move(ordered);
  return true;
}

}  // namespace mendrix
