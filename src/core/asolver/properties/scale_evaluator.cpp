// Radii: one id per surface with one radius, two or three virtual ids per torus.

#include <algorithm>
#include <cmath>

#include "api/version.h"
#include "core/asolver/properties/property_evaluator.h"
#include "core/util/boxtree/box_tree.h"
#include "core/util/relations/comparators.h"

namespace mendrix {
namespace {

// A major radius this small means one radius; a torus whose radii are this close is a horn torus.
constexpr double kSameRadius = 1e-8;
// Horn tori snap to a single radius.
constexpr int kHornTorusSnaps = Release(16, 1, 0);
// Tori whose outer and inner groups disagree keep the nearer major radius.
constexpr int kTorusPicksMajor = Release(16, 0, 0);

// Indexes the parallel arrays own, group and ok, and gives the order of the three reference ids
// that SnapRadius takes. ResolveId returns the same numbers as subIndex.
enum TorusValue { kMinor = 0, kOuter = 1, kInner = 2 };

struct Radii {
  double minor;
  double major;
};

// The new radii of a torus from the values of its groups that it may take; false when there are
// none. own and group hold the minor, outer and inner values.
bool TorusRadii(const std::array<double, 3>& own, const std::array<double, 3>& group,
                const std::array<bool, 3>& ok, bool horn, int version, Radii& radii) {
  // The outer value is stored as major plus minor, so the torus's own major radius has to be
  // recovered by subtraction.
  const double r = own[kMinor];
  const double major = own[kOuter] - r;
  const double u0 = group[kMinor], u1 = group[kOuter], u2 = group[kInner];
  // On a horn torus both radii are equal and the outer value is twice that radius, so u1 / 2 is a
  // second estimate of u0. With u0 = 5 and u1 = 10.00000001 the estimates differ by 5e-9, and both
  // radii become their average, 5.0000000025. If they differ by more, the minor group wins.
  if (horn) {
    if (ok[kMinor] && ok[kOuter]) {
      const double m = std::fabs(u0 - u1 / 2) < kSameRadius ? (u0 + u1 / 2) / 2 : u0;
      radii = {m, m};
    } else if (ok[kMinor]) {
      radii = {u0, u0};
    } else if (ok[kOuter]) {
      radii = {u1 / 2, u1 / 2};
    } else {
      // Even with no usable group a horn torus succeeds: its major radius is set equal to its own
      // minor radius.
      radii = {r, r};
    }
    return true;
  }
  if (ok[kMinor] && ok[kOuter] && ok[kInner]) {
    // Two independent estimates of the major radius, outer minus minor and inner plus minor.
    // Groups 3, 13 and 7 give 10 from both, so the torus becomes {3, 10}.
    const double r1 = u1 - u0, r2 = u2 + u0;
    if (std::fabs(r1 - r2) < kSameRadius) {
      radii = {u0, (r1 + r2) / 2};
    } else if (!IsVersionAtLeast(version, kTorusPicksMajor)) {
      radii = {u0, major};
    } else if (std::fabs(u0 - r1) < kSameRadius) {
      radii = {u0, r1};
    } else if (std::fabs(u0 - r2) < kSameRadius) {
      radii = {u0, r2};
    } else {
      radii = {u0, major};
    }
  } else if (ok[kMinor] && ok[kOuter]) {
    radii = {u0, u1 - u0};
  } else if (ok[kMinor] && ok[kInner]) {
    radii = {u0, u2 + u0};
  } else if (ok[kMinor]) {
    radii = {u0, major};
  } else if (ok[kOuter] && ok[kInner]) {
    // Without a minor group the outer and inner values determine both radii: 13 and 7 give minor 3
    // and major 10.
    radii = {(u1 - u2) / 2, (u1 + u2) / 2};
  } else if (ok[kOuter]) {
    // With one group only, the torus keeps its own minor radius and the major radius absorbs the
    // change.
    radii = {r, u1 - r};
  } else if (ok[kInner]) {
    radii = {r, u2 + r};
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Registers the radii under ids. The maps are added to and not emptied here; Reset does that.
bool ScaleEvaluator::Extract(const std::vector<int>& surfaces, std::vector<int>& ids) {
  ids.clear();
  maxEntity_ = 0;
  for (const int surface : surfaces) maxEntity_ = std::max(maxEntity_, surface);
  // Virtual ids start above the largest surface id, so comparing an id with maxEntity_ tells a
  // surface from one value of a torus.
  nextId_ = maxEntity_ + 1;
  for (const int surface : surfaces) {
    std::array<double, 2> values{};
    if (!ExtractScaleProperty(Version(), surface, values)) continue;
    const double r = values[0], major = values[1];
    // A single radius needs no virtual id; the surface's own id stands for it.
    if (std::fabs(major) < kSameRadius) {
      idToValue_[surface] = r;
      ids.push_back(surface);
      continue;
    }
    // When the major radius does not exceed the minor one there is no positive inner radius, so
    // only two ids are made and c = 0 marks the third as absent. With maxEntity_ = 20, a torus of
    // radii 3 and 10 gets ids 21, 22 and 23 for the values 3, 13 and 7.
    const bool twoValues = major - r <= kSameRadius;
    const int a = nextId_, b = nextId_ + 1, c = twoValues ? 0 : nextId_ + 2;
    nextId_ += twoValues ? 2 : 3;
    entityToIds_[surface] = {a, b, c};
    idToValue_[a] = r;
    idToValue_[b] = major + r;
    idToEntity_[a] = idToEntity_[b] = surface;
    ids.push_back(a);
    ids.push_back(b);
    if (c != 0) {
      idToValue_[c] = major - r;
      idToEntity_[c] = surface;
      ids.push_back(c);
    }
  }
  return true;
}

bool ScaleEvaluator::Value(int id, double& value) const {
  const auto found = idToValue_.find(id);
  if (found == idToValue_.end()) return false;
  value = found->second;
  return true;
}

// Either id lacking a value gives kMissing, which callers can tell from kDifferent. A correctable
// relation counts as near.
PropertyMatch ScaleEvaluator::CompareScaled(int id1, int id2, double factor) const {
  double first = 0.0, second = 0.0;
  if (!Value(id1, first) || !Value(id2, second)) return PropertyMatch::kMissing;
  switch (CheckScaleRelationScaled(first, second, factor)) {
    case RelationResult::kExact: return PropertyMatch::kExact;
    case RelationResult::kCorrectable: return PropertyMatch::kNear;
    default: return PropertyMatch::kDifferent;
  }
}

PropertyMatch ScaleEvaluator::Compare(int id1, int id2) const {
  double first = 0.0, second = 0.0;
  if (!Value(id1, first) || !Value(id2, second)) return PropertyMatch::kMissing;
  switch (CheckScaleRelation(first, second)) {
    case RelationResult::kExact: return PropertyMatch::kExact;
    case RelationResult::kCorrectable: return PropertyMatch::kNear;
    default: return PropertyMatch::kDifferent;
  }
}

// Takes a surface id, not a virtual one. One reference id means a single radius; three mean a
// torus, in TorusValue order, with 0 where there is no group. On false newSurface is 0.
bool ScaleEvaluator::SnapRadius(int id, const std::vector<int>& referenceIds, int& newSurface,
                                const MX_BOX_t* box) {
  newSurface = 0;
  if (id > maxEntity_) return false;
  if (referenceIds.size() == 1) {
    double own = 0.0, reference = 0.0;
    if (!Value(id, own) || !Value(referenceIds[0], reference)) return false;
    // An exact match is refused as well as a distant one, since only a correctable difference
    // calls for a new surface.
    if (CheckScaleRelation(own, reference) != RelationResult::kCorrectable) return false;
    newSurface = SnapSurfaceToRadius(Version(), id, {reference, 0.0}, box);
    return newSurface != 0;
  }
  if (referenceIds.size() != 3) return false;
  const auto torus = entityToIds_.find(id);
  if (torus == entityToIds_.end()) return false;
  const auto [a, b, c] = torus->second;
  std::array<double, 3> own{};
  Value(a, own[kMinor]);
  Value(b, own[kOuter]);
  if (c != 0) Value(c, own[kInner]);
  std::array<double, 3> group{};
  std::array<bool, 3> ok{};
  for (int i = kMinor; i <= kInner; ++i) {
    // A group counts only if its value is correctable against the torus's own. TorusRadii fills in
    // for the others from the torus's own radii or the remaining groups.
    ok[i] = referenceIds[i] != 0 && Value(referenceIds[i], group[i]) &&
            CheckScaleRelation(own[i], group[i]) == RelationResult::kCorrectable;
  }
  const double major = own[kOuter] - own[kMinor];
  // c == 0 also holds when the minor radius is clearly larger than the major, so the two are
  // compared before the torus is treated as a horn.
  const bool horn = c == 0 && std::fabs(own[kMinor] - major) < kSameRadius &&
                    IsVersionAtLeast(Version(), kHornTorusSnaps);
  Radii radii{};
  if (!TorusRadii(own, group, ok, horn, Version(), radii)) return false;
  newSurface = SnapSurfaceToRadius(Version(), id, {radii.minor, radii.major}, box);
  return newSurface != 0;
}

// Maps an id back to its surface and the value it stands for. An id above maxEntity_ must have
// come from Extract, because at() throws for an unknown one.
bool ScaleEvaluator::ResolveId(int id, int& entity, int& subIndex) const {
  if (id <= maxEntity_) {
    entity = id;
    subIndex = 0;
    return true;
  }
  entity = idToEntity_.at(id);
  const auto& [a, b, c] = entityToIds_.at(entity);
  if (id == a) {
    subIndex = kMinor;
  } else if (id == b) {
    subIndex = kOuter;
  } else if (id == c) {
    subIndex = kInner;
  } else {
    return false;
  }
  return true;
}

// The reverse of ResolveId: a torus gives its virtual ids in TorusValue order, and an id that is
// not a registered torus comes back alone.
bool ScaleEvaluator::ExpandId(int id, std::vector<int>& ids) const {
  const auto torus = entityToIds_.find(id);
  if (torus == entityToIds_.end()) {
    ids = {id};
    return true;
  }
  const auto [a, b, c] = torus->second;
  ids = {a, b};
  if (c != 0) ids.push_back(c);
  return true;
}

bool ScaleEvaluator::InsertIntoTree(BoxTree& tree) const {
  tree.Clear();
  for (const auto& [id, value] : idToValue_) {
    // The value is laid along x as a narrow interval. The y and z extents are the same for each
    // box, so only the values decide which boxes overlap.
    tree.Insert(id, MX_BOX_t{value - kPropertyBoxHalfSize, 0.0, 0.0, value + kPropertyBoxHalfSize,
                             1.0, 1.0});
  }
  return true;
}

void ScaleEvaluator::Reset() {
  maxEntity_ = nextId_ = 0;
  idToValue_.clear();
  entityToIds_.clear();
  idToEntity_.clear();
}

}  // namespace mendrix
