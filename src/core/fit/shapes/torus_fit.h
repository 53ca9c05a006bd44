// Least-squares tori, from a start that the caller supplies.
#pragma once

#include "core/fit/shapes/shapes.h"

namespace mendrix {

bool FitTorus(PointSpan points, TorusShape& torus, Deviation& deviation);
bool FitTorusLM(PointSpan points, TorusShape start, TorusShape& fitted, Deviation& deviation);

// The size is both radii. With the position held, the size alone must be free; otherwise false,
// with nothing written.
bool FitTorusConstrained(PointSpan points, FreeParts free, TorusShape& torus, Deviation& deviation);

// Each changes only what it names.
bool FitTorusCentreAxis(PointSpan points, TorusShape& torus, Deviation& deviation);
bool FitTorusCentreRadii(PointSpan points, TorusShape& torus, Deviation& deviation);

// Despite its name, the radius varies: it is both the major and the minor one.
bool FitTorusFixedRadius(PointSpan points, MX_VECTOR_t& centre, MX_VECTOR_t& axis, double& radius,
                         Deviation& deviation);

// About a given axis line; the start's own axis is ignored.
bool FitTorusFromCircles(PointSpan points, LineShape axis, TorusShape& torus, Deviation& deviation);

}  // namespace mendrix
