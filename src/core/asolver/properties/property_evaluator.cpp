/*
 * Reads axis lines and directions from surfaces, compares them pairwise and makes surfaces that
 * take over the value of another. Extract fills the maps from id to value; InsertIntoTree turns
 * those into small boxes for a coarse search, Compare confirms a candidate pair, and SnapSurface
 * repeats the test before it asks for a new surface. The base class supplies neutral answers for
 * what an evaluator does not support. Where a surface has no value of its own, the caller's sweep
 * fits can supply one.
 */
#include "core/asolver/properties/property_evaluator.h"

#include <cmath>

#include "api/version.h"
#include "core/util/boxtree/box_tree.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/relations/comparators.h"
#include "core/util/vector/angles.h"
#include "kernel/values/box.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// Axis lines are put in a tree by their angles and their distance from a fixed point.
constexpr int kAxisKeys = Release(37, 1, 3);
// Each axis owns this many items from 8 id on.
constexpr int kItemsPerAxis = 8;
// Distances are comparable only when measured from one point, so this has to stay the same for all
// axes of a tree and for the queries on it.
constexpr MX_VECTOR_t kAxisKeyOrigin{0.06223242342303935, -0.013275609780234234,
                                     0.011223409599892082};
// Angles this near +-pi also get a copy on the other side.
constexpr double kWrapAngle = 3.1315926535897933;
// A target angle below this asks for parallel lines.
constexpr double kParallelTarget = 1e-8;
// Directions whose components all differ by less than this are the same.
constexpr double kSameComponent = 1e-16;

// The record that stands in for a surface without a value of its own; AskAxis and AskDirection
// refuse one that holds no axis.
const SweepAxisRecord* SweepRecord(const SweepFitMap* sweepFits, int surface) {
  if (!sweepFits) return nullptr;
  const auto found = sweepFits->find(surface);
  return found == sweepFits->end() ? nullptr : &found->second;
}

MX_BOX_t BoxAround(const MX_VECTOR_t& centre) {
  return GrownBox(BoxFromCorners(centre, centre), kPropertyBoxHalfSize);
}

// Just below 1 neighbouring doubles are about 1.1e-16 apart, so there the limit means equality;
// smaller components may still differ in their last bits.
bool IsBitForBitSame(const MX_VECTOR_t& difference) {
  return std::fabs(difference.x) < kSameComponent && std::fabs(difference.y) < kSameComponent &&
         std::fabs(difference.z) < kSameComponent;
}

}  // namespace

PropertyMatch ToPropertyMatch(RelationResult relation) {
  switch (relation) {
    case RelationResult::kExact: return PropertyMatch::kExact;
    case RelationResult::kCorrectable: return PropertyMatch::kNear;
    default: return PropertyMatch::kDifferent;
  }
}

// The defaults from here on suit an evaluator with one value per surface: an id is its own entity
// with index 0, expands to itself and is not virtual. Comparisons find no value, and snaps give no
// surface.
PropertyMatch PropertyEvaluator::CompareScaled(int, int, double) const {
  return PropertyMatch::kMissing;
}
PropertyMatch PropertyEvaluator::Compare(int, int) const { return PropertyMatch::kMissing; }
bool PropertyEvaluator::SnapSurface(int, int, int& newSurface, const MX_BOX_t*, bool) {
  newSurface = 0;
  return false;
}
bool PropertyEvaluator::SnapRadius(int, const std::vector<int>&, int& newSurface, const MX_BOX_t*) {
  newSurface = 0;
  return false;
}
bool PropertyEvaluator::ResolveId(int id, int& entity, int& subIndex) const {
  entity = id;
  subIndex = 0;
  return true;
}
bool PropertyEvaluator::ExpandId(int id, std::vector<int>& ids) const {
  ids = {id};
  return true;
}
bool PropertyEvaluator::IsVirtualId(int) const { return false; }
bool PropertyEvaluator::IsValidId(int) const { return true; }
bool PropertyEvaluator::InsertIntoTree(BoxTree&) const { return false; }

// Axis lines.

bool LocationEvaluator::Extract(const std::vector<int>& surfaces, std::vector<int>& ids) {
  ids.clear();
  for (const int surface : surfaces) {
    MX_VECTOR_t point{}, direction{};
    if (!ExtractLocationProperty(Version(), surface, direction, point)) {
      const SweepAxisRecord* record = SweepRecord(sweepFits_, surface);
      if (!record || !SweepAxisRecord::AskAxis(*record, point, direction)) continue;
    }
    // The index is taken before the two pushes, which keep point and direction at the same place
    // in both vectors. A surface listed twice points to its later entry.
    idToIndex_[surface] = static_cast<int>(axisPoints_.size());
    axisPoints_.push_back(point);
    axisDirections_.push_back(direction);
    ids.push_back(surface);
  }
  return true;
}

bool LocationEvaluator::Axis(int id, MX_VECTOR_t& point, MX_VECTOR_t& direction) const {
  const auto found = idToIndex_.find(id);
  if (found == idToIndex_.end()) return false;
  point = axisPoints_[found->second];
  direction = axisDirections_[found->second];
  return true;
}

PropertyMatch LocationEvaluator::CompareScaled(int id1, int id2, double factor) const {
  MX_VECTOR_t p1{}, d1{}, p2{}, d2{};
  if (!Axis(id1, p1, d1) || !Axis(id2, p2, d2)) return PropertyMatch::kMissing;
  // The factor widens the distance test alone; the directions must be parallel within the plain
  // tolerance.
  if (CheckAngleRelation(d1, d2, 0.0) != RelationResult::kExact) return PropertyMatch::kDifferent;
  // Any point of the second line will do, because the lines are parallel by now: the distance from
  // p2 to its foot on the first line is the distance between the lines.
  const MX_VECTOR_t foot = ProjectPointOnLine(p2, p1, d1);
  return ToPropertyMatch(CheckDistanceRelationScaled(p2, foot, 0.0, factor));
}

PropertyMatch LocationEvaluator::Compare(int id1, int id2) const {
  MX_VECTOR_t p1{}, d1{}, p2{}, d2{};
  if (!Axis(id1, p1, d1) || !Axis(id2, p2, d2)) return PropertyMatch::kMissing;
  if (CheckAngleRelation(d1, d2, 0.0) != RelationResult::kExact) return PropertyMatch::kDifferent;
  const MX_VECTOR_t foot = ProjectPointOnLine(p2, p1, d1);
  return ToPropertyMatch(CheckDistanceRelation(p2, foot, 0.0));
}

bool LocationEvaluator::SnapSurface(int id, int referenceId, int& newSurface, const MX_BOX_t*,
                                    bool) {
  newSurface = 0;
  MX_VECTOR_t p1{}, d1{}, p2{}, d2{};
  if (!Axis(id, p1, d1) || !Axis(referenceId, p2, d2)) return false;
  if (CheckAngleRelation(d1, d2, 0.0) != RelationResult::kExact) return false;
  const MX_VECTOR_t foot = ProjectPointOnLine(p1, p2, d2);
  // An axis on the reference line already is left alone, one too far from it refused.
  if (CheckDistanceRelation(p1, foot, 0.0) != RelationResult::kCorrectable) return false;
  // The surface keeps its own direction d1 and only its position changes. With the z axis as
  // reference, an axis point (d, 0, 5) moves to (0, 0, 5).
  newSurface = SnapSurfaceToAxis(Version(), id, SnapAxis{foot, d1}, sweepFits_);
  return newSurface != 0;
}

// Lines that nearly coincide get nearly equal keys. The converse does not hold, as parallel lines
// on opposite sides of the fixed point share a distance, so a hit still needs Compare.
int LocationEvaluator::AxisAngleKey(const MX_VECTOR_t& point, const MX_VECTOR_t& direction,
                                    std::array<MX_VECTOR_t, 4>& keys) {
  const double distance = PointLineDistance(kAxisKeyOrigin, point, direction);
  double azimuth = 0.0, polar = 0.0;
  CartesianToSpherical(direction, azimuth, polar);
  const auto withCopy = [](double angle, std::array<double, 2>& values) {
    values[0] = angle;
    // Azimuths 3.14 and -3.14 are almost the same direction but 6.28 apart as numbers. The copy of
    // 3.14 at about -3.143 brings the two boxes close together again.
    if (angle > kWrapAngle) {
      values[1] = angle - 2.0 * M_PI;
      return 2;
    }
    if (angle < -kWrapAngle) {
      values[1] = angle + 2.0 * M_PI;
      return 2;
    }
    return 1;
  };
  std::array<double, 2> azimuths{}, polars{};
  const int azimuthCount = withCopy(azimuth, azimuths);
  const int polarCount = withCopy(polar, polars);
  int count = 0;
  for (int a = 0; a < azimuthCount; ++a) {
    // The unwrapped pair of angles is written first, so it becomes the axis's first item, the one
    // AxesPropertyDirectory queries with.
    for (int p = 0; p < polarCount; ++p) keys[count++] = {azimuths[a], polars[p], distance};
  }
  return count;
}

bool LocationEvaluator::InsertIntoTree(BoxTree& tree) const {
  tree.Clear();
  const bool byKeys = IsVersionAtLeast(Version(), kAxisKeys);
  for (const auto& [id, index] : idToIndex_) {
    // The items run up to 8 id + 7, which must fit an int: the largest id possible is 268435455.
    const int first = kItemsPerAxis * id;
    const MX_VECTOR_t& direction = axisDirections_[index];
    // Here the tree knows the directions but not the positions, so parallel axes far apart also
    // come up as candidates, and Compare sorts them out.
    if (!byKeys) {
      tree.Insert(first, BoxAround(direction));
      tree.Insert(first + 1, BoxAround(-direction));
      continue;
    }
    std::array<MX_VECTOR_t, 4> keys{};
    const int forward = AxisAngleKey(axisPoints_[index], direction, keys);
    for (int k = 0; k < forward; ++k) tree.Insert(first + k, BoxAround(keys[k]));
    // The sense of an axis is arbitrary, so the reversed direction gets keys too. They follow the
    // forward ones without a gap, and at most 4 + 4 keys just fill the eight items.
    const int backward = AxisAngleKey(axisPoints_[index], -direction, keys);
    for (int k = 0; k < backward; ++k) tree.Insert(first + forward + k, BoxAround(keys[k]));
  }
  return true;
}

// The sweep fits are the caller's and stay set; the same goes for NormalEvaluator.
void LocationEvaluator::Reset() {
  idToIndex_.clear();
  axisPoints_.clear();
  axisDirections_.clear();
}

// Directions.

bool NormalEvaluator::Extract(const std::vector<int>& surfaces, std::vector<int>& ids) {
  ids.clear();
  for (const int surface : surfaces) {
    MX_VECTOR_t direction{};
    if (!ExtractNormalProperty(Version(), surface, direction)) {
      const SweepAxisRecord* record = SweepRecord(sweepFits_, surface);
      if (!record || !SweepAxisRecord::AskDirection(*record, direction)) continue;
    }
    idToDirection_[surface] = direction;
    ids.push_back(surface);
  }
  return true;
}

PropertyMatch NormalEvaluator::CompareScaled(int id1, int id2, double factor) const {
  const auto first = idToDirection_.find(id1);
  const auto second = idToDirection_.find(id2);
  if (first == idToDirection_.end() || second == idToDirection_.end()) {
    return PropertyMatch::kMissing;
  }
  return ToPropertyMatch(
      CheckAngleRelationScaled(first->second, second->second, targetAngle_, factor));
}

PropertyMatch NormalEvaluator::Compare(int id1, int id2) const {
  const auto first = idToDirection_.find(id1);
  const auto second = idToDirection_.find(id2);
  if (first == idToDirection_.end() || second == idToDirection_.end()) {
    return PropertyMatch::kMissing;
  }
  return ToPropertyMatch(CheckAngleRelation(first->second, second->second, targetAngle_));
}

bool NormalEvaluator::SnapSurface(int id, int referenceId, int& newSurface, const MX_BOX_t* box,
                                  bool allowExact) {
  newSurface = 0;
  const MX_VECTOR_t centre = box ? BoxCentre(*box) : MX_VECTOR_t{};
  const auto own = idToDirection_.find(id);
  const auto reference = idToDirection_.find(referenceId);
  if (own == idToDirection_.end() || reference == idToDirection_.end()) return false;
  const MX_VECTOR_t& d1 = own->second;
  const MX_VECTOR_t& d2 = reference->second;
  const RelationResult relation = CheckAngleRelation(d1, d2, targetAngle_);
  if (relation == RelationResult::kExact) {
    // An exact match normally needs no snap. With allowExact it is skipped only if the directions
    // already agree, in the same or the opposite sense; at a right angle neither difference is
    // near zero, so the snap goes ahead.
    if (!allowExact || IsBitForBitSame(d1 - d2) || IsBitForBitSame(d1 + d2)) return false;
  } else if (relation != RelationResult::kCorrectable) {
    return false;
  }
  // For a parallel target the reference direction is taken over as it is. Otherwise the part of d1
  // along d2 is removed and the rest brought to unit length: with d2 = (1, 0, 0), a d1 of about
  // (0.001, 0, 1) becomes (0, 0, 1), the perpendicular direction nearest to d1.
  const MX_VECTOR_t direction =
      std::fabs(targetAngle_) < kParallelTarget ? d2 : UnitVector(d1 - d2 * Dot(d1, d2));
  // Without a box a null centre is passed, not the zero vector that centre holds in that case.
  newSurface =
      SnapSurfaceToDirection(Version(), id, direction, box ? &centre : nullptr, sweepFits_);
  return newSurface != 0;
}

bool NormalEvaluator::InsertIntoTree(BoxTree& tree) const {
  tree.Clear();
  for (const auto& [id, direction] : idToDirection_) {
    tree.Insert(id, BoxAround(direction));
    // The sign tells the two items of an id apart, which works because ids are not 0;
    // NormalPropertyDirectory takes the absolute value to get back.
    tree.Insert(-id, BoxAround(-direction));
  }
  return true;
}

void NormalEvaluator::Reset() {
  idToDirection_.clear();
  // The target angle goes back to parallel, so SetTargetAngle has to come after Reset.
  targetAngle_ = 0.0;
}

bool NormalEvaluator::AddDirection(const MX_VECTOR_t& direction, int& id) {
  // The map is ordered, so its last key is the largest: with tags 12 and 40 the new id is 41.
  // Seeds belong after Extract, which would overwrite a seed whose id equals a surface tag.
  id = idToDirection_.empty() ? 1 : idToDirection_.rbegin()->first + 1;
  idToDirection_[id] = direction;
  return true;
}

MX_VECTOR_t NormalEvaluator::GetDirection(int id) const {
  const auto found = idToDirection_.find(id);
  return found == idToDirection_.end() ? MX_VECTOR_t{} : found->second;
}

}  // namespace mendrix
