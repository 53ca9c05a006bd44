// A hierarchy of boxes for overlap and nearest-first searches. Items are indices into the boxes.
#pragma once

#include <utility>
#include <vector>

#include "geometry/box.h"

namespace standin {

class BoxTree {
 public:
  BoxTree() = default;
  // Items whose box is empty or not finite are left out.
  explicit BoxTree(const std::vector<Box>& boxes);

  Box Bounds() const { return nodes_.empty() ? Box{} : nodes_[0].box; }

  // Calls visit(item) for each item whose box, like all boxes above it, passes accepts(box).
  template <class Accepts, class Visit>
  void ForEachWhere(Accepts&& accepts, Visit&& visit) const {
    if (!nodes_.empty()) Descend(0, accepts, visit);
  }

  template <class Visit>
  void ForEachOverlap(const Box& box, Visit&& visit) const {
    ForEachWhere([&](const Box& other) { return other.Overlaps(box); }, visit);
  }

  // Calls visit(item, otherItem) for boxes that come within `slack` of each other. Against itself
  // a tree gives each pair in both orders, and each item with itself.
  template <class Visit>
  void ForEachOverlappingPair(const BoxTree& other, double slack, Visit&& visit) const {
    SearchNearestPair(other, std::nextafter(slack, kInfinity), [&](int item, int otherItem) {
      visit(item, otherItem);
      return kInfinity;
    });
  }

  // Calls measure(item), nearer boxes first, for each item whose box is nearer to `point` than
  // `reach` and than every distance that `measure` has returned so far.
  template <class Measure>
  void SearchNearest(Vec3 point, double reach, Measure&& measure) const {
    if (!nodes_.empty() && Distance(nodes_[0].box, point) < reach) {
      Approach(0, point, reach, measure);
    }
  }

  // The same for pairs: measure(item, otherItem).
  template <class Measure>
  void SearchNearestPair(const BoxTree& other, double reach, Measure&& measure) const {
    if (Distance(Bounds(), other.Bounds()) < reach) ApproachPair(0, other, 0, reach, measure);
  }

 private:
  // The first child of a node follows it directly.
  struct Node {
    Box box;
    int item = -1;
    int secondChild = 0;

    bool IsLeaf() const { return item >= 0; }
  };
  struct Child {
    int node;
    double distance;
  };

  void Build(const std::vector<Box>& boxes, const std::vector<Vec3>& middles, int* first,
             int* last);

  std::pair<Child, Child> ChildrenByDistance(int node, const Box& from) const {
    const int second = nodes_[node].secondChild;
    const Child a{node + 1, Distance(nodes_[node + 1].box, from)};
    const Child b{second, Distance(nodes_[second].box, from)};
    return b.distance < a.distance ? std::pair{b, a} : std::pair{a, b};
  }

  template <class Accepts, class Visit>
  void Descend(int node, Accepts& accepts, Visit& visit) const {
    if (!accepts(nodes_[node].box)) return;
    if (nodes_[node].IsLeaf()) {
      visit(nodes_[node].item);
      return;
    }
    Descend(node + 1, accepts, visit);
    Descend(nodes_[node].secondChild, accepts, visit);
  }

  template <class Measure>
  void Approach(int node, Vec3 point, double& reach, Measure& measure) const {
    if (nodes_[node].IsLeaf()) {
      reach = std::min<double>(reach, measure(nodes_[node].item));
      return;
    }
    const auto [nearer, farther] = ChildrenByDistance(node, {point, point});
    if (nearer.distance < reach) Approach(nearer.node, point, reach, measure);
    if (farther.distance < reach) Approach(farther.node, point, reach, measure);
  }

  template <class Measure>
  void ApproachPair(int node, const BoxTree& other, int otherNode, double& reach,
                    Measure& measure) const {
    const Node& mine = nodes_[node];
    const Node& theirs = other.nodes_[otherNode];
    if (mine.IsLeaf() && theirs.IsLeaf()) {
      reach = std::min<double>(reach, measure(mine.item, theirs.item));
      return;
    }
    const bool openMine =
        theirs.IsLeaf() || (!mine.IsLeaf() && mine.box.Diagonal() >= theirs.box.Diagonal());
    const auto [nearer, farther] = openMine ? ChildrenByDistance(node, theirs.box)
                                            : other.ChildrenByDistance(otherNode, mine.box);
    for (const Child& child : {nearer, farther}) {
      if (child.distance >= reach) return;
      ApproachPair(openMine ? child.node : node, other, openMine ? otherNode : child.node, reach,
                   measure);
    }
  }

  std::vector<Node> nodes_;
};

}  // namespace standin
