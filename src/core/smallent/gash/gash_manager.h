// The narrow-feature manager for gashes: narrow cuts between facing runs of laminar edges.
#pragma once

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
};

}  // namespace mendrix
