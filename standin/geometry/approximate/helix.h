// Curves and surfaces swept out by a screw motion.
#pragma once

#include "geometry/function_fit.h"
#include "geometry/transform.h"

namespace standin {

struct Screw {
  Axis axis;
  bool rightHanded = true;
  double pitch = 0;         // the advance along the axis in one turn
  double radialGrowth = 0;  // the move away from the axis in one turn

  Vec3 Moved(Vec3 point, double turns) const;
};

// The parameter counts the turns.
CurveFit HelicalCurve(Vec3 point, const Screw& screw, Interval turns, double tolerance);

// u is the profile's parameter and v counts the turns.
SurfaceFit HelicalSurface(const Curve& profile, Interval interval, const Screw& screw,
                          Interval turns, double tolerance);

}  // namespace standin
