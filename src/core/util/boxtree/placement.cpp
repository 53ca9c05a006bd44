/*
 * Scores where a new box should go in a node and how an overfull set of boxes should be divided,
 * without changing the tree itself. Both entry points turn the behaviour version into one of two
 * rule sets and hand it to a shared template, so the loops are the same and only the measuring and
 * comparing differ. For a subtree, each slot is costed as if it had taken the box. For a split,
 * the boxes are first sorted along one axis, and then the cuts of those orders that leave both
 * groups large enough are costed from bounds worked out beforehand.
 */
#include "core/util/boxtree/placement.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include "api/version.h"
#include "core/util/bounds/aligned_box.h"
#include "core/util/boxtree/generalised_volume.h"
#include "core/util/sort/heap.h"

namespace mendrix {
namespace {

using Boxes = std::array<MX_BOX_t, kOverfullCount>;

// The two rule sets can choose differently for the same boxes, so the shape of a tree depends on
// the version passed in.
bool MeasuresFlatBoxes(int version) { return IsVersionAtLeast(version, Release(35, 0, 5)); }

MX_VECTOR_t Extents(const MX_BOX_t& box) { return MaxCorner(box) - MinCorner(box); }

// What a subtree costs in taking a box, most important first.
template <typename Volume>
struct SubtreeCost {
  Volume overlapGrowth{};  // only weighed just above the leaves
  Volume growth{};
  Volume size{};
};

// Overlap counts first and dead space settles ties. Dead space can be negative: two equal unit
// boxes in one group fill 1 but count as 2.
template <typename Volume>
struct SplitCost {
  Volume overlap{};
  Volume deadSpace{};
};

struct GeneralisedRules {
  using Volume = GeneralisedVolume;

  static Volume Measure(const MX_VECTOR_t& extents) { return Volume::Of(extents); }
  static bool IsNothing(const Volume& volume) { return volume.rank == 0; }

  // A strict ranking, in which a later cost is looked at only when the earlier ones tie. The level
  // is not needed, because CheapestSubtree leaves overlapGrowth at its default except at level 1.
  static bool Beats(const SubtreeCost<Volume>& cost, const SubtreeCost<Volume>& best, int) {
    if (!cost.overlapGrowth.TiesWith(best.overlapGrowth)) {
      return cost.overlapGrowth < best.overlapGrowth;
    }
    return cost.growth.TiesWith(best.growth) ? cost.size < best.size : cost.growth < best.growth;
  }

  static bool Improve(SplitCost<Volume>& best, const SplitCost<Volume>& cost) {
    const bool better = cost.overlap.TiesWith(best.overlap) ? cost.deadSpace < best.deadSpace
                                                            : cost.overlap < best.overlap;
    if (better) best = cost;
    return better;
  }
};

// The earlier rules, under which every flat box measures nothing.
struct PlainRules {
  using Volume = double;

  // Negative extents count as zero. Otherwise two of them would multiply to a positive volume, as
  // in -1 * -2 * 3 = 6.
  static double Measure(const MX_VECTOR_t& extents) {
    return std::max(0.0, extents.x) * std::max(0.0, extents.y) * std::max(0.0, extents.z);
  }
  static bool IsNothing(double volume) {
    constexpr double kNullVolume = 1e-30;
    return std::abs(volume) < kNullVolume;
  }
  // A difference below kNullVolume counts as a tie, so rounding noise that small does not decide.
  static bool ClearlyLess(double a, double b) { return a < b && !IsNothing(a - b); }

  static bool Beats(const SubtreeCost<double>& cost, const SubtreeCost<double>& best, int level) {
    if (ClearlyLess(cost.overlapGrowth, best.overlapGrowth)) return true;
    if (ClearlyLess(cost.growth, best.growth)) return true;
    return (level == 1 || IsNothing(cost.growth - best.growth)) && cost.size < best.size;
  }

  static bool Improve(SplitCost<double>& best, const SplitCost<double>& cost) {
    if (ClearlyLess(cost.overlap, best.overlap)) {
      best = cost;
      return true;
    }
    if (!IsNothing(cost.overlap - best.overlap) || !(cost.deadSpace < best.deadSpace)) return false;
    // The overlap in best stays as it was, so a series of ties cannot shift the value that later
    // cuts are compared with.
    best.deadSpace = cost.deadSpace;
    return true;
  }
};

// Leaves out the box's own slot, which would otherwise count as overlapping itself.
template <typename Rules>
typename Rules::Volume OverlapWithSiblings(const BoxTree::Node& node, std::size_t slot,
                                           const MX_BOX_t& box) {
  typename Rules::Volume sum{};
  for (std::size_t other = 0; other < node.count; ++other) {
    if (other != slot) sum = sum + Rules::Measure(CommonExtents(box, node.Box(other)));
  }
  return sum;
}

// Slot 0 is taken unseen, and a later slot must beat the best so far, so equal costs keep the
// earlier slot. An empty node gives 0.
template <typename Rules>
std::size_t CheapestSubtree(const BoxTree::Node& node, const MX_BOX_t& box) {
  SubtreeCost<typename Rules::Volume> best;
  std::size_t bestSlot = 0;
  for (std::size_t slot = 0; slot < node.count; ++slot) {
    const MX_BOX_t before = node.Box(slot);
    MX_BOX_t after = before;
    UniteBoxes(after, box);

    SubtreeCost<typename Rules::Volume> cost;
    cost.size = Rules::Measure(Extents(before));
    cost.growth = Rules::Measure(Extents(after)) - cost.size;
    // A slot that need not grow has the same box before and after, so its overlap growth is zero
    // without being computed. Skipping it matters because each computation passes over all the
    // siblings twice.
    if (node.level == 1 && !Rules::IsNothing(cost.growth)) {
      cost.overlapGrowth = OverlapWithSiblings<Rules>(node, slot, after) -
                           OverlapWithSiblings<Rules>(node, slot, before);
    }
    if (slot == 0 || Rules::Beats(cost, best, node.level)) {
      best = cost;
      bestSlot = slot;
    }
  }
  return bestSlot;
}

// The boxes in order of one of their sides, with the bounds of every run from either end.
struct SortedBoxes {
  // The keys stay in the boxes' original positions and only order is permuted, which is why the
  // comparison looks them up through order.
  SortedBoxes(const Boxes& boxes, MX_VECTOR_t (*corner)(const MX_BOX_t&), int axis) {
    std::array<double, kOverfullCount> keys{};
    for (std::size_t i = 0; i < kOverfullCount; ++i) keys[i] = Coordinate(corner(boxes[i]), axis);
    std::iota(order.begin(), order.end(), std::size_t{0});
    HeapSortPositions(
        kOverfullCount,
        [&](std::size_t i, std::size_t j) { return keys[order[i]] > keys[order[j]]; },
        [&](std::size_t i, std::size_t j) { std::swap(order[i], order[j]); });

    // upTo[i] ends up bounding the sorted boxes 0 to i, and from[i] those from i to the last. Each
    // pass builds on the neighbour it has just finished, so the directions of the two loops
    // matter.
    for (std::size_t i = 0; i < kOverfullCount; ++i) upTo[i] = from[i] = boxes[order[i]];
    for (std::size_t i = 1; i < kOverfullCount; ++i) UniteBoxes(upTo[i], upTo[i - 1]);
    for (std::size_t i = kOverfullCount - 1; i > 0; --i) UniteBoxes(from[i - 1], from[i]);
  }

  // firstCount must lie between 1 and kOverfullCount - 1, so that neither group is empty and both
  // lookups stay within the arrays.
  const MX_BOX_t& FirstGroup(std::size_t firstCount) const { return upTo[firstCount - 1]; }
  const MX_BOX_t& SecondGroup(std::size_t firstCount) const { return from[firstCount]; }

  std::array<std::size_t, kOverfullCount> order;
  Boxes upTo;
  Boxes from;
};

// Sorted by the low sides and by the high sides.
using AxisOrders = std::array<SortedBoxes, 2>;

// The summed length of the twelve edges, which still tells flat boxes apart where their volume is
// zero. A box of 1 by 2 by 3 gives 24.
double Margin(const MX_BOX_t& box) {
  const MX_VECTOR_t extents = Extents(box);
  return 4.0 * (extents.x + extents.y + extents.z);
}

// The axis along which the possible groups are, taken together, the most compact.
AxisOrders OrdersOnBestAxis(const Boxes& boxes, std::size_t smallestGroup) {
  std::optional<AxisOrders> best;
  double bestMargins = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    const AxisOrders orders{SortedBoxes(boxes, MinCorner, axis),
                            SortedBoxes(boxes, MaxCorner, axis)};
    double margins = 0.0;
    for (const SortedBoxes& sorted : orders) {
      // Both groups keep at least smallestGroup boxes. With nine boxes and a smallest group of 2,
      // the first group would run from 2 to 7.
      for (std::size_t count = smallestGroup; count + smallestGroup <= kOverfullCount; ++count) {
        margins += Margin(sorted.FirstGroup(count)) + Margin(sorted.SecondGroup(count));
      }
    }
    if (!best || margins < bestMargins) {
      best = orders;
      bestMargins = margins;
    }
  }
  return *best;
}

template <typename Rules>
NodeSplit CheapestSplit(const Boxes& boxes, std::size_t smallestGroup) {
  using Volume = typename Rules::Volume;
  // The same for every cut, so it does not affect which dead space is smaller.
  Volume filled{};
  for (const MX_BOX_t& box : boxes) filled = filled + Rules::Measure(Extents(box));

  const AxisOrders orders = OrdersOnBestAxis(boxes, smallestGroup);
  std::optional<SplitCost<Volume>> best;
  NodeSplit split{};
  for (std::size_t count = smallestGroup; count + smallestGroup <= kOverfullCount; ++count) {
    for (const SortedBoxes& sorted : orders) {
      const MX_BOX_t& first = sorted.FirstGroup(count);
      const MX_BOX_t& second = sorted.SecondGroup(count);
      // Two unit cubes at x 0 to 1 and 3 to 4, put in one group, are bounded by a volume of 4 and
      // fill 2, which adds 2 to the dead space.
      const SplitCost<Volume> cost{
          .overlap = Rules::Measure(CommonExtents(first, second)),
          .deadSpace = Rules::Measure(Extents(first)) + Rules::Measure(Extents(second)) - filled};
      if (!best) {
        best = cost;
      } else if (!Rules::Improve(*best, cost)) {
        continue;
      }
      split = {sorted.order, count};
    }
  }
  return split;
}

}  // namespace

std::size_t ChooseSubtree(const BoxTree::Node& node, const MX_BOX_t& box, int behaviourVersion) {
  return MeasuresFlatBoxes(behaviourVersion) ? CheapestSubtree<GeneralisedRules>(node, box)
                                             : CheapestSubtree<PlainRules>(node, box);
}

NodeSplit ChooseSplit(const Boxes& boxes, bool isLeaf, int behaviourVersion) {
  // An inner node keeps at least two children on each side, since a node with a single child would
  // add a level without dividing anything.
  const std::size_t smallestGroup = isLeaf ? 1 : 2;
  return MeasuresFlatBoxes(behaviourVersion) ? CheapestSplit<GeneralisedRules>(boxes, smallestGroup)
                                             : CheapestSplit<PlainRules>(boxes, smallestGroup);
}

}  // namespace mendrix
