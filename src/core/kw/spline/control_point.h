// The control points of the B-spline caches: homogeneous points, polygons and nets.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// A vertex as the kernel's form holds it: for rational data x, y and z are weighted, and the
// Cartesian point is (x, y, z) / w. Arithmetic blends all four values. Zero by default.
struct ControlPoint {
  constexpr ControlPoint() = default;
  constexpr ControlPoint(const MX_VECTOR_t& position, double weight)
      : x(position.x), y(position.y), z(position.z), w(weight) {}

  // The stored x, y and z, unweighted or not.
  constexpr MX_VECTOR_t Position() const { return {x, y, z}; }
  void SetPosition(const MX_VECTOR_t& position) {
    x = position.x;
    y = position.y;
    z = position.z;
  }
  // The point that the vertex stands for: the position divided by the weight when `rational`.
  MX_VECTOR_t Cartesian(bool rational) const;

  ControlPoint& operator+=(const ControlPoint& other) {
    x += other.x;
    y += other.y;
    z += other.z;
    w += other.w;
    return *this;
  }
  friend constexpr ControlPoint operator*(double s, const ControlPoint& p) {
    return {{s * p.x, s * p.y, s * p.z}, s * p.w};
  }
  friend constexpr ControlPoint operator+(const ControlPoint& a, const ControlPoint& b) {
    return {{a.x + b.x, a.y + b.y, a.z + b.z}, a.w + b.w};
  }
  friend constexpr ControlPoint operator-(const ControlPoint& a, const ControlPoint& b) {
    return a + (-1.0) * b;
  }
  friend constexpr bool operator==(const ControlPoint&, const ControlPoint&) = default;

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double w = 0.0;
};

// A B-curve's control polygon, in the kernel's vertex order.
using ControlPointArray = std::vector<ControlPoint>;
// A B-surface's control net: row i holds the points of u index i, in v order. All rows are equally
// long.
using ControlNet = std::vector<ControlPointArray>;

// The length of the rows; 0 for a net without rows.
int NetColumnCount(const ControlNet& net);

// Moves each interior point that lies on `p` by the resolution away from a neighbour that it
// coincides with, so that no leg of the polygon is shorter than the resolution there. The ends and
// the weights never move. True when a point moved or a following neighbour was found too close.
bool SeparateCoincidentControlPoints(ControlPointArray& points, const MX_VECTOR_t& p);

}  // namespace mendrix
