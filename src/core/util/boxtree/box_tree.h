// The library's spatial index: a dynamic R*-tree of axis-aligned boxes, each under an id.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

// The one value that is never an item's id.
inline constexpr int NoItemId = static_cast<int>(0x8203107bU);

class BoxTree {
 public:
  static constexpr std::size_t kNodeCapacity = 5;

  struct Node;
  struct Entry {
    MX_BOX_t box{};
    int id = NoItemId;            // in a leaf
    std::unique_ptr<Node> child;  // in any other node; box bounds its entries
  };
  struct Node {
    bool IsLeaf() const { return level == 0; }
    std::span<const Entry> Entries() const { return {slots.data(), count}; }

    std::size_t count = 0;
    int level = 0;  // the height above the leaves
    std::array<Entry, kNodeCapacity> slots;
  };

  // The version decides the tree's shape, and so the order in which queries give their items.
  explicit BoxTree(int behaviourVersion);

  int Version() const { return behaviourVersion_; }
  const Node& Root() const { return root_; }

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
  void InsertAtLevel(Entry entry, int level);

  int behaviourVersion_;
  Node root_;
  std::unordered_map<int, MX_BOX_t> itemBoxes_;
};

}  // namespace mendrix
