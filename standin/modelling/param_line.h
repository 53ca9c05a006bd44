// Stretches of a surface's parameter lines, as edges can use them.
#pragma once

#include "geometry/closest_point.h"
#include "topology/curve_use.h"

namespace standin {

// The line on which `fixed` has the value, over an interval of the other parameter. Its curve is
// null on a collapsed side.
inline CurveUse ParamLine(const Surface& surface, ParamDir fixed, double value, Interval along) {
  const CurvePtr curve = surface.IsoCurve(fixed, value);
  if (!curve || curve->Kind() != CurveKind::kLine) return {.curve = curve, .interval = along};
  // A line is measured by length, which a cone's height is not.
  const auto onLine = [&](double t) {
    return ClosestPoint(*curve, surface.Point(UvAlong(fixed, value, t))).t;
  };
  return {.curve = curve, .interval = {onLine(along.low), onLine(along.high)}};
}

}  // namespace standin
