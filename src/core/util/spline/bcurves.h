// Straight kernel B-curves, and B-curves moved between space and a parameter plane. A new curve is
// the caller's; the result is 0 when none could be made.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Of degree 1, over [0, 1].
MX_CURVE_t CreateLinearBCurve(const MX_VECTOR_t& start, const MX_VECTOR_t& end);
MX_CURVE_t CreateLinearBCurve2D(double startU, double startV, double endU, double endV);

// A copy without z, or with z = 0. A curve that already has that form is itself returned.
MX_CURVE_t FlattenBCurveTo2D(MX_CURVE_t bcurve);
MX_CURVE_t LiftBCurveTo3D(MX_CURVE_t bcurve);

// Whether the entity is a B-curve or a B-surface with weights.
bool IsRationalBGeom(MX_ENTITY_t entity);

}  // namespace mendrix
