// The queries of a BoxTree that need nothing but its boxes.
#include <vector>

#include "core/util/bounds/aligned_box.h"
#include "core/util/boxtree/box_tree.h"

namespace mendrix {
namespace {

using Entry = BoxTree::Entry;
using Node = BoxTree::Node;

void Prefetch(const Node& node) {
  constexpr std::size_t kCacheLine = 64;
  const auto* bytes = reinterpret_cast<const char*>(&node);
  for (std::size_t offset = 0; offset < sizeof(Node); offset += kCacheLine) {
    __builtin_prefetch(bytes + offset);
  }
}

// A large tree does not fit the cache and its tests are hard to predict, so all of a node's entries
// are tested without branching, and their children are fetched together.
void AppendOverlaps(const Node& node, const MX_BOX_t& box, std::vector<int>& ids) {
  std::array<const Entry*, BoxTree::kNodeCapacity> slots{};
  std::size_t count = 0;
  for (const Entry& entry : node.Entries()) {
    slots[count] = &entry;
    count += BoxesOverlap(entry.box, box) ? 1 : 0;
  }
  const std::span hits(slots.data(), count);
  if (node.IsLeaf()) {
    for (const Entry* hit : hits) ids.push_back(hit->id);
    return;
  }
  for (const Entry* hit : hits) Prefetch(*hit->child);
  for (const Entry* hit : hits) AppendOverlaps(*hit->child, box, ids);
}

void AppendAll(const Node& node, std::vector<int>& ids) {
  for (const Entry& entry : node.Entries()) {
    if (node.IsLeaf()) {
      ids.push_back(entry.id);
    } else {
      AppendAll(*entry.child, ids);
    }
  }
}

void AppendClusters(const Node& node, int level, std::vector<std::vector<int>>& groups) {
  if (node.IsLeaf()) {
    AppendAll(node, groups.emplace_back());
    return;
  }
  for (const Entry& entry : node.Entries()) {
    if (node.level > level) {
      AppendClusters(*entry.child, level, groups);
    } else {
      AppendAll(*entry.child, groups.emplace_back());
    }
  }
}

}  // namespace

void BoxTree::FindOverlapsOfBox(const MX_BOX_t& box, std::vector<int>& ids,
                                double tolerance) const {
  ids.clear();
  AppendOverlaps(root_, tolerance > 0.0 ? GrownBox(box, tolerance) : box, ids);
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
  std::vector<const Node*> pending{&root_};
  while (!pending.empty()) {
    const Node& node = *pending.back();
    pending.pop_back();
    for (const Entry& entry : node.Entries()) {
      if (!reachesBand(entry.box)) continue;
      if (node.IsLeaf()) {
        ids.push_back(entry.id);
      } else {
        pending.push_back(entry.child.get());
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

void BoxTree::CollectItemIds(std::vector<int>& ids) const { AppendAll(root_, ids); }

bool BoxTree::ClusterItems(int level, std::vector<std::vector<int>>& groups) const {
  groups.clear();
  if (level < 0) return false;
  AppendClusters(root_, level, groups);
  return true;
}

}  // namespace mendrix
