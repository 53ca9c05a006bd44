// Helpers of the analytic surface tests that others use too.
#pragma once

#include <array>

#include <vormel/types.h>

#include "core/util/vector/vector3.h"

namespace mendrix {

// The real roots of c0 + c1 t + c2 t^2 + c3 t^3, ascending, each of a true cubic polished by one
// Newton step. Their number.
int SolveCubic(double c0, double c1, double c2, double c3, std::array<double, 3>& roots);

// Converts a B-surface of degree above 3 (with `checkDegree`) or a rational one (with
// `checkRationality`), or any with `force`, to a B-surface over the box within the tolerance.
// False when none of these holds or the conversion fails.
bool CheckBSurfForm(MX_BSURF_t bsurf, const MX_UVBOX_t& box, double tolerance, MX_SURF_t& result,
                    bool force, bool checkDegree, bool checkRationality);

inline Vector3 NormalisedVector3(double x, double y, double z) {
  return Vector3(x, y, z).Normalised();
}

}  // namespace mendrix
