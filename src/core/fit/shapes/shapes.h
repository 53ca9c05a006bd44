// The shapes that are fitted to points. Directions are unit, angles in radians.
//
// No fit calls the kernel or shares any state, and none judges its result: the caller compares the
// deviation with its tolerance. Unless it says otherwise, a fit that fails zeroes what it would
// have fitted and reports kFailedDeviation. An iterative fit needs as many points as it has
// unknowns.
#pragma once

#include <span>

#include <vormel/types.h>

#include "core/fit/deviation.h"
#include "core/util/geometry/circles.h"

namespace mendrix {

using PointSpan = std::span<const MX_VECTOR_t>;

struct LineShape {
  MX_VECTOR_t point;
  MX_VECTOR_t direction;
};

struct PlaneShape {
  MX_VECTOR_t point;
  MX_VECTOR_t normal;
};

struct SphereShape {
  MX_VECTOR_t centre;
  double radius;
};

struct CylinderShape {
  MX_VECTOR_t point;  // on the axis
  MX_VECTOR_t direction;
  double radius;
};

struct ConeShape {
  MX_VECTOR_t point;      // on the axis
  MX_VECTOR_t direction;  // in which it widens
  double halfAngle;
  double radius;  // at the point, so 0 if that is the apex
};

struct TorusShape {
  MX_VECTOR_t centre;
  MX_VECTOR_t axis;
  double majorRadius;
  double minorRadius;
};

// What a constrained fit may change; the rest keeps the caller's values.
struct FreeParts {
  bool position = false;
  bool direction = false;
  bool size = false;
};

}  // namespace mendrix
