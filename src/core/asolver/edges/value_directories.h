// The directions and radii that the edge healer has met, in the order it met them. Each is
// searched for the first entry that a new value matches, as the thread's relation comparators
// judge it, through an index over the values: only the entries whose values lie near the new one
// are compared, and the first of them is the one that a scan from the front would have found.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include <vormel/types.h>

#include "core/util/boxtree/box_tree.h"

namespace mendrix {

class DirectionEntries {
 public:
  explicit DirectionEntries(int version) : tree_(version) {}

  void Append(const MX_VECTOR_t& direction);
  // The first entry within the angular tolerance of the direction or of its opposite
  // (`CheckAngleRelation` with target 0 exact or correctable), or nullptr.
  const MX_VECTOR_t* FindFirst(const MX_VECTOR_t& direction) const;

  const std::vector<MX_VECTOR_t>& Entries() const { return entries_; }
  std::size_t Size() const { return entries_.size(); }
  void Reserve(std::size_t count) { entries_.reserve(count); }

 private:
  std::vector<MX_VECTOR_t> entries_;
  // Entry i's unit vector under item i + 1, its opposite under -(i + 1).
  BoxTree tree_;
  // The entries without a unit vector, which the tree cannot place; each is always compared.
  std::vector<std::size_t> unplaced_;
};

class RadiusEntries {
 public:
  void Append(double radius);
  // The first of the first `count` entries that the radius matches (`CheckRadiusRelation` exact
  // or correctable), or nullptr.
  const double* FindFirst(double radius, std::size_t count) const;

  const std::vector<double>& Entries() const { return entries_; }
  std::size_t Size() const { return entries_.size(); }
  void Reserve(std::size_t count) { entries_.reserve(count); }

 private:
  std::vector<double> entries_;
  // The first entry of each finite magnitude. A later entry of the same magnitude matches what
  // the first matches, so it is never the first match.
  std::map<double, std::size_t> firstOfMagnitude_;
};

}  // namespace mendrix
