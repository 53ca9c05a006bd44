/*
 * Prepares the input of a grouping: it gathers the working surfaces of the faces, has an evaluator
 * turn them into property ids, and gives each id a category, an eligibility and a weight.
 * CollectFaceSurfaces comes first, because its surface maps feed both ExtractPropertyIds and
 * ComputeIdWeights. An id leads back to its surface through the evaluator, and from there to the
 * faces whose boxes set its weight.
 */
#include "core/asolver/grouping/property_ids.h"

#include <algorithm>
#include <optional>

#include <vormel/errors.h>

#include "core/asolver/properties/property_evaluator.h"
#include "core/asolver/surface_attribs.h"
#include "core/util/sort/keys.h"
#include "core/util/sort/sort.h"
#include "kernel/topol/boxes.h"
#include "kernel/values/box.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// The point from which the tie-break measures the faces' centres.
constexpr MX_VECTOR_t kWeightReference{0.123239423985, -0.22364826487, 0.015858395830958};
constexpr int kSizeBits = 16;
// The tie-break runs from 1e-7 to 1e-5, less than one size step of 2^-16 (about 1.5e-5), so it
// orders ids of equal rounded size without overturning a real difference.
constexpr double kLeastTieBreak = 1e-7, kTieBreakSpan = 9.9e-6;
// The spread of centre distances below which every tie-break is the least.
constexpr double kLeastDistanceRange = 1e-8;
// What the ids without faces weigh together above the heaviest id with faces.
constexpr double kFacelessShare = 0.05;

// Origin 2 suits every kind, and 0, which a surface without an origin gets, suits none.
bool IsEligible(PropertyKind kind, int origin) {
  switch (kind) {
    case PropertyKind::kNormal: return origin == 2 || origin == 3 || origin == 4 || origin == 6;
    case PropertyKind::kScale: return origin == 2 || origin == 4 || origin == 5 || origin == 8;
    case PropertyKind::kLocation: return origin == 2 || origin == 3;
    default: return origin == 2;
  }
}

// The boxes of the faces that have one.
class FaceBoxes {
 public:
  // The returned vector is a member that the next call overwrites, so use it before asking again.
  const std::vector<MX_BOX_t>& Of(const std::set<int>& faces) {
    found_.clear();
    for (const int face : faces) {
      // The entry is made before the box is asked for and stays empty on failure, so each face is
      // asked only once, even one without a box.
      auto [at, added] = boxes_.try_emplace(face);
      if (added) {
        MX_BOX_t box{};
        if (ToMXApi::Topol::FindBox(face, box) == MX_ERROR_none) at->second = box;
      }
      if (at->second) found_.push_back(*at->second);
    }
    return found_;
  }

 private:
  std::map<int, std::optional<MX_BOX_t>> boxes_;
  std::vector<MX_BOX_t> found_;
};

}  // namespace

int CategoryOf(const std::map<int, int>& category, int id) {
  const auto found = category.find(id);
  return found == category.end() ? kPropertyFree : found->second;
}

bool CollectFaceSurfaces(const std::vector<int>& faces, const std::set<int>& fixedFaces,
                         const std::set<int>& guardedFaces, std::vector<int>& surfaces,
                         std::set<int>& fixedSurfaces, std::set<int>& guardedSurfaces,
                         std::map<int, std::set<int>>& surfaceFaces,
                         std::map<int, int>& surfaceOrigin) {
  for (const int face : faces) {
    MX_SURF_t surface = MX_ENTITY_null;
    bool sense = true;
    int origin = kWorkingSurfOwn;
    if (!AskFaceWorkingSurfNoFlag(face, surface, sense, &origin)) continue;
    // Must come before the insertion into surfaceFaces below, which would make every surface look
    // already seen.
    if (!surfaceFaces.contains(surface)) surfaces.push_back(surface);
    if (fixedFaces.contains(face)) fixedSurfaces.insert(surface);
    if (guardedFaces.contains(face)) guardedSurfaces.insert(surface);
    surfaceFaces[surface].insert(face);
    surfaceOrigin[surface] = origin;
  }
  return true;
}

bool ExtractPropertyIds(const std::vector<int>& surfaces, const std::set<int>& fixedSurfaces,
                        const std::set<int>& guardedSurfaces, PropertyEvaluator& evaluator,
                        std::vector<int>& propertyIds, std::map<int, int>& category,
                        std::map<int, int>& surfaceOrigin, std::set<int>& eligibleIds) {
  evaluator.Reset();
  propertyIds.clear();
  category.clear();
  eligibleIds.clear();
  if (!evaluator.Extract(surfaces, propertyIds)) return false;
  const PropertyKind kind = evaluator.Kind();
  for (const int id : propertyIds) {
    // An ordinary id is its surface; a virtual one has to be resolved to the entity it belongs to
    // before the surface sets can be searched.
    int surface = id;
    if (evaluator.IsVirtualId(id)) {
      int entity = 0, subIndex = 0;
      if (evaluator.ResolveId(id, entity, subIndex)) surface = entity;
    }
    if (fixedSurfaces.contains(surface)) {
      category[id] = kPropertyFixed;
    } else if (guardedSurfaces.contains(surface)) {
      category[id] = kPropertyGuarded;
    }
    // The lookup adds a 0 for a surface without an origin, which is why the map is not const.
    if (IsEligible(kind, surfaceOrigin[surface])) eligibleIds.insert(id);
  }
  return true;
}

bool ComputeIdWeights(const std::vector<int>& propertyIds, const PropertyEvaluator& evaluator,
                      const std::map<int, std::set<int>>& surfaceFaces,
                      std::map<int, double>& idWeights) {
  idWeights.clear();
  FaceBoxes boxes;
  const auto facesOf = [&](int id, const std::set<int>*& faces) {
    int entity = 0, subIndex = 0;
    if (!evaluator.ResolveId(id, entity, subIndex)) return false;
    faces = &surfaceFaces.at(entity);
    return true;
  };

  bool result = true;
  // The first pass finds the range of the centre distances, which the second needs to scale every
  // tie-break. Ids without faces stay out of the range.
  double nearest = 10000.0, farthest = 0.0;
  std::map<int, double> distance;
  for (const int id : propertyIds) {
    const std::set<int>* faces = nullptr;
    if (!facesOf(id, faces)) {
      result = false;
      break;
    }
    if (faces->empty()) {
      distance[id] = 0.0;
      continue;
    }
    MX_VECTOR_t centre{};
    for (const MX_BOX_t& box : boxes.Of(*faces)) centre += BoxCentre(box);
    centre /= static_cast<double>(faces->size());
    distance[id] = Distance(centre, kWeightReference);
    nearest = std::min(nearest, distance[id]);
    farthest = std::max(farthest, distance[id]);
  }
  const double range = std::max(farthest - nearest, kLeastDistanceRange);

  double heaviest = 0.0;
  std::vector<int> faceless;
  for (const int id : propertyIds) {
    const std::set<int>* faces = nullptr;
    // Stops at the same id as the first pass, where result has already become false.
    if (!facesOf(id, faces)) break;
    if (faces->empty()) {
      faceless.push_back(id);
      continue;
    }
    double size = 0.0;
    for (const MX_BOX_t& box : boxes.Of(*faces)) size += SegmentLength(box);
    // With distances from 5 to 15, an id at 10 gets 0.5 * 9.9e-6 + 1e-7 = 5.05e-6. It is
    // subtracted, so the nearer of two equal sizes weighs more.
    const double tieBreak = (distance[id] - nearest) / range * kTieBreakSpan + kLeastTieBreak;
    idWeights[id] = QuantiseValue(size, kSizeBits) - tieBreak;
    heaviest = std::max(heaviest, idWeights[id]);
  }
  // With a heaviest weight of 10 and four ids without faces the step is 0.05 * 10 / 5 = 0.1,
  // giving 10.1 to 10.4 in list order. The share is split so that they differ from each other yet
  // stay less than 5 percent above the rest.
  const double step = kFacelessShare * heaviest / static_cast<double>(faceless.size() + 1);
  for (std::size_t k = 0; k < faceless.size(); ++k) {
    idWeights[faceless[k]] = heaviest + static_cast<double>(k + 1) * step;
  }
  return result;
}

void SortIdsByWeight(std::vector<int>& propertyIds, const std::map<int, double>& idWeights) {
  if (idWeights.empty() || propertyIds.empty()) return;
  std::vector<double> keys;
  // Negated so that an ascending sort puts the heaviest first, with the ids moved along with their
  // keys.
  for (const int id : propertyIds) keys.push_back(-idWeights.at(id));
  SortWithCompanion(keys, propertyIds);
}

}  // namespace mendrix
