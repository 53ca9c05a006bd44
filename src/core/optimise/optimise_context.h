// What the blend handling and the face merges of one topology optimisation share: the blend
// chains found, the tolerances of the call, and the edges to watch when faces change.
#pragma once

#include <map>
#include <set>
#include <vector>

#include <vormel/types.h>

#include "core/optimise/blends/blend_chain.h"
#include "core/util/graph/weighted_graph.h"

namespace mendrix {

// Indices into OptimiseContext::blendChains.
using ChainGroup = std::vector<int>;

// The polyline of an edge sampled before a face change, with the deviation of each chord.
struct EdgeSamples {
  std::vector<MX_VECTOR_t> points;
  std::vector<double> chordDeviations;
};

class OptimiseContext {
 public:
  explicit OptimiseContext(int behaviourVersion) : version(behaviourVersion) {}

  // Appends a copy.
  bool AddBlendChain(const BlendChain& chain);

  // The overlap graph of the group: an edge from chain j to chain i, weighted by how many faces of
  // j lie under faces of i. Emptied first.
  void BuildChainOverlapGraph(const ChainGroup& group, WeightedGraph& graph);
  // Splits the faces that lie under faces of chains earlier in the group off into chains of their
  // own (appended to blendChains and to the group), and regroups the group by overlap. Gives true.
  bool SplitChainGroup(ChainGroup& group, std::vector<ChainGroup>& groups, bool& changed);
  // The same with the caller's graph, already built for the group; the graph is rebuilt for the
  // enlarged group.
  bool SplitChainGroupLegacy(const ChainGroup& group, WeightedGraph& graph,
                             std::vector<ChainGroup>& groups);
  // Whether a new chain was added.
  bool SeparateUnderlyingFaces(int c, int s, ChainGroup& group);
  bool SeparateUnderlyingFacesLegacy(int c, int s, ChainGroup& group);

  // Changes the faces of a group of chains, or of one chain, into fewer blend faces of one radius.
  // `changedSurfaceFaces` receives the faces whose surface was replaced and `keptFaces` the faces
  // that exist afterwards; both are empty after a failure.
  bool MergeChainGroup(const ChainGroup& group, std::set<int>& changedSurfaceFaces,
                       std::set<int>& keptFaces);
  bool MergeChain(int chain, std::set<int>& changedSurfaceFaces, std::set<int>& keptFaces);
  // The groups in which chains are merged: from 15.0, and the oldest releases'.
  bool GroupChains(std::vector<ChainGroup>& groups);
  bool GroupChainsLegacy(std::vector<ChainGroup>& groups);
  // Fills watchedEdges.
  bool BuildWatchedEdges();

  // The face change of BlendChain::ChangeFaces for all the chains of a group in one kernel call.
  bool ChangeChainGroupFaces(const ChainGroup& group, std::set<int>& changedSurfaceFaces,
                             std::set<int>& keptFaces, const std::set<int>* retryEntities,
                             std::vector<TrackRecord>* records, bool ownMark);
  // The entities that a repeated face change is to be given: the sampled edges whose shape or
  // length changed, those near them, and (with a mark) those split at a new smooth vertex.
  bool FindDeviatingEdges(MX_PMARK_t mark, const std::map<int, EdgeSamples>& sampledEdges,
                          std::set<int>& deviating);
  // Adds the watched edges of the chain's faces and its end edges; emptied first unless `keep`.
  bool CollectWatchedEdges(int chain, std::set<int>& edges, bool keep);
  // The vertices and edges that the kernel's report of a refused change names, and the watched
  // edges of the faces it names.
  bool CollectRetryEntities(const std::vector<TrackRecord>& records, const std::set<int>& watched,
                            std::set<int>& retryEntities);

  int version;
  bool avoidFaceFace = false;
  bool refinedMerge = false;
  double tolerance = 0.0;
  double edgeTolerance = 0.0;
  std::vector<BlendChain> blendChains;
  std::map<int, std::set<int>> watchedEdges;  // face -> edges to check when it changes
};

}  // namespace mendrix
