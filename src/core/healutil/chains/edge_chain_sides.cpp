#include "core/healutil/chains/edge_chain_sides.h"

#include <array>
#include <set>

#include "kernel/edge/vertices.h"

namespace mendrix {
namespace {

using Ends = std::array<MX_VERTEX_t, 2>;

bool AskEnds(MX_EDGE_t edge, Ends& ends) {
  return ToMXApi::Edge::AskVertexPair(edge, ends[0], ends[1]) == 0;
}

int SharedCount(const Ends& edge, const Ends& other) {
  int count = 0;
  for (const MX_VERTEX_t vertex : edge)
    if (vertex == other[0] || vertex == other[1]) ++count;
  return count;
}

bool IsShared(MX_VERTEX_t vertex, const Ends& other) {
  return vertex == other[0] || vertex == other[1];
}

bool SensesOfPair(const Ends& a, const Ends& b, std::vector<bool>& senses) {
  const int shared = SharedCount(a, b);
  if (shared == 1) {
    if (SharedCount(b, a) != 1) return false;
    senses = {!IsShared(a[0], b), !IsShared(b[1], a)};
    return true;
  }
  if (shared != 2 || SharedCount(b, a) != 2) return false;
  senses = {true, b[0] == a[1]};
  return true;
}

}  // namespace

bool EdgeChainSenses(const std::vector<int>& chain, std::vector<bool>& senses) {
  senses.clear();
  if (chain.empty()) return true;
  if (chain.size() == 1) {
    senses.push_back(true);
    return true;
  }
  std::vector<Ends> ends(chain.size());
  if (chain.size() == 2)
    return AskEnds(chain[0], ends[0]) && AskEnds(chain[1], ends[1]) &&
           SensesOfPair(ends[0], ends[1], senses);
  if (!AskEnds(chain[0], ends[0])) return false;
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    if (!AskEnds(chain[i + 1], ends[i + 1]) || SharedCount(ends[i], ends[i + 1]) != 1) return false;
    senses.push_back(!IsShared(ends[i][0], ends[i + 1]));
  }
  const Ends& last = ends.back();
  const Ends& before = ends[ends.size() - 2];
  if (SharedCount(last, before) != 1) return false;
  senses.push_back(!IsShared(last[1], before));
  return true;
}

bool CollectSharedChainVertices(const std::vector<int>& edges, std::vector<int>& vertices) {
  vertices.clear();
  std::set<int> seen;
  for (const MX_EDGE_t edge : edges) {
    Ends ends{};
    if (!AskEnds(edge, ends) || ends[0] == 0) continue;
    for (const MX_VERTEX_t vertex : ends)
      if (!seen.insert(vertex).second) vertices.push_back(vertex);
  }
  return true;
}

}  // namespace mendrix
