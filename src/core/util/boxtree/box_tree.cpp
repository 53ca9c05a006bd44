// Inserting into and removing from a BoxTree.
#include "core/util/boxtree/box_tree.h"

#include <algorithm>
#include <cmath>

#include "core/util/boxtree/placement.h"
#include "kernel/values/box.h"

namespace mendrix {
namespace {

using Node = BoxTree::Node;

// Measures the box as the segment between its two corners, so an infinite or NaN coordinate makes
// the length non-finite.
bool IsFinite(const MX_BOX_t& box) { return std::isfinite(SegmentLength(box)); }

// The largest overshoot over the six sides must stay under kNullLength. RemoveUnder skips the
// subtrees that fail this, as they cannot hold the item's box.
bool Encloses(const MX_BOX_t& outer, const MX_BOX_t& inner) {
  const MX_VECTOR_t below = MinCorner(outer) - MinCorner(inner);
  const MX_VECTOR_t above = MaxCorner(inner) - MaxCorner(outer);
  return std::max({below.x, below.y, below.z, above.x, above.y, above.z}) < kNullLength;
}

void Append(Node& node, const MX_BOX_t& box, std::uint32_t ref) {
  node.SetBox(node.count, box);
  node.refs[node.count] = ref;
  ++node.count;
}

// The later entries move down into the slot.
void TakeOut(Node& node, std::size_t slot) {
  // Sides and refs both move while count still includes the removed entry. Lowering it then makes
  // it name the vacated last slot, which must become kNoBox again because scans test empty slots
  // too. With count 4 and slot 1, entries 2 and 3 move to 1 and 2, and slot 3 is cleared.
  for (Node::Side& side : node.sides) {
    std::copy(side.begin() + slot + 1, side.begin() + node.count, side.begin() + slot);
  }
  std::copy(node.refs.begin() + slot + 1, node.refs.begin() + node.count, node.refs.begin() + slot);
  --node.count;
  node.SetBox(node.count, BoxTree::kNoBox);
  node.refs[node.count] = 0;
}

}  // namespace

// NewNode uses nodes_ and freeNodes_, which are already constructed because they are declared
// before root_.
BoxTree::BoxTree(int behaviourVersion) : behaviourVersion_(behaviourVersion), root_(NewNode(0)) {}

BoxTree::NodeIndex BoxTree::NewNode(int level) {
  NodeIndex index = 0;
  if (freeNodes_.empty()) {
    index = static_cast<NodeIndex>(nodes_.size());
    nodes_.emplace_back();
  } else {
    index = freeNodes_.back();
    freeNodes_.pop_back();
    nodes_[index] = {};
  }
  nodes_[index].level = static_cast<std::uint8_t>(level);
  return index;
}

void BoxTree::FreeNode(NodeIndex index) { freeNodes_.push_back(index); }

MX_BOX_t BoxTree::Bounds(NodeIndex index) const {
  const Node& node = nodes_[index];
  MX_BOX_t bounds = node.Box(0);
  for (std::size_t slot = 1; slot < node.count; ++slot) UniteBoxes(bounds, node.Box(slot));
  return bounds;
}

bool BoxTree::Insert(int id, const MX_BOX_t& box) {
  // The emplace comes last so that a refused id or box leaves no record; it also stops a duplicate
  // before the tree is touched.
  if (id == NoItemId || !IsFinite(box) || !itemBoxes_.emplace(id, box).second) return false;
  InsertAtLevel({.box = box, .ref = static_cast<std::uint32_t>(id)}, 0);
  return true;
}

// Only a split of the root makes the tree taller: the old root and its sibling become the two
// entries of a new one. The level must not exceed the root's, or the descent would never meet it.
void BoxTree::InsertAtLevel(const Entry& entry, int level) {
  const NodeIndex sibling = InsertUnder(root_, entry, level);
  if (sibling == kNoNode) return;
  const NodeIndex oldRoot = root_;
  root_ = NewNode(At(oldRoot).level + 1);
  Append(At(root_), Bounds(oldRoot), oldRoot);
  Append(At(root_), Bounds(sibling), sibling);
}

BoxTree::NodeIndex BoxTree::InsertUnder(NodeIndex index, const Entry& entry, int level) {
  if (At(index).level == level) return AddOrSplit(index, entry);

  std::size_t slot = 0;
  NodeIndex child = 0;
  {
    const Node& node = At(index);
    // Choosing the child takes a while: meanwhile the start of each is fetched.
    for (std::size_t candidate = 0; candidate < node.count; ++candidate) {
      __builtin_prefetch(&At(node.refs[candidate]));
    }
    slot = ChooseSubtree(node, entry.box, behaviourVersion_);
    child = node.refs[slot];
  }
  const NodeIndex sibling = InsertUnder(child, entry, level);
  // The pool may have grown, and moved, meanwhile.
  Node& node = At(index);
  if (sibling == kNoNode) {
    MX_BOX_t grown = node.Box(slot);
    UniteBoxes(grown, entry.box);
    node.SetBox(slot, grown);
    return kNoNode;
  }
  // The split moved some of the child's entries to the sibling, so the child's box is measured
  // afresh. Adding the sibling may split this node in turn.
  node.SetBox(slot, Bounds(child));
  return AddOrSplit(index, {.box = Bounds(sibling), .ref = sibling});
}

BoxTree::NodeIndex BoxTree::AddOrSplit(NodeIndex index, const Entry& entry) {
  if (At(index).count < kNodeCapacity) {
    Append(At(index), entry.box, entry.ref);
    return kNoNode;
  }
  // The sibling is made first because NewNode may move the pool and leave an earlier reference
  // dangling.
  const NodeIndex sibling = NewNode(At(index).level);
  Node& node = At(index);

  std::array<MX_BOX_t, kOverfullCount> boxes;
  std::array<std::uint32_t, kOverfullCount> refs;
  for (std::size_t slot = 0; slot < kNodeCapacity; ++slot) boxes[slot] = node.Box(slot);
  std::copy(node.refs.begin(), node.refs.end(), refs.begin());
  boxes.back() = entry.box;
  refs.back() = entry.ref;
  node = {.level = node.level};

  const NodeSplit split = ChooseSplit(boxes, node.IsLeaf(), behaviourVersion_);
  for (std::size_t i = 0; i < kOverfullCount; ++i) {
    const std::size_t taken = split.order[i];
    Append(i < split.firstCount ? node : At(sibling), boxes[taken], refs[taken]);
  }
  return sibling;
}

// Boxes of neighbouring entries may overlap, so several children can enclose the item's box; a
// fruitless descent goes on to the next slot.
bool BoxTree::RemoveUnder(NodeIndex index, int id, const MX_BOX_t& box,
                          std::vector<NodeIndex>& orphans) {
  Node& node = At(index);
  for (std::size_t slot = 0; slot < node.count; ++slot) {
    if (node.IsLeaf()) {
      if (node.ItemId(slot) != id) continue;
      TakeOut(node, slot);
      return true;
    }
    const NodeIndex child = node.refs[slot];
    if (!Encloses(node.Box(slot), box) || !RemoveUnder(child, id, box, orphans)) continue;
    if (At(child).count < 2) {
      TakeOut(node, slot);
      orphans.push_back(child);
    } else {
      node.SetBox(slot, Bounds(child));
    }
    return true;
  }
  return false;
}

bool BoxTree::Remove(int id) {
  const auto item = itemBoxes_.find(id);
  if (item == itemBoxes_.end()) return false;
  std::vector<NodeIndex> orphans;
  RemoveUnder(root_, id, item->second, orphans);
  itemBoxes_.erase(item);

  for (const NodeIndex orphan : orphans) {
    const Node& node = At(orphan);
    // The entry is copied before its node is freed, since the insertion may reuse that node or
    // move the pool. It goes back at the orphan's own level: a leaf left alone in a level 1 node
    // lands in another level 1 node, so all leaves keep one depth.
    const Entry only{.box = node.Box(0), .ref = node.refs[0]};
    const bool holdsOne = node.count > 0;
    const int level = node.level;
    FreeNode(orphan);
    if (holdsOne) InsertAtLevel(only, level);
  }
  // Tested after the reinsertions, as they may have given the root a second child again.
  if (Root().count == 1 && !Root().IsLeaf()) {
    const NodeIndex only = Root().refs[0];
    FreeNode(root_);
    root_ = only;
  }
  return true;
}

void BoxTree::Clear() {
  nodes_.clear();
  nodes_.shrink_to_fit();
  // Must precede NewNode, which would otherwise hand out an old index into the emptied pool.
  freeNodes_.clear();
  root_ = NewNode(0);
  itemBoxes_.clear();
}

bool BoxTree::AskItemBox(int id, MX_BOX_t& box) const {
  const auto item = itemBoxes_.find(id);
  box = item == itemBoxes_.end() ? MX_BOX_t{} : item->second;
  return item != itemBoxes_.end();
}

}  // namespace mendrix
