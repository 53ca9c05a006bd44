// The small-edge search and removal of early releases: runs of short fins along each loop that
// turn little and border one face become chains; only a chain of one edge is removed here, and one
// whose neighbours are short is left, linked to them, for the removal of clusters.
#pragma once

#include <map>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

// The tolerance at which CollapseSmallEdge works on this thread; 1e-4 until set.
double& SmallEdgeCollapseTolerance();

class LegacySmallEdgeFinder {
 public:
  using Chain = std::vector<int>;  // edge tags in loop order

  // The loops of the faces (none after a kernel error), and the body of the first face.
  LegacySmallEdgeFinder(const std::vector<int>& faces, double lengthBound, double angleBound);
  LegacySmallEdgeFinder(MX_BODY_t body, double lengthBound, double angleBound);

  // Marks every short edge with its length and lists the chains once each. The code of the last
  // loop scan, 0 when every scan went well.
  int IdentifyChains(std::vector<Chain>& chains);
  // Appends a length and a removed flag per chain, in chain order. Never fails.
  int RemoveChains(const std::vector<Chain>& chains, std::vector<double>& lengths,
                   std::vector<bool>& removed);

  MX_BODY_t body = MX_ENTITY_null;
  std::vector<int> loops;
  double lengthBound = 0.0;  // fins no longer than this are short
  double angleBound = 0.0;   // the largest turn, in radians, within one chain

 private:
  int ScanLoop(MX_LOOP_t loop, std::vector<std::vector<int>>& runs) const;
  // `chainsOfEdge` indexes the chains so far by their edges.
  static int AddChainIfNew(std::vector<Chain>& chains, const Chain& chain,
                           std::map<int, std::vector<int>>& chainsOfEdge);
  static double ChainLength(const Chain& chain);
  static int RemoveSingleEdgeChain(const Chain& chain);
};

}  // namespace mendrix
