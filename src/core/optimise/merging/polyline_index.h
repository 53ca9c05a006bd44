// The nearest point of a polyline to many points, found with the same answer as
// PointPolylineDistance but without measuring every vertex and chord for each point.
#pragma once

#include <span>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

class PolylineIndex {
 public:
  explicit PolylineIndex(std::span<const MX_VECTOR_t> polyline);

  // As PointPolylineDistance on the polyline, to the last bit.
  double Distance(const MX_VECTOR_t& point, double* param) const;

 private:
  struct Node {
    MX_BOX_t box;
    int low;   // the first item
    int high;  // one past the last
    int left = -1;
    int right = -1;
  };

  // The root of a tree over items [low, high) whose boxes are given.
  int Build(const std::vector<MX_BOX_t>& boxes, std::vector<Node>& nodes, int low, int high);

  std::span<const MX_VECTOR_t> polyline_;
  std::vector<Node> vertexNodes_;
  std::vector<Node> chordNodes_;
};

}  // namespace mendrix
