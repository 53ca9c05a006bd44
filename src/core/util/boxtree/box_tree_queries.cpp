// The queries of a BoxTree that need nothing but its boxes.
#include <array>
#include <bit>
#include <span>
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

// Every leaf lies at the same depth, so a walk that takes the tree one level at a time, each level
// in slot order, meets the leaves in depth-first order. It knows the nodes that it reads next well
// before it reads them, and asks for them ahead: in a large tree most of them are not in the cache.
void AppendOverlaps(const BoxTree& tree, const MX_BOX_t& box, std::vector<int>& ids) {
  // Nodes asked for further ahead would leave the cache before they are read.
  constexpr std::size_t kReadAhead = 8;
  ReachedNodes nodes;
  nodes.Add(tree.Root());
  for (std::size_t levelStart = 0; levelStart < nodes.Size();) {
    const std::size_t levelEnd = nodes.Size();
    for (std::size_t at = levelStart; at < levelEnd; ++at) {
      if (at + kReadAhead < nodes.Size()) nodes[at + kReadAhead].Prefetch();
      const Node& node = nodes[at];
      // Which boxes overlap is hard to predict, so every slot is tested without branching, and
      // the slots that do are then taken lowest first.
      unsigned overlapping = 0;
      for (std::size_t slot = 0; slot < BoxTree::kNodeCapacity; ++slot) {
        overlapping |= (BoxesOverlap(node.boxes[slot], box) ? 1U : 0U) << slot;
      }
      for (; overlapping != 0; overlapping &= overlapping - 1) {
        const auto slot = static_cast<std::size_t>(std::countr_zero(overlapping));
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
      if (!reachesBand(node.boxes[slot])) continue;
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
