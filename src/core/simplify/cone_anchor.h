// Placing a fitted cone's reference point on its samples.
#pragma once

#include <span>

#include <vormel/types.h>

namespace mendrix {

// Moves the point along the axis to the sample nearest the apex, or to the apex itself when that
// sample lies within 1e-7 of it, and gives the radius there. `farRadius` is the radius at the
// farthest sample. From release 33.1 samples beyond the apex anchor the cone at the apex; before,
// they give false. False for no points, with the outputs zeroed.
bool ReanchorConeOnSamples(std::span<const MX_VECTOR_t> points, const MX_VECTOR_t& point,
                           const MX_VECTOR_t& direction, double halfAngle, double radius,
                           int version, MX_VECTOR_t& newPoint, double& newRadius,
                           double* farRadius);

}  // namespace mendrix
