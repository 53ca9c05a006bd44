/*
 * Answers which ids have values near a given one, by querying a box tree and turning the items
 * found back into ids. The evaluator fills the tree and decides how ids map to items; each Filter
 * here undoes that mapping, so the two must be changed together. The boxes only preselect: whether
 * two values really match is for the evaluator's comparison to say.
 */
#include "core/asolver/properties/property_directory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "api/version.h"
#include "core/asolver/properties/property_evaluator.h"
#include "kernel/values/box.h"

namespace mendrix {
namespace {

// Found directions are given in ascending order rather than in the tree's.
constexpr int kSortedDirections = Release(37, 0, 0);
// Must equal the constant of the same name in the evaluator that numbers the items.
constexpr int kItemsPerAxis = 8;
// Two unit vectors lie this far apart exactly when they are perpendicular.
const double kPerpendicularDistance = std::sqrt(2.0);

void SortUnique(std::vector<int>& ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace

bool PropertyDirectory::FindNear(int id, double tolerance, std::vector<int>& ids) const {
  const bool found = tree_.FindOverlapsOfItem(id, ids, tolerance);
  // Virtual, so a derived directory that inherits this query still gets its own mapping from items
  // to ids.
  Filter(ids);
  return found;
}

bool PropertyDirectory::Insert(PropertyEvaluator& evaluator) {
  return evaluator.InsertIntoTree(tree_);
}

bool PropertyDirectory::Remove(const std::vector<int>&) { return false; }

bool NormalPropertyDirectory::FindNear(int id, double tolerance, std::vector<int>& ids) const {
  // Opposite directions are in the tree as well, so an overlap query also finds antiparallel
  // partners. Perpendicular ones lie in a thin shell of radius sqrt(2) about the query.
  const bool found = parallelMode_ ? Tree().FindOverlapsOfItem(id, ids, tolerance)
                                   : Tree().FindItemsInDistanceBandOfItem(
                                         id, ids, kPerpendicularDistance, tolerance);
  Filter(ids);
  return found;
}

bool NormalPropertyDirectory::Remove(const std::vector<int>& ids) {
  for (const int id : ids) {
    Tree().Remove(id);
    Tree().Remove(-id);
  }
  return true;
}

void NormalPropertyDirectory::Filter(std::vector<int>& ids) const {
  for (int& id : ids) id = std::abs(id);
  if (IsVersionAtLeast(Version(), kSortedDirections)) {
    SortUnique(ids);
    return;
  }
  std::set<int> seen;
  // Keeps the first of equal ids and the order of the tree: 7, 3, -7 becomes 7, 3, where the
  // sorted branch gives 3, 7.
  std::erase_if(ids, [&seen](int id) { return !seen.insert(id).second; });
}

bool NormalPropertyDirectory::InsertDirection(int item, const MX_VECTOR_t& direction,
                                              bool withOpposite, double halfSize) {
  const auto around = [halfSize](const MX_VECTOR_t& centre) {
    return GrownBox(BoxFromCorners(centre, centre), halfSize);
  };
  if (!Tree().Insert(item, around(direction))) return false;
  if (!withOpposite) return true;
  return Tree().Insert(-item, around(-direction));
}

bool NormalPropertyDirectory::FindNearDirection(const MX_VECTOR_t& direction, double tolerance,
                                                std::vector<int>& ids) const {
  const MX_BOX_t box = GrownBox(BoxFromCorners(direction, direction), kPropertyBoxHalfSize);
  if (parallelMode_) {
    Tree().FindOverlapsOfBox(box, ids, tolerance);
  } else {
    Tree().FindItemsInDistanceBandOfBox(box, ids, kPerpendicularDistance, tolerance);
  }
  // The result is true even when nothing is near, so a caller has to look at ids.
  Filter(ids);
  return true;
}

bool AxesPropertyDirectory::FindNear(int id, double tolerance, std::vector<int>& ids) const {
  const bool found = Tree().FindOverlapsOfItem(kItemsPerAxis * id, ids, tolerance);
  Filter(ids);
  return found;
}

bool AxesPropertyDirectory::Remove(const std::vector<int>& ids) {
  for (const int id : ids) {
    // How many of its eight items an axis uses is not recorded, so all eight numbers are removed.
    for (int k = 0; k < kItemsPerAxis; ++k) Tree().Remove(kItemsPerAxis * id + k);
  }
  return true;
}

void AxesPropertyDirectory::Filter(std::vector<int>& ids) const {
  // Integer division undoes the numbering: items 40 to 47 all become id 5, hence the removal of
  // duplicates.
  for (int& id : ids) id /= kItemsPerAxis;
  SortUnique(ids);
}

}  // namespace mendrix
