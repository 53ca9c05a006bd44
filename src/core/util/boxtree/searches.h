// Clash and nearest-item searches over box trees. The boxes prune; an evaluator, which knows what
// the ids stand for, gives the exact answer. An evaluator that returns false aborts the search,
// which then returns false.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "core/util/boxtree/box_tree.h"
#include "core/util/sort/heap.h"

namespace mendrix {

class VHL_TreeTreeClashEval {
 public:
  virtual ~VHL_TreeTreeClashEval() = default;
  virtual bool Evaluate(int idA, int idB, double tolerance, bool& accept) = 0;
};

class VHL_TreeClosestEval {
 public:
  virtual ~VHL_TreeClosestEval() = default;
  // A lower and an upper bound of the item's distance from the point searched for.
  virtual bool Evaluate(int id, double& nearDistance, double& farDistance) = 0;
};

// Appends, at matching positions, each pair of items whose boxes are less than tolerance apart and
// that the evaluator, if any, accepts. After an abort the pairs found until then remain.
bool TreeTreeClash(const BoxTree& treeA, const BoxTree& treeB, std::vector<int>& idsA,
                   std::vector<int>& idsB, double tolerance, VHL_TreeTreeClashEval* evaluator);

// Fills found, keyed by near distance, with the nearest item and all within tolerance of it, up to
// maxDistance + tolerance away. Without an evaluator an item is its box, and a point inside a box
// is at a negative distance.
bool TreeClosestSearch(const BoxTree& tree, const MX_VECTOR_t& point, double maxDistance,
                       double tolerance, MaxHeap& found, VHL_TreeClosestEval* evaluator);

// The same items, nearest first, and the distance of the first; maxDistance when there are none.
bool TreeClosest(const BoxTree& tree, const MX_VECTOR_t& point, std::vector<int>& ids,
                 double& distance, double maxDistance, double tolerance,
                 VHL_TreeClosestEval* evaluator);

}  // namespace mendrix
