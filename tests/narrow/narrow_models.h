// Small sound bodies with one narrow feature each, and a manager that runs the engine on them.
#pragma once

#include <vector>

#include "core/narrow/manager/narrow_feature_manager.h"
#include "support/builders.h"

namespace mendrix::narrowtest {

// A square sheet of side 0.1 with a square hole of side 0.02 whose lower side lies `gap` above
// the sheet's lower side, between x = 0.04 and 0.06.
MX_BODY_t SheetWithNearHole(double gap);

// The region of a gash or strip as a caller would give it.
NarrowRegion GivenRegion(const std::vector<int>& tips, const std::vector<int>& inward,
                         const std::vector<int>& outward, const std::vector<int>& tails,
                         double width, int version = 0);

// Searches the loops of its faces and keeps every region; zips through the kernel layer.
class LoopManager : public NarrowFeatureManager {
 public:
  LoopManager(const std::vector<int>& faces, double tolerance, int version = 0);
  LoopManager(double tolerance, const std::vector<NarrowRegion>& given, MX_FACE_t seedFace,
              int version = 0);

  bool ZipRegion(MX_EDGE_t a, MX_EDGE_t b, MX_FACE_t seed, FaceNarrowness state,
                 double distance) override;
  bool AskSeedEntity(int regionIndex, int& entity) override;
  bool Detect() override;
  bool BuildRegionsForSeed(NarrowRegion& region, int seedIndex) override;
  bool AreRegionsConnected(const NarrowRegion& first, const NarrowRegion& second) override;

  int detections = 0;
  int zips = 0;
  bool connectAll = false;
  MX_FACE_t seedFace = 0;  // for given regions
};

}  // namespace mendrix::narrowtest
