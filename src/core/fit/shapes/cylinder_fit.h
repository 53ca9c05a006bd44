// Least-squares cylinders, from a start that the caller supplies. A fitted axis point stays in the
// plane through the start's point at right angles to the start's direction.
#pragma once

#include "core/fit/shapes/shapes.h"

namespace mendrix {

bool FitCylinder(PointSpan points, CylinderShape& cylinder, Deviation& deviation);
bool FitCylinderLM(PointSpan points, CylinderShape start, CylinderShape& fitted,
                   Deviation& deviation);

// With the position held, just one of direction and size must be free; otherwise false, with
// nothing written.
bool FitCylinderConstrained(PointSpan points, FreeParts free, CylinderShape& cylinder,
                            Deviation& deviation);

// Each fits the axis point, and what else it names.
bool FitCylinderAxisOffset(PointSpan points, CylinderShape start, MX_VECTOR_t& point,
                           Deviation& deviation);
bool FitCylinderAxisOffsetDirection(PointSpan points, CylinderShape start, MX_VECTOR_t& point,
                                    MX_VECTOR_t& direction, Deviation& deviation);
bool FitCylinderAxisOffsetRadius(PointSpan points, CylinderShape start, MX_VECTOR_t& point,
                                 double& radius, Deviation& deviation);

}  // namespace mendrix
