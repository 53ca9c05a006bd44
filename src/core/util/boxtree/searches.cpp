#include "core/util/boxtree/searches.h"

#include <array>
#include <span>
#include <utility>

#include "core/util/bounds/aligned_box.h"
#include "core/util/sort/sort.h"

namespace mendrix {
namespace {

using Entry = BoxTree::Entry;
using Node = BoxTree::Node;

// An item stands for itself while the other tree is still being descended.
std::span<const Entry> EntriesUnder(const Entry& entry) {
  return entry.child ? entry.child->Entries() : std::span(&entry, 1);
}

class ClosestSearch {
 public:
  ClosestSearch(const MX_VECTOR_t& point, double maxDistance, double tolerance, MaxHeap& found,
                VHL_TreeClosestEval* evaluator)
      : point_(point),
        tolerance_(tolerance),
        bound_(maxDistance + tolerance),
        found_(found),
        evaluator_(evaluator) {}

  bool Run(const Node& root) {
    pending_.push_back({&root, 0.0});
    while (!pending_.empty()) {
      const auto [node, distance] = pending_.back();
      pending_.pop_back();
      if (distance > bound_) continue;
      if (!node->IsLeaf()) {
        QueueChildrenNearestLast(*node);
        continue;
      }
      for (const Entry& item : node->Entries()) {
        if (!Measure(item)) return false;
      }
    }
    return true;
  }

 private:
  struct Pending {
    const Node* node;
    double distance;
  };

  void QueueChildrenNearestLast(const Node& node) {
    std::array<double, BoxTree::kNodeCapacity> distances{};
    std::array<int, BoxTree::kNodeCapacity> slots{};
    std::size_t count = 0;
    for (std::size_t slot = 0; slot < node.count; ++slot) {
      distances[count] = SignedDistancePointBox(node.slots[slot].box, point_);
      slots[count] = static_cast<int>(slot);
      if (distances[count] < bound_) ++count;
    }
    SortSmallWithCompanion(static_cast<int>(count), distances.data(), slots.data());
    while (count-- > 0) {
      const Entry& entry = node.slots[static_cast<std::size_t>(slots[count])];
      pending_.push_back({entry.child.get(), distances[count]});
    }
  }

  bool Measure(const Entry& item) {
    if (!evaluator_) {
      Offer(item.id, SignedDistancePointBox(item.box, point_),
            MaxDistancePointBox(item.box, point_));
    } else if (MinDistancePointBox(item.box, point_) < bound_) {
      double nearDistance = 0.0;
      double farDistance = 0.0;
      if (!evaluator_->Evaluate(item.id, nearDistance, farDistance)) return false;
      Offer(item.id, nearDistance, farDistance);
    }
    return true;
  }

  void Offer(int id, double nearDistance, double farDistance) {
    if (!(nearDistance < bound_)) return;
    found_.Push(id, nearDistance);
    bound_ = std::min(bound_, farDistance + tolerance_);
    while (!found_.Empty() && found_.TopKey() > bound_) found_.Pop();
  }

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
  std::vector pending{std::pair{treeA.Root().Entries(), treeB.Root().Entries()}};
  while (!pending.empty()) {
    const auto [entriesA, entriesB] = pending.back();
    pending.pop_back();
    for (const Entry& a : entriesA) {
      for (const Entry& b : entriesB) {
        if (!BoxesOverlap(a.box, b.box, tolerance)) continue;
        if (a.child || b.child) {
          pending.emplace_back(EntriesUnder(a), EntriesUnder(b));
          continue;
        }
        bool accept = evaluator == nullptr;
        if (evaluator && !evaluator->Evaluate(a.id, b.id, tolerance, accept)) return false;
        if (!accept) continue;
        idsA.push_back(a.id);
        idsB.push_back(b.id);
      }
    }
  }
  return true;
}

bool TreeClosestSearch(const BoxTree& tree, const MX_VECTOR_t& point, double maxDistance,
                       double tolerance, MaxHeap& found, VHL_TreeClosestEval* evaluator) {
  found.Clear();
  return ClosestSearch(point, maxDistance, tolerance, found, evaluator).Run(tree.Root());
}

bool TreeClosest(const BoxTree& tree, const MX_VECTOR_t& point, std::vector<int>& ids,
                 double& distance, double maxDistance, double tolerance,
                 VHL_TreeClosestEval* evaluator) {
  ids.clear();
  distance = maxDistance;
  MaxHeap found;
  if (!TreeClosestSearch(tree, point, maxDistance, tolerance, found, evaluator)) return false;
  ids.resize(found.Size());
  for (; !found.Empty(); found.Pop()) {
    ids[found.Size() - 1] = found.TopId();
    distance = found.TopKey();
  }
  return true;
}

}  // namespace mendrix
