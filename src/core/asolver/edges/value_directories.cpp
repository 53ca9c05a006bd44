#include "core/asolver/edges/value_directories.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/util/relations/comparators.h"
#include "kernel/values/box.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// Below this ratio of two radii's difference to the first, the comparators call them equal.
constexpr double kExactRatio = 1e-11;
// The index is not worth asking about an angle this wide, which most entries are within.
constexpr double kWideAngle = 0.5;
// More than the rounding of the angle between two unit vectors.
constexpr double kAngleRounding = 1e-12;

bool Matches(RelationResult result) {
  return result == RelationResult::kExact || result == RelationResult::kCorrectable;
}

// The unit vector that the comparators measure the direction by, when it has one.
std::optional<MX_VECTOR_t> PlacedUnit(const MX_VECTOR_t& direction) {
  const MX_VECTOR_t unit = UnitVector(direction);
  if (!std::isfinite(unit.x) || !std::isfinite(unit.y) || !std::isfinite(unit.z)) return {};
  if (LengthSquared(unit) < 0.5) return {};
  return unit;
}

}  // namespace

void DirectionEntries::Append(const MX_VECTOR_t& direction) {
  const std::size_t index = entries_.size();
  entries_.push_back(direction);
  const std::optional<MX_VECTOR_t> unit = PlacedUnit(direction);
  if (!unit) {
    unplaced_.push_back(index);
    return;
  }
  const int item = static_cast<int>(index) + 1;
  tree_.Insert(item, BoxFromCorners(*unit, *unit));
  tree_.Insert(-item, BoxFromCorners(-*unit, -*unit));
}

const MX_VECTOR_t* DirectionEntries::FindFirst(const MX_VECTOR_t& direction) const {
  const auto matches = [&](std::size_t i) {
    return Matches(CheckAngleRelation(direction, entries_[i], 0.0));
  };
  const double angle = std::max(kAngularResolution, ThreadRelationTolerances().angular);
  const std::optional<MX_VECTOR_t> unit = PlacedUnit(direction);
  if (!unit || !(angle < kWideAngle)) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (matches(i)) return &entries_[i];
    }
    return nullptr;
  }
  // Two unit vectors an angle apart differ by less than the angle in each coordinate, so the
  // entries within it, or whose opposites are, have their items in the box about the unit vector.
  std::vector<int> items;
  tree_.FindOverlapsOfBox(BoxFromCorners(*unit, *unit), items, 2 * angle + kAngleRounding);
  std::size_t first = entries_.size();
  for (const int item : items) {
    const auto index = static_cast<std::size_t>(std::abs(item) - 1);
    if (index < first && matches(index)) first = index;
  }
  for (const std::size_t index : unplaced_) {
    if (index >= first) break;
    if (matches(index)) first = index;
  }
  return first < entries_.size() ? &entries_[first] : nullptr;
}

void RadiusEntries::Append(double radius) {
  const std::size_t index = entries_.size();
  entries_.push_back(radius);
  const double magnitude = std::abs(radius);
  // No other value matches one that is not finite.
  if (std::isfinite(magnitude)) firstOfMagnitude_.emplace(magnitude, index);
}

const double* RadiusEntries::FindFirst(double radius, std::size_t count) const {
  count = std::min(count, entries_.size());
  const auto matches = [&](std::size_t i) {
    return Matches(CheckRadiusRelation(radius, entries_[i]));
  };
  const double magnitude = std::abs(radius);
  if (!std::isfinite(magnitude)) {
    for (std::size_t i = 0; i < count; ++i) {
      if (matches(i)) return &entries_[i];
    }
    return nullptr;
  }
  // A match differs by less than the linear resolution, or by less than the larger of the exact
  // ratio and the tolerance times the radius; twice that leaves room for rounding.
  const double ratio = std::max(kExactRatio, ThreadRelationTolerances().radius);
  const double reach = 2 * std::max(kLinearResolution, ratio * magnitude);
  std::size_t first = count;
  for (auto entry = firstOfMagnitude_.lower_bound(magnitude - reach);
       entry != firstOfMagnitude_.end() && entry->first <= magnitude + reach; ++entry) {
    if (entry->second < first && matches(entry->second)) first = entry->second;
  }
  return first < count ? &entries_[first] : nullptr;
}

}  // namespace mendrix
