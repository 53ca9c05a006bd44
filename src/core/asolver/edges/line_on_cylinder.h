// The curve through the ends of a straight edge that lies on a cylinder: a ruling, a circle or a
// helix.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// What project_line_on_cyl gives besides 0 and the kernel's codes.
inline constexpr int kNoCurveBetweenEnds = 1;
inline constexpr int kNotLineOnCylinder = 10;

// Moves the line's ends over `interval` onto the cylinder and appends the curve through them that
// stays on it to `curves`, which then owns it. 0 when a curve was made.
int project_line_on_cyl(MX_SURF_t surface, MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                        int version, std::vector<int>& curves);

}  // namespace mendrix
