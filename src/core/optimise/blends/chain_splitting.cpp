// Chains of one merge group that lie on one another: the faces under another chain's faces are
// split off into chains of their own, and the group is regrouped by what lies on what.

#include <algorithm>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/optimise/optimise_context.h"

namespace mendrix {

namespace {

// From 16.1 a face under several faces of a chain counts once for each.
bool WeighsByFacesOver(int version) { return IsVersionAtLeast(version, Release(16, 1, 0)); }

std::map<int, int> PositionsOf(const ChainGroup& group) {
  std::map<int, int> positions;
  for (std::size_t k = 0; k < group.size(); ++k) positions.emplace(group[k], static_cast<int>(k));
  return positions;
}

int PositionOf(const std::map<int, int>& positions, int chain) {
  const auto found = positions.find(chain);
  return found != positions.end() ? found->second : 0;
}

}  // namespace

void OptimiseContext::BuildChainOverlapGraph(const ChainGroup& group, WeightedGraph& graph) {
  graph.Clear();
  for (const int chain : group) graph.AddNode(chain);
  const bool weighed = WeighsByFacesOver(version);
  // Face to the chains of the group that hold it, so that each chain's under-faces are looked up
  // once rather than against every other chain.
  std::map<int, std::vector<int>> holders;
  for (const int chain : group)
    for (const int face : blendChains[chain].faces) holders[face].push_back(chain);
  for (const int i : group) {
    std::map<int, int> counts;
    blendChains[i].CountUnderFaces(counts);
    std::map<int, double> weights;
    for (const auto& [under, count] : counts) {
      const auto found = holders.find(under);
      if (found == holders.end()) continue;
      for (const int j : found->second)
        if (j != i) weights[j] += weighed ? count : 1;
    }
    for (const auto& [j, weight] : weights)
      if (weight > 0) graph.AddWeightedEdge(j, i, weight);
  }
}

bool OptimiseContext::SplitChainGroup(ChainGroup& group, std::vector<ChainGroup>& groups,
                                      bool& changed) {
  WeightedGraph graph(version, {.edges = true, .nodes = false});
  BuildChainOverlapGraph(group, graph);
  const std::map<int, int> positions = PositionsOf(group);
  changed = false;
  for (int k = static_cast<int>(group.size()) - 1; k >= 0; --k) {
    const int c = group[k];
    std::set<int> over;
    graph.GetSuccessors(c, over);
    for (const int s : over)
      if (PositionOf(positions, s) < PositionOf(positions, c))
        changed = SeparateUnderlyingFaces(c, s, group) || changed;
  }
  groups.clear();
  if (!changed) {
    groups.push_back(group);
    return true;
  }
  BuildChainOverlapGraph(group, graph);
  graph.OrderedComponents(groups);
  return true;
}

bool OptimiseContext::SplitChainGroupLegacy(const ChainGroup& group, WeightedGraph& graph,
                                            std::vector<ChainGroup>& groups) {
  const std::map<int, int> positions = PositionsOf(group);
  ChainGroup enlarged = group;
  for (int k = static_cast<int>(group.size()) - 1; k >= 0; --k) {
    const int c = group[k];
    std::set<int> over;
    graph.GetSuccessors(c, over);
    for (const int s : over)
      if (PositionOf(positions, s) < PositionOf(positions, c))
        SeparateUnderlyingFacesLegacy(c, s, enlarged);
  }
  groups.clear();
  BuildChainOverlapGraph(enlarged, graph);
  graph.OrderedComponents(groups);
  return true;
}

namespace {

// The faces of s that lie under faces of c, ascending; with `skipMutual`, not those under a face
// of c that itself lies under them.
std::vector<int> FacesToSeparate(BlendChain& c, BlendChain& s, bool skipMutual) {
  std::set<int> underC;
  c.CollectUnderFaces(underC);
  std::vector<int> faces;
  std::ranges::copy_if(s.faces, std::back_inserter(faces),
                       [&](int face) { return underC.contains(face); });
  std::ranges::sort(faces);
  if (!skipMutual) return faces;
  std::erase_if(faces, [&](int a) {
    std::vector<int> over;
    c.FacesOver(a, over);
    const std::set<int>& underA = s.underFaces[a];
    return std::ranges::any_of(over, [&](int g) { return underA.contains(g); });
  });
  return faces;
}

// Splits the faces of s under c off s, or where s cannot lose one, the faces of c over it off c.
bool SeparateFaces(OptimiseContext& context, int c, int s, ChainGroup& group, bool skipMutual) {
  std::vector<BlendChain>& chains = context.blendChains;
  const int n = static_cast<int>(chains.size());
  if (c == s || c < 0 || s < 0 || c >= n || s >= n) return false;
  bool added = false;
  // Chains are appended as faces are split off, so they are reached by index throughout.
  const auto append = [&](const BlendChain& split) {
    chains.push_back(split);
    group.push_back(static_cast<int>(chains.size()) - 1);
    added = true;
  };
  for (const int a : FacesToSeparate(chains[c], chains[s], skipMutual)) {
    BlendChain split(context.version);
    if (chains[s].SplitOffFace(a, split)) {
      append(split);
      continue;
    }
    std::vector<int> over;
    chains[c].FacesOver(a, over);
    for (const int g : over) {
      BlendChain fromC(context.version);
      if (chains[c].SplitOffFace(g, fromC)) append(fromC);
    }
  }
  return added;
}

}  // namespace

bool OptimiseContext::SeparateUnderlyingFaces(int c, int s, ChainGroup& group) {
  return SeparateFaces(*this, c, s, group, true);
}

bool OptimiseContext::SeparateUnderlyingFacesLegacy(int c, int s, ChainGroup& group) {
  return SeparateFaces(*this, c, s, group, false);
}

}  // namespace mendrix
