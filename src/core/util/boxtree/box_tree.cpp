// Inserting into and removing from a BoxTree.
#include "core/util/boxtree/box_tree.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/util/boxtree/placement.h"
#include "kernel/values/box.h"

namespace mendrix {
namespace {

using Entry = BoxTree::Entry;
using Node = BoxTree::Node;

bool IsFinite(const MX_BOX_t& box) { return std::isfinite(SegmentLength(box)); }

bool Encloses(const MX_BOX_t& outer, const MX_BOX_t& inner) {
  const MX_VECTOR_t below = MinCorner(outer) - MinCorner(inner);
  const MX_VECTOR_t above = MaxCorner(inner) - MaxCorner(outer);
  return std::max({below.x, below.y, below.z, above.x, above.y, above.z}) < kNullLength;
}

MX_BOX_t Bounds(const Node& node) {
  MX_BOX_t bounds = node.slots[0].box;
  for (const Entry& entry : node.Entries()) UniteBoxes(bounds, entry.box);
  return bounds;
}

Entry EntryFor(std::unique_ptr<Node> child) {
  const MX_BOX_t bounds = Bounds(*child);
  return {.box = bounds, .child = std::move(child)};
}

void Append(Node& node, Entry entry) { node.slots[node.count++] = std::move(entry); }

Entry TakeOut(Node& node, std::size_t slot) {
  Entry taken = std::move(node.slots[slot]);
  for (; slot + 1 < node.count; ++slot) node.slots[slot] = std::move(node.slots[slot + 1]);
  node.slots[--node.count] = {};
  return taken;
}

// Returns the new sibling when the node was full and had to split.
std::unique_ptr<Node> AddOrSplit(Node& node, Entry entry, int version) {
  if (node.count < BoxTree::kNodeCapacity) {
    Append(node, std::move(entry));
    return nullptr;
  }
  auto sibling = std::make_unique<Node>();
  sibling->level = node.level;

  std::array<Entry, kOverfullCount> entries;
  std::move(node.slots.begin(), node.slots.end(), entries.begin());
  entries.back() = std::move(entry);
  node.count = 0;

  std::array<MX_BOX_t, kOverfullCount> boxes;
  for (std::size_t i = 0; i < kOverfullCount; ++i) boxes[i] = entries[i].box;
  const NodeSplit split = ChooseSplit(boxes, node.IsLeaf(), version);
  for (std::size_t i = 0; i < kOverfullCount; ++i) {
    Append(i < split.firstCount ? node : *sibling, std::move(entries[split.order[i]]));
  }
  return sibling;
}

// Adds entry to a node of the given level under this one; returns this node's new sibling, if any.
std::unique_ptr<Node> InsertUnder(Node& node, Entry&& entry, int level, int version) {
  if (node.level == level) return AddOrSplit(node, std::move(entry), version);

  const MX_BOX_t box = entry.box;
  Entry& chosen = node.slots[ChooseSubtree(node, box, version)];
  std::unique_ptr<Node> sibling = InsertUnder(*chosen.child, std::move(entry), level, version);
  if (!sibling) {
    UniteBoxes(chosen.box, box);
    return nullptr;
  }
  chosen.box = Bounds(*chosen.child);
  return AddOrSplit(node, EntryFor(std::move(sibling)), version);
}

// Nodes left with fewer than two entries are cut off and listed, deepest first.
bool RemoveUnder(Node& node, int id, const MX_BOX_t& box,
                 std::vector<std::unique_ptr<Node>>& orphans) {
  for (std::size_t slot = 0; slot < node.count; ++slot) {
    Entry& entry = node.slots[slot];
    if (node.IsLeaf()) {
      if (entry.id != id) continue;
      TakeOut(node, slot);
      return true;
    }
    if (!Encloses(entry.box, box) || !RemoveUnder(*entry.child, id, box, orphans)) continue;
    if (entry.child->count < 2) {
      orphans.push_back(TakeOut(node, slot).child);
    } else {
      entry.box = Bounds(*entry.child);
    }
    return true;
  }
  return false;
}

}  // namespace

BoxTree::BoxTree(int behaviourVersion) : behaviourVersion_(behaviourVersion) {}

bool BoxTree::Insert(int id, const MX_BOX_t& box) {
  if (id == NoItemId || !IsFinite(box) || !itemBoxes_.emplace(id, box).second) return false;
  InsertAtLevel({.box = box, .id = id}, 0);
  return true;
}

void BoxTree::InsertAtLevel(Entry entry, int level) {
  std::unique_ptr<Node> sibling = InsertUnder(root_, std::move(entry), level, behaviourVersion_);
  if (!sibling) return;
  auto oldRoot = std::make_unique<Node>(std::move(root_));
  root_ = Node{.level = oldRoot->level + 1};
  Append(root_, EntryFor(std::move(oldRoot)));
  Append(root_, EntryFor(std::move(sibling)));
}

bool BoxTree::Remove(int id) {
  const auto item = itemBoxes_.find(id);
  if (item == itemBoxes_.end()) return false;
  std::vector<std::unique_ptr<Node>> orphans;
  RemoveUnder(root_, id, item->second, orphans);
  itemBoxes_.erase(item);

  for (const std::unique_ptr<Node>& orphan : orphans) {
    if (orphan->count > 0) InsertAtLevel(TakeOut(*orphan, 0), orphan->level);
  }
  if (root_.count == 1 && !root_.IsLeaf()) {
    const Entry only = TakeOut(root_, 0);
    root_ = std::move(*only.child);
  }
  return true;
}

void BoxTree::Clear() {
  root_ = {};
  itemBoxes_.clear();
}

bool BoxTree::AskItemBox(int id, MX_BOX_t& box) const {
  const auto item = itemBoxes_.find(id);
  box = item == itemBoxes_.end() ? MX_BOX_t{} : item->second;
  return item != itemBoxes_.end();
}

}  // namespace mendrix
