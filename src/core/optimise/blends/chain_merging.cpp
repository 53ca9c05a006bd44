// The blend chains found at a loose and at a tight tolerance, merged into groups of one radius and
// one kind each. Nothing here asks the kernel.

#include "core/optimise/blends/chain_merging.h"

#include <algorithm>
#include <cmath>

#include <vormel/blends.h>
#include <vormel/errors.h>

#include "api/version.h"
#include "core/util/graph/weighted_graph.h"

namespace mendrix {

namespace {

bool From(int version, int release) { return IsVersionAtLeast(version, release); }

// From 32.0 the mean radius moves to a face radius near it.
bool SnapsRadius(int version) { return From(version, Release(32, 0, 0)); }

// Radii within this of the mean count as on its side; the bounds start outside any radius.
constexpr double kRadiusSide = 5e-9;
constexpr double kRadiusMatch = 1e-8;
constexpr double kNoLowerRadius = -1.0;
constexpr double kLargestUpperRadius = 1000.0;
// Within this share of the way from a face radius to the next the mean takes that radius.
constexpr double kSnapShare = 0.4;
// A lone loose face of a radius below this many loose tolerances is too small to chain.
constexpr double kSmallRadiusFactor = 4.0;

// Each chain a star around its first face; faces shared by chains join the stars.
bool BuildChainGraph(const std::vector<std::vector<int>>& chains, WeightedGraph& graph) {
  graph.Clear();
  for (const std::vector<int>& chain : chains)
    for (const int face : chain) graph.AddNode(face);
  for (const std::vector<int>& chain : chains) {
    if (chain.size() < 2) continue;
    for (std::size_t k = 1; k < chain.size(); ++k) {
      graph.AddEdge(chain.front(), chain[k]);
      graph.AddEdge(chain[k], chain.front());
    }
  }
  return true;
}

bool BuildChainSubsetGraph(const std::vector<std::vector<int>>& chains,
                           const std::vector<int>& indices, WeightedGraph& graph) {
  std::vector<std::vector<int>> subset;
  for (const int index : indices) subset.push_back(chains[index]);
  return BuildChainGraph(subset, graph);
}

// Face to value; a later chain's value wins.
template <class Value>
void Tabulate(const std::vector<std::vector<int>>& chains, const std::vector<Value>& values,
              const std::vector<int>& indices, std::map<int, Value>& table) {
  for (const int index : indices)
    for (const int face : chains[index]) table[face] = values[index];
}

std::vector<int> AllIndices(std::size_t n) {
  std::vector<int> indices(n);
  for (std::size_t i = 0; i < n; ++i) indices[i] = static_cast<int>(i);
  return indices;
}

// The mean of the radii, moved to the face radius next to it when it lies near one.
double SnappedRadius(const std::vector<double>& radii, double mean) {
  double lo = kNoLowerRadius;
  double hi = kLargestUpperRadius;
  for (const double r : radii) {
    if (r < mean + kRadiusSide) lo = std::max(lo, r);
    if (r > mean - kRadiusSide) hi = std::min(hi, r);
  }
  if (std::abs(hi - lo) < kRadiusMatch) return lo;
  const double t = (mean - lo) / (hi - lo);
  if (t < kSnapShare) return lo;
  if (t > 1.0 - kSnapShare) return hi;
  return mean;
}

struct FaceTables {
  std::map<int, double> tightRadius;
  std::map<int, int> tightKind;
  std::map<int, double> looseRadius;
  std::map<int, int> looseKind;

  double Radius(int face) const {
    const auto tight = tightRadius.find(face);
    return tight != tightRadius.end() ? tight->second : looseRadius.at(face);
  }
  int Kind(int face) const {
    const auto tight = tightKind.find(face);
    return tight != tightKind.end() ? tight->second : looseKind.at(face);
  }
};

// The groups are the connected parts of the union of the two graphs.
void CollectGroups(int version, const FaceTables& tables, const WeightedGraph& tightGraph,
                   const WeightedGraph& looseGraph, bool lastKind, bool snap,
                   BlendChainList& merged) {
  WeightedGraph all(version);
  WeightedGraph::Union(tightGraph, looseGraph, all);
  WeightedGraph::NodeLists components;
  all.StronglyConnectedComponents(components, true);
  for (const std::vector<int>& group : components) {
    if (group.empty()) continue;
    std::vector<double> radii;
    double sum = 0.0;
    for (const int face : group) {
      radii.push_back(tables.Radius(face));
      sum += radii.back();
    }
    const double mean = sum / static_cast<double>(group.size());
    int kind = MX_BLEND_CONVEXITY_unset;
    for (const int face : group) {
      if (!lastKind && kind != MX_BLEND_CONVEXITY_unset) break;
      kind = tables.Kind(face);
    }
    merged.chains.push_back(group);
    merged.kinds.push_back(kind);
    merged.radii.push_back(snap ? SnappedRadius(radii, mean) : mean);
  }
}

}  // namespace

bool MergeBlendChains(int version, const BlendChainList& tight, const BlendChainList& loose,
                      BlendChainList& merged) {
  merged = {};
  FaceTables tables;
  const std::vector<int> tightIndices = AllIndices(tight.chains.size());
  Tabulate(tight.chains, tight.radii, tightIndices, tables.tightRadius);
  Tabulate(tight.chains, tight.kinds, tightIndices, tables.tightKind);
  std::vector<int> taking;
  for (std::size_t j = 0; j < loose.chains.size(); ++j) {
    if (std::ranges::any_of(loose.chains[j],
                            [&](int face) { return tables.tightRadius.contains(face); }))
      taking.push_back(static_cast<int>(j));
  }
  Tabulate(loose.chains, loose.radii, taking, tables.looseRadius);
  Tabulate(loose.chains, loose.kinds, taking, tables.looseKind);
  WeightedGraph tightGraph(version);
  WeightedGraph looseGraph(version);
  BuildChainGraph(tight.chains, tightGraph);
  BuildChainSubsetGraph(loose.chains, taking, looseGraph);
  CollectGroups(version, tables, tightGraph, looseGraph, false, SnapsRadius(version), merged);
  return true;
}

bool MergeBlendChainsV2(int version, const BlendChainList& tight, const BlendChainList& loose,
                        BlendChainList& merged, double looseTolerance) {
  merged = {};
  FaceTables tables;
  const std::vector<int> tightIndices = AllIndices(tight.chains.size());
  const std::vector<int> looseIndices = AllIndices(loose.chains.size());
  Tabulate(tight.chains, tight.radii, tightIndices, tables.tightRadius);
  Tabulate(tight.chains, tight.kinds, tightIndices, tables.tightKind);
  Tabulate(loose.chains, loose.radii, looseIndices, tables.looseRadius);
  Tabulate(loose.chains, loose.kinds, looseIndices, tables.looseKind);
  std::set<int> small;
  for (std::size_t j = 0; j < loose.chains.size(); ++j) {
    if (loose.chains[j].size() == 1 && loose.radii[j] < kSmallRadiusFactor * looseTolerance)
      small.insert(loose.chains[j].front());
  }
  WeightedGraph tightGraph(version);
  WeightedGraph looseGraph(version);
  BuildChainGraph(tight.chains, tightGraph);
  BuildChainGraph(loose.chains, looseGraph);
  for (const int face : small)
    if (!tightGraph.HasNode(face)) looseGraph.RemoveNode(face);
  CollectGroups(version, tables, tightGraph, looseGraph, true, false, merged);
  return true;
}

bool MergeBlendChainsV1(const BlendChainList& tight, const BlendChainList& loose,
                        BlendChainList& merged) {
  merged = {};
  std::map<int, double> tightRadius;
  Tabulate(tight.chains, tight.radii, AllIndices(tight.chains.size()), tightRadius);
  for (std::size_t j = 0; j < loose.chains.size(); ++j) {
    const std::vector<int>& chain = loose.chains[j];
    double sum = 0.0;
    for (const int face : chain) {
      const auto found = tightRadius.find(face);
      sum += found != tightRadius.end() ? found->second : loose.radii[j];
    }
    merged.chains.push_back(chain);
    merged.kinds.push_back(loose.kinds[j]);
    merged.radii.push_back(chain.empty() ? loose.radii[j]
                                         : sum / static_cast<double>(chain.size()));
  }
  return true;
}

}  // namespace mendrix
