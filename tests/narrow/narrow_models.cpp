#include "narrow_models.h"

#include <cmath>

#include "kernel/edge/zip.h"
#include "kernel/face/topology.h"
#include "support/queries.h"

namespace mendrix::narrowtest {

using namespace support;

ChamferedBlock::ChamferedBlock(double width) {
  const double cut = width / std::sqrt(2.0);
  const Polygon corners{
      {0, 0, 0},   {0.1, 0, 0},   {0.1, 0.1 - cut, 0},   {0.1 - cut, 0.1, 0},   {0, 0.1, 0},
      {0, 0, 0.1}, {0.1, 0, 0.1}, {0.1, 0.1 - cut, 0.1}, {0.1 - cut, 0.1, 0.1}, {0, 0.1, 0.1}};
  body = Polyhedron(corners, {{0, 4, 3, 2, 1},
                              {5, 6, 7, 8, 9},
                              {0, 1, 6, 5},
                              {1, 2, 7, 6},
                              {2, 3, 8, 7},
                              {3, 4, 9, 8},
                              {4, 0, 5, 9}});
  strip = Faces(body)[4];
  right = EdgeAt(body, {0.1, 0.1 - cut, 0.05});
  back = EdgeAt(body, {0.1 - cut, 0.1, 0.05});
  bottom = EdgeAt(body, {0.1 - cut / 2, 0.1 - cut / 2, 0});
  top = EdgeAt(body, {0.1 - cut / 2, 0.1 - cut / 2, 0.1});
}

GashedSheet::GashedSheet(double width) {
  const double half = width / 2;
  const Polygon corners{{0, 0, 0},   {0.05 - half, 0, 0}, {0.05, 0.05, 0}, {0.05, 0.1, 0},
                        {0, 0.1, 0}, {0.05 + half, 0, 0}, {0.1, 0, 0},     {0.1, 0.1, 0}};
  body = Polyhedron(corners, {{0, 1, 2, 3, 4}, {5, 6, 7, 3, 2}}, MX_BODY_type_sheet);
  left = FaceAt(body, {0.02, 0.05, 0});
  right = FaceAt(body, {0.08, 0.05, 0});
  inward = EdgeAt(body, {0.05 - half / 2, 0.025, 0});
  outward = EdgeAt(body, {0.05 + half / 2, 0.025, 0});
  tip = VertexAt(body, {0.05, 0.05, 0});
}

CorneredBlock::CorneredBlock(double side) {
  const double cut = side / std::sqrt(2.0);
  const Polygon corners{
      {0, 0, 0},     {0.1, 0, 0},          {0.1, 0.1, 0},         {0, 0.1, 0},
      {0, 0, 0.1},   {0.1, 0, 0.1},        {0.1, 0.1 - cut, 0.1}, {0.1 - cut, 0.1, 0.1},
      {0, 0.1, 0.1}, {0.1, 0.1, 0.1 - cut}};
  body = Polyhedron(corners, {{0, 3, 2, 1},
                              {4, 5, 6, 7, 8},
                              {0, 1, 5, 4},
                              {1, 2, 9, 6, 5},
                              {2, 3, 8, 7, 9},
                              {3, 0, 4, 8},
                              {6, 9, 7}});
  triangle = Faces(body)[6];
}

MX_BODY_t SheetWithNearHole(double gap) {
  return PolygonSheet(
      {{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1, 0}, {0, 0.1, 0}},
      {{{0.04, gap, 0}, {0.04, gap + 0.02, 0}, {0.06, gap + 0.02, 0}, {0.06, gap, 0}}});
}

NarrowRegion GivenRegion(const std::vector<int>& tips, const std::vector<int>& inward,
                         const std::vector<int>& outward, const std::vector<int>& tails,
                         double width, int version) {
  NarrowRegion region(version);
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
  for (int k = 0; k < static_cast<int>(regions.size()); ++k) {
    regions[k].index = k;
    regionSeeds[k] = 0;
  }
}

bool LoopManager::ZipRegion(MX_EDGE_t a, MX_EDGE_t b, MX_FACE_t seed, FaceNarrowness state,
                            double) {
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
    seeds.push_back(edges);
  }
  return true;
}

bool LoopManager::BuildRegionsForSeed(NarrowRegion&, int) { return true; }

bool LoopManager::AreRegionsConnected(const NarrowRegion&, const NarrowRegion&) {
  return connectAll;
}

}  // namespace mendrix::narrowtest
