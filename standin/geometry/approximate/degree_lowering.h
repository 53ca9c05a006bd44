// B-geometry of a lower degree, with the same parameters. Knots are added where the tolerance needs
// them. The result is null if it cannot be met.
#pragma once

#include "geometry/bcurve.h"
#include "geometry/bsurface.h"

namespace standin {

BCurvePtr WithLowerDegree(const BCurve& curve, int degree, double tolerance);
BSurfacePtr WithLowerDegree(const BSurface& surface, ParamDir dir, int degree, double tolerance);

}  // namespace standin
