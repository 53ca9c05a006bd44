// The rules that shape a BoxTree: which subtree takes a new box, and how a full node is split.
#pragma once

#include <array>
#include <cstddef>

#include "core/util/boxtree/box_tree.h"

namespace mendrix {

inline constexpr std::size_t kOverfullCount = BoxTree::kNodeCapacity + 1;

struct NodeSplit {
  std::array<std::size_t, kOverfullCount> order;  // positions of the boxes
  std::size_t firstCount;                         // how many of them form the first group
};

// The slot of the inner node that is harmed least by taking box.
std::size_t ChooseSubtree(const BoxTree::Node& node, const MX_BOX_t& box, int behaviourVersion);

// Divides the boxes of a node and its one extra entry into two groups that overlap little.
NodeSplit ChooseSplit(const std::array<MX_BOX_t, kOverfullCount>& boxes, bool isLeaf,
                      int behaviourVersion);

}  // namespace mendrix
