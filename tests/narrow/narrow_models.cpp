/*
 * Builds the sheets, regions and manager that the narrow-feature tests work on. LoopManager fills
 * in the steps that NarrowFeatureManager leaves to its subclasses with simple answers: the edges
 * of each face form one seed, and a flag decides whether regions touch. It counts detections and
 * zips so that a test can tell which steps ran. A seed's number is also the position of its face
 * in faces, and AskSeedEntity relies on this.
 */
#include "narrow_models.h"

#include <cmath>

#include "kernel/edge/zip.h"
#include "kernel/face/topology.h"
#include "support/queries.h"

namespace mendrix::narrowtest {

using namespace support;

// The hole is a square of side 0.02 whose lower edge runs at height gap above the outer edge on y
// = 0. A gap of 1e-5 thus leaves a strip 1e-5 wide and 0.02 long. The gap must stay between 0 and
// 0.08 for the hole to lie inside the sheet.
MX_BODY_t SheetWithNearHole(double gap) {
  return PolygonSheet(
      {{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1, 0}, {0, 0.1, 0}},
      {{{0.04, gap, 0}, {0.04, gap + 0.02, 0}, {0.06, gap + 0.02, 0}, {0.06, gap, 0}}});
}

NarrowRegion GivenRegion(const std::vector<int>& tips, const std::vector<int>& inward,
                         const std::vector<int>& outward, const std::vector<int>& tails,
                         double width, int version) {
  NarrowRegion region(version);
  // SetFromGash takes both ends before both sides, unlike the parameters here, so the tails come
  // second in the call.
  region.SetFromGash(static_cast<int>(tips.size()), tips.data(), static_cast<int>(tails.size()),
                     tails.data(), static_cast<int>(inward.size()), inward.data(),
                     static_cast<int>(outward.size()), outward.data(), width);
  return region;
}

LoopManager::LoopManager(const std::vector<int>& faces, double tolerance, int version)
    : NarrowFeatureManager(faces, tolerance, 0.25, version) {}

LoopManager::LoopManager(double tolerance, const std::vector<NarrowRegion>& given, MX_FACE_t face,
                         int version)
    : NarrowFeatureManager(tolerance, given, version), seedFace(face) {
  // The index must equal the position, since regionSeeds is looked up by it. Seed 0 only makes
  // that lookup succeed; the entity returned is then seedFace.
  for (int k = 0; k < static_cast<int>(regions.size()); ++k) {
    regions[k].index = k;
    regionSeeds[k] = 0;
  }
}

bool LoopManager::ZipRegion(MX_EDGE_t a, MX_EDGE_t b, MX_FACE_t seed, FaceNarrowness state,
                            double) {
  // Counted before the zip, so failed attempts are included.
  ++zips;
  return ToMXApi::Edge::Zip(a, b, version, seed, state, true) == MX_ERROR_none;
}

bool LoopManager::AskSeedEntity(int regionIndex, int& entity) {
  entity = MX_ENTITY_null;
  const auto seed = regionSeeds.find(regionIndex);
  if (seed == regionSeeds.end()) return false;
  entity = seedFace != MX_ENTITY_null ? seedFace : faces[seed->second];
  return true;
}

bool LoopManager::Detect() {
  ++detections;
  for (const int face : faces) {
    std::vector<int> edges;
    if (ToMXApi::Face::AskEdgesVector(face, edges) != MX_ERROR_none) return false;
    // Seeds are appended in the order of faces and not cleared first, so their positions match
    // only while this runs once.
    seeds.push_back(edges);
  }
  return true;
}

bool LoopManager::BuildRegionsForSeed(NarrowRegion&, int) { return true; }

bool LoopManager::AreRegionsConnected(const NarrowRegion&, const NarrowRegion&) {
  return connectAll;
}

}  // namespace mendrix::narrowtest
