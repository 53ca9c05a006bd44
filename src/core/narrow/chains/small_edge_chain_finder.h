// Chains of consecutive short edges along face loops, and their removal.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <mendrix/small_entities.h>
#include <vormel/types.h>

namespace mendrix {

enum class ChainState : int { kNotChain = 0, kValid = 1, kFailed = 2 };

struct ChainRecord {
  std::vector<int> edges;   // in walking order
  MX_EDGE_t stopStart = 0;  // continues the chain before its first edge, but is not short
  MX_EDGE_t stopEnd = 0;    // the same after its last edge
  bool faceted = false;     // every edge has mesh or mixed geometry
  ChainState state = ChainState::kNotChain;
  double length = 0.0;
  std::vector<int> survivingEdges;  // left in the chain's place by its removal
  int version = 0;
};

class SmallEdgeChainFinder {
 public:
  // Edges not longer than `lengthBound` (m) are short. `secondBound` is the least sampled length
  // for the curvature test and the length below which removal collapses what is left.
  SmallEdgeChainFinder(const std::vector<int>& searchFaces, double lengthBound, double secondBound,
                       double fitTolerance, int behaviourVersion);
  SmallEdgeChainFinder(MX_BODY_t searchBody, double lengthBound, double secondBound,
                       double fitTolerance, int behaviourVersion);

  // False when the edges cannot be listed; a chain whose growth fails is dropped.
  bool Find();
  // Instead of Find: of each entry only the edge count and the edges are read. An entry whose edges
  // do not follow one another within the bounds is dropped and has no place in `indexMap`.
  bool UseInputChains(int count, const MND_BODY_edge_chain_r_t* input,
                      std::map<int, int>& indexMap);
  bool GetChains(std::vector<std::vector<int>>& chainEdges,
                 std::vector<double>* lengths = nullptr) const;
  // After Remove: true for each chain that is gone.
  bool GetChainStatuses(std::vector<bool>& statuses) const;
  // The edges that stand where removed chains were and still exist.
  bool GetSurvivingEdges(std::vector<int>& surviving) const;
  // Each chain, or group of touching chains, works under its own mark of the running operation; a
  // chain that fails is put back and marked failed. False only when ordering the work fails.
  bool Remove();

  MX_BODY_t body = 0;
  std::vector<int> faces;  // empty: the whole body
  std::map<int, double> shortEdges;
  std::map<int, std::pair<double, double>> curvatureCache;
  std::vector<ChainRecord> chains;
  std::set<int> excludedVertices;
  std::map<int, std::set<int>> replacementEdges;
  bool useExcludedVertices = false;
  bool rejectLoneEdges = false;
  bool checkCurvature = false;
  double length = 0.0;
  double collapseLength = 0.0;
  double tolerance = 0.0;
  double maxAngle = 0.08726646259971647;  // 5 degrees
  bool laminarOnly = false;
  int behaviourVersion = 0;

 private:
  // Finding.
  bool CollectShortEdges();
  bool IsExcludedEdge(MX_EDGE_t edge, double edgeLength) const;
  bool BuildChains();
  bool GrowChain(ChainRecord& record, MX_EDGE_t seed, std::set<int>& visited);
  bool BuildChainFromEdges(ChainRecord& record, int count, const MX_EDGE_t* edges);
  void MarkFacetedChain(ChainRecord& record) const;
  double ChainEdgeLength(MX_EDGE_t edge) const;
  bool CurvatureBreaksChain(MX_EDGE_t first, MX_EDGE_t second, double tol, bool& stops);
  bool EdgeCurvature(MX_EDGE_t edge, double tol, double& curvature, double& sampledLength);
};

}  // namespace mendrix
