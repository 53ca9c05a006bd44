// The narrow-feature manager for gashes: narrow cuts between facing runs of laminar edges.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include <vormel/types.h>

#include "core/narrow/manager/narrow_feature_manager.h"

namespace mendrix {

// The base's tolerance is the gash width bound and its width the aspect bound. Given edges
// restrict the gashes to those that touch one of them.
class GashManager : public NarrowFeatureManager {
 public:
  GashManager(const std::vector<int>& inputFaces, double widthBound, double aspectBound,
              int behaviourVersion);
  GashManager(MX_BODY_t inputBody, int seedCount, const MX_EDGE_t* seedEdges, double widthBound,
              double aspectBound, int behaviourVersion);
  GashManager(MX_BODY_t inputBody, double widthBound, double aspectBound, int behaviourVersion);
  GashManager(double widthBound, const std::vector<NarrowRegion>& givenRegions,
              int behaviourVersion);
  ~GashManager() override = default;

  bool ZipRegion(MX_EDGE_t a, MX_EDGE_t b, MX_FACE_t seed, FaceNarrowness state,
                 double distance) override;
  // One seed per loop of laminar edges.
  bool Detect() override;
  bool PrepareRemoval(int regionCount) override;
  bool FinishRemoval() override;
  // Keeps a region only when it is a gash.
  bool BuildRegionsForSeed(NarrowRegion& region, int seedIndex) override;

  // The ordering of a loop of laminar edges into one walk, in which each edge runs the way of its
  // one fin. A loop that passes more than once through a vertex is cut there into simple sub-loops,
  // which the walk enters where they start.
  using EdgeVertexPairs = std::map<int, std::pair<int, int>>;  // edge -> its first, second vertex
  using SubLoopStarts = std::map<int, std::vector<int>>;       // vertex -> sub-loops opening there
  static bool OrderLaminarLoop(const std::vector<int>& loop, std::vector<int>& ordered);
  static bool SplitLaminarLoop(const std::vector<int>& loop,
                               std::vector<std::vector<int>>& subLoops, MX_VERTEX_t& startVertex,
                               EdgeVertexPairs& vertexPairs, SubLoopStarts& subLoopAtVertex);
  static bool JoinSubLoops(const std::vector<std::vector<int>>& subLoops, MX_VERTEX_t startVertex,
                           SubLoopStarts subLoopAtVertex, const EdgeVertexPairs& vertexPairs,
                           std::vector<int>& walk);
  // The edge's other vertex; with vertex 0, the one at which its walk ends.
  static bool OtherVertex(const EdgeVertexPairs& vertexPairs, MX_EDGE_t edge, MX_VERTEX_t vertex,
                          MX_VERTEX_t& other);
  static bool EdgeLeavesVertex(const EdgeVertexPairs& vertexPairs, MX_EDGE_t edge,
                               MX_VERTEX_t vertex, bool& leaves);
};

}  // namespace mendrix
