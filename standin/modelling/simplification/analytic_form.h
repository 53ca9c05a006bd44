// Recognising geometry that is analytic to well within the resolution, whatever its class.
#pragma once

#include "geometry/surface.h"

namespace standin {

// The line, circle or ellipse that holds the stretch; else null. It may run either way.
CurvePtr AnalyticFormOf(const Curve& curve, Interval interval);

// The plane, sphere, cylinder, cone or torus that holds the part; else null. It may face either
// way.
SurfacePtr AnalyticFormOf(const Surface& surface, const UvBox& box);

}  // namespace standin
