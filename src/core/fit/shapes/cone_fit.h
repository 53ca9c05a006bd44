// Least-squares cones, from a start that the caller supplies. A start of radius 0 gives the apex;
// any other gives the axis point in the start's plane, unless that lies beyond the apex.
#pragma once

#include "core/fit/shapes/shapes.h"

namespace mendrix {

// Also false, but with all outputs written, when the cone is flat, or is a cylinder although its
// apex is wanted.
bool FitCone(PointSpan points, ConeShape& cone, Deviation& deviation);
bool FitConeLM(PointSpan points, ConeShape start, ConeShape& fitted, Deviation& deviation);
// Ignores the start's radius, and so gives the apex.
bool FitConeDefault(PointSpan points, ConeShape& cone, Deviation& deviation);

// About a given axis. Here a cylinder is always refused.
bool FitConeFixedAxis(PointSpan points, const LineShape& axis, int behaviour, ConeShape& cone,
                      Deviation& deviation);
bool FitConeFixedAxisLM(PointSpan points, const LineShape& axis, ConeShape start, int behaviour,
                        ConeShape& fitted, Deviation& deviation);

}  // namespace mendrix
