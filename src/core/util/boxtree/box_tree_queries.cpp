// The queries of a BoxTree that need nothing but its boxes.
#include <vector>

#include "core/util/bounds/aligned_box.h"
#include "core/util/boxtree/box_tree.h"

namespace mendrix {
namespace {

using Entry = BoxTree::Entry;
using Node = BoxTree::Node;

void AppendOverlaps(const Node& node, const MX_BOX_t& box, std::vector<int>& ids) {
  for (const Entry& entry : node.Entries()) {
    if (!BoxesOverlap(entry.box, box)) continue;
    if (node.IsLeaf()) {
      ids.push_back(entry.id);
    } else {
      AppendOverlaps(*entry.child, box, ids);
    }
  }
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
