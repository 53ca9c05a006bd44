// The queries of a BoxTree that need nothing but its boxes.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/util/bounds/aligned_box.h"
#include "core/util/boxtree/box_tree.h"

namespace mendrix {
namespace {

using Node = BoxTree::Node;

// The nodes that a walk has reached, in order; on the stack unless a query reaches very many.
class ReachedNodes {
 public:
  std::size_t Size() const { return size_; }
  const Node& operator[](std::size_t at) const {
    return *(at < kHeld ? held_[at] : spilled_[at - kHeld]);
  }
  void Add(const Node& node) {
    if (size_ < kHeld) {
      held_[size_] = &node;
    } else {
      spilled_.push_back(&node);
    }
    ++size_;
  }

 private:
  static constexpr std::size_t kHeld = 256;
  std::array<const Node*, kHeld> held_;
  std::vector<const Node*> spilled_;
  std::size_t size_ = 0;
};

// Two slots' values of one side of a node's boxes, or one value twice.
using SlotPair = double __attribute__((vector_size(2 * sizeof(double))));
using SlotPairTest = std::int64_t __attribute__((vector_size(2 * sizeof(double))));

// A box that nodes are tested against, each of its sides held twice so that two neighbouring slots
// are tested at once. Each slot goes through the same steps in the same order as BoxesOverlap of
// its box alone, and so gets the very same answer.
class PairedBox {
 public:
  explicit PairedBox(const MX_BOX_t& box)
      : box_(box), sides_{SlotPair{box.xmin, box.xmin}, SlotPair{box.ymin, box.ymin},
                          SlotPair{box.zmin, box.zmin}, SlotPair{box.xmax, box.xmax},
                          SlotPair{box.ymax, box.ymax}, SlotPair{box.zmax, box.zmax}} {}

  // The slots whose boxes overlap this box, as bits, the lowest slot lowest; empty slots never do.
  // Which boxes overlap is hard to predict, so every slot is tested, without branching.
  unsigned OverlappingSlots(const Node& node) const {
    static_assert(BoxTree::kNodeCapacity == 5);
    const SlotPairTest pairs = (OverlapsOfPair(node, 0) & SlotPairTest{1, 2}) |
                               (OverlapsOfPair(node, 2) & SlotPairTest{4, 8});
    const unsigned last = BoxesOverlap(node.Box(4), box_) ? 1U << 4 : 0U;
    return static_cast<unsigned>(pairs[0] | pairs[1]) | last;
  }

 private:
  static SlotPair PairAt(const Node::Side& side, std::size_t slot) {
    SlotPair pair;
    std::memcpy(&pair, &side[slot], sizeof(pair));
    return pair;
  }

  // As CommonExtents along the axis: std::min(high, boxHigh) - std::max(low, boxLow).
  SlotPair CommonExtents(const Node& node, std::size_t slot, std::size_t axis) const {
    const SlotPair low = PairAt(node.sides[axis], slot);
    const SlotPair high = PairAt(node.sides[axis + 3], slot);
    const SlotPair& boxLow = sides_[axis];
    const SlotPair& boxHigh = sides_[axis + 3];
    return (boxHigh < high ? boxHigh : high) - (low < boxLow ? boxLow : low);
  }

  // All bits set for a slot whose box overlaps this box, none for another.
  SlotPairTest OverlapsOfPair(const Node& node, std::size_t slot) const {
    const SlotPair x = CommonExtents(node, slot, 0);
    const SlotPair y = CommonExtents(node, slot, 1);
    const SlotPair z = CommonExtents(node, slot, 2);
    // std::min(std::min(x, y), z)
    const SlotPair xy = y < x ? y : x;
    const SlotPair least = z < xy ? z : xy;
    return -least < kNullLength;
  }

  MX_BOX_t box_;
  std::array<SlotPair, 6> sides_;
};

// Every leaf lies at the same depth, so a walk that takes the tree one level at a time, each level
// in slot order, meets the leaves in depth-first order. It knows the nodes that it reads next well
// before it reads them, and asks for them ahead: in a large tree most of them are not in the cache.
void AppendOverlaps(const BoxTree& tree, const MX_BOX_t& box, std::vector<int>& ids) {
  // Nodes asked for further ahead would leave the cache before they are read.
  constexpr std::size_t kReadAhead = 8;
  const PairedBox paired(box);
  ReachedNodes nodes;
  nodes.Add(tree.Root());
  for (std::size_t levelStart = 0; levelStart < nodes.Size();) {
    const std::size_t levelEnd = nodes.Size();
    for (std::size_t at = levelStart; at < levelEnd; ++at) {
      if (at + kReadAhead < nodes.Size()) nodes[at + kReadAhead].Prefetch();
      const Node& node = nodes[at];
      for (unsigned slots = paired.OverlappingSlots(node); slots != 0; slots &= slots - 1) {
        const auto slot = static_cast<std::size_t>(std::countr_zero(slots));
        if (node.IsLeaf()) {
          ids.push_back(node.ItemId(slot));
          continue;
        }
        const Node& child = tree.Child(node, slot);
        if (nodes.Size() <= at + kReadAhead) child.Prefetch();
        nodes.Add(child);
      }
    }
    levelStart = levelEnd;
  }
}

void AppendAll(const BoxTree& tree, const Node& node, std::vector<int>& ids) {
  for (std::size_t slot = 0; slot < node.count; ++slot) {
    if (node.IsLeaf()) {
      ids.push_back(node.ItemId(slot));
    } else {
      AppendAll(tree, tree.Child(node, slot), ids);
    }
  }
}

void AppendClusters(const BoxTree& tree, const Node& node, int level,
                    std::vector<std::vector<int>>& groups) {
  if (node.IsLeaf()) {
    AppendAll(tree, node, groups.emplace_back());
    return;
  }
  for (std::size_t slot = 0; slot < node.count; ++slot) {
    if (node.level > level) {
      AppendClusters(tree, tree.Child(node, slot), level, groups);
    } else {
      AppendAll(tree, tree.Child(node, slot), groups.emplace_back());
    }
  }
}

}  // namespace

void BoxTree::FindOverlapsOfBox(const MX_BOX_t& box, std::vector<int>& ids,
                                double tolerance) const {
  ids.clear();
  AppendOverlaps(*this, tolerance > 0.0 ? GrownBox(box, tolerance) : box, ids);
}

bool BoxTree::FindOverlapsOfItem(int id, std::vector<int>& ids, double tolerance) const {
  ids.clear();
  MX_BOX_t box{};
  if (!AskItemBox(id, box)) return false;
  FindOverlapsOfBox(box, ids, tolerance);
  std::erase(ids, id);
  return true;
}

bool BoxTree::FindOverlapsOfItemSet(int id, std::set<int>& ids, double tolerance) const {
  std::vector<int> found;
  const bool isItem = FindOverlapsOfItem(id, found, tolerance);
  ids = std::set<int>(found.begin(), found.end());
  return isItem;
}

void BoxTree::FindItemsInDistanceBandOfBox(const MX_BOX_t& box, std::vector<int>& ids,
                                           double distance, double tolerance) const {
  const double outer = distance + tolerance;
  const double inner = distance - tolerance;
  const auto reachesBand = [&](const MX_BOX_t& other) {
    return MinDistanceSquaredBoxBox(box, other) < outer * outer &&
           (inner < 0.0 || MaxDistanceSquaredBoxBox(box, other) > inner * inner);
  };

  ids.clear();
  std::vector<const Node*> pending{&Root()};
  while (!pending.empty()) {
    const Node& node = *pending.back();
    pending.pop_back();
    for (std::size_t slot = 0; slot < node.count; ++slot) {
      if (!reachesBand(node.Box(slot))) continue;
      if (node.IsLeaf()) {
        ids.push_back(node.ItemId(slot));
      } else {
        pending.push_back(&Child(node, slot));
      }
    }
  }
}

bool BoxTree::FindItemsInDistanceBandOfItem(int id, std::vector<int>& ids, double distance,
                                            double tolerance) const {
  ids.clear();
  MX_BOX_t box{};
  if (!AskItemBox(id, box)) return false;
  FindItemsInDistanceBandOfBox(box, ids, distance, tolerance);
  std::erase(ids, id);
  return true;
}

void BoxTree::CollectItemIds(std::vector<int>& ids) const { AppendAll(*this, Root(), ids); }

bool BoxTree::ClusterItems(int level, std::vector<std::vector<int>>& groups) const {
  groups.clear();
  if (level < 0) return false;
  AppendClusters(*this, Root(), level, groups);
  return true;
}

}  // namespace mendrix
