// The library's spatial index: a dynamic R*-tree of axis-aligned boxes, each under an id.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <set>
#include <unordered_map>
#include <vector>

#include <vormel/types.h>

#include "core/util/boxtree/large_page_allocator.h"

namespace mendrix {

// The one value that is never an item's id.
inline constexpr int NoItemId = static_cast<int>(0x8203107bU);

class BoxTree {
 public:
  static constexpr std::size_t kNodeCapacity = 5;

  // Nodes live in one pool and name each other by their place in it.
  using NodeIndex = std::uint32_t;

  // A box that overlaps nothing, not even another such box; it fills the empty slots of a node, so
  // that a scan can test every slot without first asking how many are in use.
  static constexpr double kNoExtent = std::numeric_limits<double>::infinity();
  static constexpr MX_BOX_t kNoBox{kNoExtent,  kNoExtent,  kNoExtent,
                                   -kNoExtent, -kNoExtent, -kNoExtent};

  // A scan reads a node's boxes and the references of the entries it takes, so those lie together,
  // in few cache lines. The boxes are kept side by side: each of their six sides, in the order of
  // the fields of MX_BOX_t, over all the slots, so that a scan tests several slots at once.
  struct Node {
    using Side = std::array<double, kNodeCapacity>;

    bool IsLeaf() const { return level == 0; }
    // Asks for the whole node to be brought into the cache, ahead of its scan.
    void Prefetch() const {
      constexpr std::size_t kCacheLine = 64;
      const auto* bytes = reinterpret_cast<const char*>(this);
      for (std::size_t offset = 0; offset < sizeof(Node); offset += kCacheLine) {
        __builtin_prefetch(bytes + offset);
      }
    }
    MX_BOX_t Box(std::size_t slot) const {
      return {sides[0][slot], sides[1][slot], sides[2][slot],
              sides[3][slot], sides[4][slot], sides[5][slot]};
    }
    void SetBox(std::size_t slot, const MX_BOX_t& box) {
      sides[0][slot] = box.xmin;
      sides[1][slot] = box.ymin;
      sides[2][slot] = box.zmin;
      sides[3][slot] = box.xmax;
      sides[4][slot] = box.ymax;
      sides[5][slot] = box.zmax;
    }
    // In a leaf.
    int ItemId(std::size_t slot) const { return static_cast<int>(refs[slot]); }

    // In a leaf each entry's item id, in any other node each entry's child.
    std::array<std::uint32_t, kNodeCapacity> refs{};
    std::uint8_t count = 0;
    std::uint8_t level = 0;  // the height above the leaves
    // In any other node than a leaf, each box bounds the entries of its child. Empty slots hold
    // kNoBox.
    std::array<Side, 6> sides{EmptySide(kNoExtent),  EmptySide(kNoExtent),  EmptySide(kNoExtent),
                              EmptySide(-kNoExtent), EmptySide(-kNoExtent), EmptySide(-kNoExtent)};

   private:
    static constexpr Side EmptySide(double value) {
      Side side{};
      side.fill(value);
      return side;
    }
  };

  // The version decides the tree's shape, and so the order in which queries give their items.
  explicit BoxTree(int behaviourVersion);

  int Version() const { return behaviourVersion_; }
  // The nodes are valid until the tree next changes.
  const Node& Root() const { return nodes_[root_]; }
  // The node under an entry of a node that is not a leaf.
  const Node& Child(const Node& node, std::size_t slot) const { return nodes_[node.refs[slot]]; }

  // False, with nothing changed, for an id already there, for NoItemId and for a box not finite.
  bool Insert(int id, const MX_BOX_t& box);
  // False for an id that is not there.
  bool Remove(int id);
  void Clear();

  // False, with a zero box, for an id that is not there.
  bool AskItemBox(int id, MX_BOX_t& box) const;

  // Every query empties its output first. Those about an item leave that item out, and are false
  // when it is not in the tree.
  //
  // The items whose boxes touch the given one, grown by tolerance when that is positive.
  void FindOverlapsOfBox(const MX_BOX_t& box, std::vector<int>& ids, double tolerance) const;
  bool FindOverlapsOfItem(int id, std::vector<int>& ids, double tolerance) const;
  bool FindOverlapsOfItemSet(int id, std::set<int>& ids, double tolerance) const;

  // The items whose boxes may hold a point at distance +- tolerance from a point of the given box.
  void FindItemsInDistanceBandOfBox(const MX_BOX_t& box, std::vector<int>& ids, double distance,
                                    double tolerance) const;
  bool FindItemsInDistanceBandOfItem(int id, std::vector<int>& ids, double distance,
                                     double tolerance) const;

  // Appends every id, depth first.
  void CollectItemIds(std::vector<int>& ids) const;

  // Groups the items by subtree: one group per leaf for levels 0 and 1, per node of the level below
  // for a higher one. False for a negative level.
  bool ClusterItems(int level, std::vector<std::vector<int>>& groups) const;

 private:
  // An entry on its way into a node: an item's id and box, or a subtree and its bounds.
  struct Entry {
    MX_BOX_t box;
    std::uint32_t ref;
  };

  Node& At(NodeIndex index) { return nodes_[index]; }
  NodeIndex NewNode(int level);
  void FreeNode(NodeIndex index);
  MX_BOX_t Bounds(NodeIndex index) const;

  static constexpr NodeIndex kNoNode = UINT32_MAX;

  void InsertAtLevel(const Entry& entry, int level);
  // Add the entry to a node of the given level at or under the node at index, or to that node. Both
  // return the new sibling of the node at index when that had to split, or else kNoNode.
  NodeIndex InsertUnder(NodeIndex index, const Entry& entry, int level);
  NodeIndex AddOrSplit(NodeIndex index, const Entry& entry);
  // Nodes left with fewer than two entries are cut off and listed, deepest first.
  bool RemoveUnder(NodeIndex index, int id, const MX_BOX_t& box, std::vector<NodeIndex>& orphans);

  int behaviourVersion_;
  std::vector<Node, LargePageAllocator<Node>> nodes_;
  std::vector<NodeIndex> freeNodes_;
  NodeIndex root_;
  std::unordered_map<int, MX_BOX_t> itemBoxes_;
};

}  // namespace mendrix
