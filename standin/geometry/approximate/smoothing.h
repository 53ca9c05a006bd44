// Smooth stand-ins for curves and surfaces that have corners or a bad parameterisation.
#pragma once

#include <span>

#include "geometry/function_fit.h"

namespace standin {

struct CurveStretch {
  const Curve* curve = nullptr;
  Interval interval;
  bool reversed = false;
};

// One cubic B-curve over `range` that follows the stretches, end to end, at an even speed. Corners
// are rounded, small gaps bridged, and the two ends kept. A closed chain gives a periodic curve
// unless its ends meet at a corner. The curve is null if the chain has no length.
CurveFit SmoothChain(std::span<const CurveStretch> chain, Interval range, double tolerance);

// The same for one stretch. The range is kept, and a two-dimensional curve stays so.
CurveFit SmoothCurve(const Curve& curve, Interval interval, double tolerance);

// A bicubic surface with continuous curvature and the same parameters.
SurfaceFit SmoothSurface(const Surface& surface, const UvBox& box, double tolerance);

}  // namespace standin
