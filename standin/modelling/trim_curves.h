// A face's boundary as curves in its surface's parameter plane.
#pragma once

#include "geometry/bcurve.h"
#include "topology/handles.h"

namespace standin {

struct UvTrim {
  BCurvePtr curve;   // used over its whole range
  int loop = 0;      // counted from 0
  Tag original = 0;  // a fin, or the vertex at a pole that the curve runs along
};

// In loop order, with the face on the left as seen against the surface's own normal. The curves of
// a loop join up in the plane, so they may leave the range of a periodic surface.
std::vector<UvTrim> TrimsOf(Face face, double tolerance);

}  // namespace standin
