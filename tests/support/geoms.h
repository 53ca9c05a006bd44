// New orphan geometry in one line. Directions need not be unit.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace support {

MX_POINT_t NewPoint(MX_VECTOR_t position);

// Its parameter is the distance from `start` towards `through`.
MX_CURVE_t NewLine(MX_VECTOR_t start, MX_VECTOR_t through);
MX_CURVE_t NewCircle(MX_VECTOR_t centre, MX_VECTOR_t axis, double radius);

// Clamped, with even knots over [0, 1]; the degree is 3, or less if there are too few vertices.
MX_CURVE_t NewBCurve(const std::vector<MX_VECTOR_t>& vertices);

// The same in a surface's parameter space; two vertices give a straight line there.
MX_CURVE_t NewSpCurve(MX_SURF_t surface, const std::vector<MX_UV_t>& vertices);

MX_SURF_t NewPlane(MX_VECTOR_t location, MX_VECTOR_t normal);
MX_SURF_t NewCylinder(MX_VECTOR_t location, MX_VECTOR_t axis, double radius);

// As NewBCurve in each direction; rows[i][j] has i along u.
MX_SURF_t NewBSurface(const std::vector<std::vector<MX_VECTOR_t>>& rows);

}  // namespace support
