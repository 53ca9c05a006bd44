// Where curves and surfaces bend most sharply.
#pragma once

#include "geometry/surface.h"

namespace standin {

struct CurveRadius {
  double radius = kInfinity;  // 0 at a cusp
  double t = 0;
};

// Nothing if the stretch is straight. Corners at breaks do not count.
std::optional<CurveRadius> LeastRadius(const Curve& curve, Interval interval);

struct SurfaceRadius {
  double radius = kInfinity;  // positive where convex
  Uv uv;
};

// The least convex and the least concave radius, as far as there are any, the smaller first.
std::vector<SurfaceRadius> LeastRadii(const Surface& surface, const UvBox& box);

}  // namespace standin
