// Least-squares spheres, and circles on a known sphere, from a start that the caller supplies.
#pragma once

#include "core/fit/shapes/shapes.h"

namespace mendrix {

bool FitSphere(PointSpan points, SphereShape& sphere, Deviation& deviation);
bool FitSphereLM(PointSpan points, SphereShape start, SphereShape& fitted, Deviation& deviation);

// False, with nothing written, unless the position or the size is free.
bool FitSphereConstrained(PointSpan points, FreeParts free, SphereShape& sphere,
                          Deviation& deviation);

// Also false, but with `largest` written, when the best plane misses the sphere.
bool FitSphereCircle(PointSpan points, const SphereShape& sphere, SpaceCircle estimate,
                     SpaceCircle& fitted, double& largest);

}  // namespace mendrix
