/*
 * Builds a balanced binary tree over the usable boxes by splitting the items at the median of
 * their middles, along the axis on which these spread most. Nodes are stored depth first, a parent
 * ahead of its first subtree and that ahead of its second, which the searches in the header rely
 * on.
 */
#include "geometry/box_tree.h"

namespace standin {

BoxTree::BoxTree(const std::vector<Box>& boxes) {
  std::vector<int> items;
  for (int item = 0; item < std::ssize(boxes); ++item) {
    const Box& box = boxes[item];
    if (!box.IsEmpty() && IsFinite(box.low) && IsFinite(box.high)) items.push_back(item);
  }
  if (items.empty()) return;
  // Each level sorts by the middles of the boxes, so they are found once.
  std::vector<Vec3> middles(boxes.size());
  for (int item : items) middles[item] = boxes[item].Middle();
  // A binary tree with n leaves has 2n - 1 nodes, so 5 items need 9.
  nodes_.reserve(2 * items.size() - 1);
  Build(boxes, middles, items.data(), items.data() + items.size());
}

void BoxTree::Build(const std::vector<Box>& boxes, const std::vector<Vec3>& middles, int* first,
                    int* last) {
  const std::size_t node = nodes_.size();
  if (last - first == 1) {
    nodes_.push_back({.box = boxes[*first], .item = *first});
    return;
  }
  Box bounds, spanned;
  for (const int* item = first; item != last; ++item) {
    bounds.Add(boxes[*item]);
    spanned.Add(middles[*item]);
  }
  nodes_.push_back({.box = bounds});

  const Vec3 spread = spanned.high - spanned.low;
  const int axis = spread.x >= std::max(spread.y, spread.z) ? 0 : spread.y >= spread.z ? 1 : 2;
  // The item number breaks ties, so equal middles still have a definite order.
  const auto key = [&](int item) { return std::pair(middles[item][axis], item); };
  int* const median = first + (last - first) / 2;
  std::nth_element(first, median, last, [&](int a, int b) { return key(a) < key(b); });
  Build(boxes, middles, first, median);
  // The second child's place is known only once the whole first subtree has been appended.
  nodes_[node].secondChild = static_cast<int>(nodes_.size());
  Build(boxes, middles, median, last);
}

}  // namespace standin
