#include "core/healutil/chains/edge_chain_sides.h"

#include <array>
#include <set>

#include <vormel/errors.h>

#include "core/healutil/regions/connected_faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/topology.h"
#include "kernel/vertex/faces.h"

namespace mendrix {
namespace {

using Ends = std::array<MX_VERTEX_t, 2>;

bool AskEnds(MX_EDGE_t edge, Ends& ends) {
  return ToMXApi::Edge::AskVertexPair(edge, ends[0], ends[1]) == MX_ERROR_none;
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

// The faces of the fins along the chain that run with it, or against it.
void AddFacesAlongChain(const std::vector<int>& chain, const std::vector<bool>& senses, bool with,
                        std::vector<int>& side, std::set<int>& taken) {
  using namespace ToMXApi;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    MX_FIN_t fin = 0;
    MX_FACE_t face = 0;
    if (Edge::AskFinWithSense(chain[i], senses[i] == with, fin) != MX_ERROR_none || fin == 0 ||
        Fin::AskFace(fin, face) != MX_ERROR_none)
      continue;
    side.push_back(face);
    taken.insert(face);
  }
}

// Grows the side by the faces round the inner vertices that join on to it.
bool GrowSide(std::vector<int>& side, const std::set<int>& around, std::set<int>& taken) {
  for (std::size_t i = 0; i < side.size(); ++i) {
    std::vector<int> joined;
    const bool grown = CollectConnectedFacesInSet(side[i], around, taken, joined);
    side.insert(side.end(), joined.begin(), joined.end());
    if (!grown) return false;
  }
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

bool CollectFacesBesideEdgeChain(const std::vector<int>& chain, std::vector<int>& firstSide,
                                 std::vector<int>& secondSide) {
  firstSide.clear();
  secondSide.clear();
  if (chain.empty()) return true;
  std::vector<bool> senses;
  if (!EdgeChainSenses(chain, senses)) return false;
  std::vector<int> inner;
  CollectSharedChainVertices(chain, inner);
  std::set<int> around;
  if (ToMXApi::Vertex::AskFacesOfVerticesSet(std::set<int>(inner.begin(), inner.end()), around) !=
      MX_ERROR_none)
    return false;
  std::set<int> taken;
  AddFacesAlongChain(chain, senses, /*with=*/true, firstSide, taken);
  AddFacesAlongChain(chain, senses, /*with=*/false, secondSide, taken);
  if (around.empty()) return true;
  return GrowSide(firstSide, around, taken) && GrowSide(secondSide, around, taken);
}

}  // namespace mendrix
