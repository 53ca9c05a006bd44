/*
 * Walks box trees with explicit stacks instead of recursion, dropping whatever the boxes show to
 * be out of reach. The clash search holds pairs of entry runs, one from each tree, and opens both
 * sides until two leaf entries face each other. The nearest search goes depth first into the
 * closest child and tightens its bound with each item it accepts, which prunes the nodes still
 * waiting. TreeClosest runs that search and empties its heap into a sorted list.
 */
#include "core/util/boxtree/searches.h"

#include <array>
#include <utility>

#include "core/util/bounds/aligned_box.h"
#include "core/util/sort/sort.h"

namespace mendrix {
namespace {

using Node = BoxTree::Node;

// Some of a node's entries, in slot order.
struct EntryRun {
  // A half-open range, first up to but not including end. It points into the tree, which must
  // therefore stay unchanged during the search.
  const Node* node;
  std::size_t first;
  std::size_t end;
};

EntryRun AllEntries(const Node& node) { return {&node, 0, node.count}; }

// An item stands for itself while the other tree is still being descended.
EntryRun EntriesUnder(const BoxTree& tree, const Node& node, std::size_t slot) {
  // Trees of different heights meet this way: item 3 of a leaf stays as the run 3 to 4 while the
  // other side moves on to its child's entries.
  return node.IsLeaf() ? EntryRun{&node, slot, slot + 1} : AllEntries(tree.Child(node, slot));
}

// Good for a single Run, because bound_ only shrinks and is not reset.
class ClosestSearch {
 public:
  ClosestSearch(const BoxTree& tree, const MX_VECTOR_t& point, double maxDistance, double tolerance,
                MaxHeap& found, VHL_TreeClosestEval* evaluator)
      : tree_(tree),
        point_(point),
        tolerance_(tolerance),
        bound_(maxDistance + tolerance),
        found_(found),
        evaluator_(evaluator) {}

  bool Run() {
    pending_.push_back({&tree_.Root(), 0.0});
    while (!pending_.empty()) {
      const auto [node, distance] = pending_.back();
      pending_.pop_back();
      // The bound may have shrunk since this node was pushed, so it is tested again here.
      if (distance > bound_) continue;
      if (!node->IsLeaf()) {
        QueueChildrenNearestLast(*node);
        continue;
      }
      for (std::size_t slot = 0; slot < node->count; ++slot) {
        if (!Measure(node->ItemId(slot), node->Box(slot))) return false;
      }
    }
    return true;
  }

 private:
  struct Pending {
    const Node* node;
    double distance;
  };

  // A child at or beyond the bound is overwritten by the next one, as count does not advance. With
  // distances 5, 1 and 3 and a bound of 4, the 3 is pushed first and the 1 last, so the nearest is
  // popped next.
  void QueueChildrenNearestLast(const Node& node) {
    std::array<double, BoxTree::kNodeCapacity> distances{};
    std::array<int, BoxTree::kNodeCapacity> slots{};
    std::size_t count = 0;
    for (std::size_t slot = 0; slot < node.count; ++slot) {
      distances[count] = SignedDistancePointBox(node.Box(slot), point_);
      slots[count] = static_cast<int>(slot);
      if (distances[count] < bound_) ++count;
    }
    SortSmallWithCompanion(static_cast<int>(count), distances.data(), slots.data());
    while (count-- > 0) {
      const Node& child = tree_.Child(node, static_cast<std::size_t>(slots[count]));
      pending_.push_back({&child, distances[count]});
    }
  }

  // False means only that the evaluator aborted; an item too far away still returns true. The
  // evaluator is called just for items whose box is within the bound.
  bool Measure(int id, const MX_BOX_t& box) {
    if (!evaluator_) {
      Offer(id, SignedDistancePointBox(box, point_), MaxDistancePointBox(box, point_));
    } else if (MinDistancePointBox(box, point_) < bound_) {
      double nearDistance = 0.0;
      double farDistance = 0.0;
      if (!evaluator_->Evaluate(id, nearDistance, farDistance)) return false;
      Offer(id, nearDistance, farDistance);
    }
    return true;
  }

  void Offer(int id, double nearDistance, double farDistance) {
    if (!(nearDistance < bound_)) return;
    found_.Push(id, nearDistance);
    // The nearest item is no farther than farDistance, so nothing beyond that plus the tolerance
    // can qualify. With a tolerance of 0.5, an item between 2 and 3 away lowers a bound of 10 to
    // 3.5, and an earlier hit at 4 is then popped.
    bound_ = std::min(bound_, farDistance + tolerance_);
    while (!found_.Empty() && found_.TopKey() > bound_) found_.Pop();
  }

  const BoxTree& tree_;
  MX_VECTOR_t point_;
  double tolerance_;
  double bound_;  // nothing farther away can be an answer
  MaxHeap& found_;
  VHL_TreeClosestEval* evaluator_;
  std::vector<Pending> pending_;
};

}  // namespace

bool TreeTreeClash(const BoxTree& treeA, const BoxTree& treeB, std::vector<int>& idsA,
                   std::vector<int>& idsB, double tolerance, VHL_TreeTreeClashEval* evaluator) {
  std::vector pending{std::pair{AllEntries(treeA.Root()), AllEntries(treeB.Root())}};
  while (!pending.empty()) {
    // Copies the pair, since pop_back destroys the original and emplace_back below may move the
    // rest.
    const auto [runA, runB] = pending.back();
    pending.pop_back();
    const Node& nodeA = *runA.node;
    const Node& nodeB = *runB.node;
    for (std::size_t a = runA.first; a < runA.end; ++a) {
      for (std::size_t b = runB.first; b < runB.end; ++b) {
        if (!BoxesOverlap(nodeA.Box(a), nodeB.Box(b), tolerance)) continue;
        if (!nodeA.IsLeaf() || !nodeB.IsLeaf()) {
          pending.emplace_back(EntriesUnder(treeA, nodeA, a), EntriesUnder(treeB, nodeB, b));
          continue;
        }
        const int idA = nodeA.ItemId(a);
        const int idB = nodeB.ItemId(b);
        // With an evaluator this starts as false, so a pair counts only if the evaluator sets it.
        bool accept = evaluator == nullptr;
        if (evaluator && !evaluator->Evaluate(idA, idB, tolerance, accept)) return false;
        if (!accept) continue;
        idsA.push_back(idA);
        idsB.push_back(idB);
      }
    }
  }
  return true;
}

bool TreeClosestSearch(const BoxTree& tree, const MX_VECTOR_t& point, double maxDistance,
                       double tolerance, MaxHeap& found, VHL_TreeClosestEval* evaluator) {
  found.Clear();
  return ClosestSearch(tree, point, maxDistance, tolerance, found, evaluator).Run();
}

bool TreeClosest(const BoxTree& tree, const MX_VECTOR_t& point, std::vector<int>& ids,
                 double& distance, double maxDistance, double tolerance,
                 VHL_TreeClosestEval* evaluator) {
  // Set before the search, so an abort leaves no ids and a distance of maxDistance.
  ids.clear();
  distance = maxDistance;
  MaxHeap found;
  if (!TreeClosestSearch(tree, point, maxDistance, tolerance, found, evaluator)) return false;
  ids.resize(found.Size());
  // The heap gives up its farthest item first, so ids is filled from the back. With keys 1, 2 and
  // 4, the 4 goes to position 2, and distance ends as 1.
  for (; !found.Empty(); found.Pop()) {
    ids[found.Size() - 1] = found.TopId();
    distance = found.TopKey();
  }
  return true;
}

}  // namespace mendrix
