#include "core/asolver/grouping/group_snapping.h"

#include <optional>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/asolver/grouping/face_repointing.h"
#include "core/asolver/grouping/property_ids.h"
#include "core/asolver/properties/property_evaluator.h"
#include "core/asolver/surface_attribs.h"
#include "kernel/body/geometry.h"
#include "kernel/face/queries.h"
#include "kernel/topol/boxes.h"

namespace mendrix {
namespace {

constexpr int kTorusSlots = 3;

// Asked both when snapping members and when collecting radius sources, so that the two agree on
// which ids a group reaches.
bool UsesMergedIds(int version) { return IsVersionAtLeast(version, Release(37, 0, 0)); }
bool GivesSeedsGroups(int version) { return IsVersionAtLeast(version, Release(37, 1, 0)); }
bool BoxesScaleSnaps(int version) { return IsVersionAtLeast(version, Release(16, 0, 0)); }

std::map<int, std::set<int>> Absorbed(const std::map<int, int>& mergedInto) {
  std::map<int, std::set<int>> absorbed;
  for (const auto& [merged, keeper] : mergedInto) absorbed[keeper].insert(merged);
  return absorbed;
}

// The body of the first face of the lowest surface.
std::optional<MX_BODY_t> BodyOf(const std::map<int, std::set<int>>& surfaceFaces) {
  // Returns in its first pass either way: a first surface without faces gives no body, even if
  // later ones have faces.
  for (const auto& [surface, faces] : surfaceFaces) {
    MX_BODY_t body = MX_ENTITY_null;
    if (faces.empty() || ToMXApi::Face::AskBody(*faces.begin(), body) != MX_ERROR_none) {
      return std::nullopt;
    }
    return body;
  }
  return std::nullopt;
}

// Snaps members and re-points their faces to what the snap made.
class MemberSnapper {
 public:
  // The evaluator and changedFaces are held by reference and must outlive the snapper.
  MemberSnapper(int version, MX_BODY_t body, PropertyEvaluator& evaluator,
                std::set<int>& changedFaces)
      : version_(version), body_(body), evaluator_(evaluator), changedFaces_(changedFaces) {}

  // The box of the faces, for directions and, from release 16, radii.
  std::optional<MX_BOX_t> BoxOf(const std::set<int>& faces) const {
    const PropertyKind kind = evaluator_.Kind();
    if (!(kind == PropertyKind::kNormal ||
          (kind == PropertyKind::kScale && BoxesScaleSnaps(version_)))) {
      return std::nullopt;
    }
    MX_BOX_t box{};
    // A box that cannot be found does not prevent the snap, which then runs without one.
    if (ToMXApi::Topol::FindBoxOfTopolSet(faces, box) != MX_ERROR_none) return std::nullopt;
    return box;
  }

  // Faces are re-pointed only if the evaluator reports success, with made then holding the new
  // surface; otherwise their records stay as they are.
  void Snap(int surface, int reference, const std::set<int>& faces, bool allowExact) {
    const std::optional<MX_BOX_t> box = BoxOf(faces);
    int made = 0;
    if (evaluator_.SnapSurface(surface, reference, made, box ? &*box : nullptr, allowExact)) {
      Repoint(made, faces);
    }
  }

  // Hands over all the sources at once, so that the radii of a torus are set by one new surface
  // and not by a chain of them.
  void SnapRadii(int surface, const std::vector<int>& sources, const std::set<int>& faces) {
    const std::optional<MX_BOX_t> box = BoxOf(faces);
    int made = 0;
    if (evaluator_.SnapRadius(surface, sources, made, box ? &*box : nullptr)) Repoint(made, faces);
  }

 private:
  void Repoint(MX_SURF_t made, const std::set<int>& faces) {
    ToMXApi::Body::AddGeomToPart(body_, made);
    const int kind = static_cast<int>(evaluator_.Kind());
    // The target surface is common to the faces, but each one's new origin is worked out from its
    // own old one, so faces of one member can end with different values.
    RepointFacesToSurface(
        faces, made, {.newOrigin = [kind](int origin) { return OriginAfterSnap(origin, kind); }},
        changedFaces_);
  }

  int version_;
  MX_BODY_t body_;
  PropertyEvaluator& evaluator_;
  std::set<int>& changedFaces_;
};

// The ids that the group's members stand for.
std::set<int> StandIns(const std::set<int>& members, const std::map<int, std::set<int>>& snapSets) {
  std::set<int> ids;
  for (const int m : members) {
    // A member with a snap set is replaced by that set and not kept beside it, unlike in
    // ExpandIdSet: members {3, 5} with {3: {8, 9}} give {5, 8, 9}.
    const auto found = snapSets.find(m);
    if (found == snapSets.end()) {
      ids.insert(m);
    } else {
      ids.insert(found->second.begin(), found->second.end());
    }
  }
  return ids;
}

void AddRadiusSource(const PropertyEvaluator& evaluator, int id, int representative,
                     std::map<int, std::vector<int>>& radiusSources) {
  // An id that is a surface itself just appends the representative, so its list grows with each
  // group that reaches it.
  if (!evaluator.IsVirtualId(id)) {
    radiusSources[id].push_back(representative);
    return;
  }
  int surface = 0, subIndex = 0;
  if (!evaluator.ResolveId(id, surface, subIndex)) return;
  std::vector<int>& slots = radiusSources[surface];
  // The position tells which radius a source is for, so the untouched ones need a 0:
  // representative 12 reaching sub-index 1 first gives {0, 12, 0}. A later group reaching the same
  // radius overwrites the slot.
  if (slots.empty()) slots.assign(kTorusSlots, 0);
  if (subIndex >= 0 && subIndex < static_cast<int>(slots.size())) slots[subIndex] = representative;
}

}  // namespace

void ExpandIdSet(std::set<int>& ids, const std::map<int, std::set<int>>& map) {
  if (map.empty()) return;
  std::vector<int> keys;
  // The keys are gathered before anything is inserted, since a set being walked would also visit
  // larger ids added on the way. With ids {1} and map {1: {2}, 2: {3}} the result is {1, 2},
  // without 3.
  for (const int id : ids) {
    if (map.contains(id)) keys.push_back(id);
  }
  for (const int key : keys) ids.insert(map.at(key).begin(), map.at(key).end());
}

int OriginAfterSnap(int origin, int kind) {
  // Rows: the origin before, 2 to 8; columns: after a normal, a scale and a location snap.
  static constexpr int kAfter[7][3] = {{8, 6, 4}, {8, 6, 6}, {8, 6, 4}, {8, 1, 8},
                                       {1, 6, 6}, {1, 1, 1}, {8, 1, 8}};
  // Values outside the table are returned unchanged, so an origin of 1, once reached, stays 1
  // after any further snap.
  if (origin < 2 || origin > 8 || kind < 1 || kind > 3) return origin;
  // Origin 5 after a scale snap reads row 3, column 1, and gives 1. The kind is a cast of the
  // evaluator's PropertyKind, so the numbers of that enum must follow the order of the columns.
  return kAfter[origin - 2][kind - 1];
}

bool SnapGroupMembers(const int& version, std::map<int, std::set<int>>& propertyGroups,
                      const std::map<int, std::set<int>>& surfaceFaces,
                      const std::map<int, std::set<int>>& snapSets,
                      const std::map<int, int>& mergedInto, const std::map<int, int>& category,
                      PropertyEvaluator& evaluator, std::set<int>& changedFaces) {
  if (!UsesMergedIds(version)) {
    return SnapGroupMembersLegacy(version, propertyGroups, surfaceFaces, snapSets, evaluator,
                                  changedFaces);
  }
  const std::map<int, std::set<int>> absorbed = Absorbed(mergedInto);
  if (surfaceFaces.empty()) return true;
  const std::optional<MX_BODY_t> body = BodyOf(surfaceFaces);
  if (!body) return false;
  if (!category.empty() && GivesSeedsGroups(version)) {
    // The loop below walks propertyGroups only, so the ids absorbed by a seed without a group
    // would never be reached. The group is added to the caller's map.
    for (const auto& [keeper, merged] : absorbed) {
      if (CategoryOf(category, keeper) == kPropertySeed && !propertyGroups.contains(keeper)) {
        propertyGroups[keeper] = merged;
      }
    }
  }
  MemberSnapper snapper(version, *body, evaluator, changedFaces);
  for (const auto& [representative, members] : propertyGroups) {
    const bool seed = CategoryOf(category, representative) == kPropertySeed;
    std::set<int> ids = members;
    // A seed joins the ids so that its own snap set and absorbed ids are expanded too, and leaves
    // again so that it is not snapped to itself. Seed 10 with member 20 and absorbed sets {10:
    // {11}, 20: {21}} gives 11, 20 and 21; for a representative that is no seed, 11 would be left
    // out.
    if (seed) ids.insert(representative);
    ExpandIdSet(ids, snapSets);
    // Comes after the snap sets, so that ids brought in by them also bring the ids they absorbed.
    ExpandIdSet(ids, absorbed);
    if (seed) ids.erase(representative);
    for (const int id : ids) {
      const auto faces = surfaceFaces.find(id);
      if (faces != surfaceFaces.end()) snapper.Snap(id, representative, faces->second, seed);
    }
  }
  return true;
}

bool SnapGroupMembersLegacy(const int& version, const std::map<int, std::set<int>>& propertyGroups,
                            const std::map<int, std::set<int>>& surfaceFaces,
                            const std::map<int, std::set<int>>& snapSets,
                            PropertyEvaluator& evaluator, std::set<int>& changedFaces) {
  if (surfaceFaces.empty()) return true;
  const std::optional<MX_BODY_t> body = BodyOf(surfaceFaces);
  if (!body) return false;
  MemberSnapper snapper(version, *body, evaluator, changedFaces);
  for (const auto& [representative, members] : propertyGroups) {
    for (const int member : members) {
      // Members are widened one at a time, so an id that stands in for two of them is snapped once
      // for each.
      for (const int id : StandIns({member}, snapSets)) {
        const auto faces = surfaceFaces.find(id);
        if (faces != surfaceFaces.end()) snapper.Snap(id, representative, faces->second, false);
      }
    }
  }
  return true;
}

bool CollectRadiusSources(const int& version, const std::map<int, std::set<int>>& propertyGroups,
                          const std::map<int, std::set<int>>& snapSets,
                          const std::map<int, int>& mergedInto, const PropertyEvaluator& evaluator,
                          std::map<int, std::vector<int>>& radiusSources) {
  if (!UsesMergedIds(version)) {
    return CollectRadiusSourcesLegacy(propertyGroups, snapSets, evaluator, radiusSources);
  }
  const std::map<int, std::set<int>> absorbed = Absorbed(mergedInto);
  for (const auto& [representative, members] : propertyGroups) {
    std::set<int> ids = members;
    // Widened in the same order as for snapping, but the representative is not added here, seed or
    // not.
    ExpandIdSet(ids, snapSets);
    ExpandIdSet(ids, absorbed);
    for (const int id : ids) AddRadiusSource(evaluator, id, representative, radiusSources);
  }
  return true;
}

bool CollectRadiusSourcesLegacy(const std::map<int, std::set<int>>& propertyGroups,
                                const std::map<int, std::set<int>>& snapSets,
                                const PropertyEvaluator& evaluator,
                                std::map<int, std::vector<int>>& radiusSources) {
  for (const auto& [representative, members] : propertyGroups) {
    for (const int member : members) {
      for (const int id : StandIns({member}, snapSets)) {
        AddRadiusSource(evaluator, id, representative, radiusSources);
      }
    }
  }
  return true;
}

bool SnapSurfaceRadii(const int& version, const std::map<int, std::vector<int>>& radiusSources,
                      const std::map<int, std::set<int>>& surfaceFaces,
                      PropertyEvaluator& evaluator, std::set<int>& changedFaces) {
  if (surfaceFaces.empty()) return true;
  const std::optional<MX_BODY_t> body = BodyOf(surfaceFaces);
  if (!body) return false;
  MemberSnapper snapper(version, *body, evaluator, changedFaces);
  const std::set<int> none;
  for (const auto& [surface, sources] : radiusSources) {
    // The sources may name surfaces that carry none of the faces; these go on with an empty set.
    const auto faces = surfaceFaces.find(surface);
    snapper.SnapRadii(surface, sources, faces == surfaceFaces.end() ? none : faces->second);
  }
  return true;
}

}  // namespace mendrix
