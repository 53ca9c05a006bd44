// The places where a curve has no tangent or a surface no normal, and the coincident vertices that
// lead to them. The weights of the geometry must be sound.
#pragma once

#include <vector>

#include "geometry/bcurve.h"
#include "geometry/surface.h"

namespace standin {

struct CurveDegeneracy {
  Interval range;
  Vec3 point;
  bool isCusp = false;  // else vertices coincide at the point
};

// Ascending. A curve that is all one point has one, which covers its range.
std::vector<CurveDegeneracy> FindDegeneracies(const Curve& curve);

struct SurfaceDegeneracy {
  UvBox box;
  Vec3 point;
  bool isShortSide = false;  // a side that is nearly, but not quite, a pole
};

// Only B-surfaces have any; a proper pole is none.
std::vector<SurfaceDegeneracy> FindDegeneracies(const Surface& surface);

// Whether the vertices show that the curve never turns back, and so has no cusp and no loop.
bool PlainlyAdvances(const Curve& curve);

}  // namespace standin
