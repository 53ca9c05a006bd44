// Choosing well-spread samples, for the point fits of the geometry simplifier.
#pragma once

#include <span>

#include <vormel/types.h>

namespace mendrix {

// k (2 to 5) samples far apart, in sample order, the first sample first unless k is 2 (the
// farthest pair). `centroid`, when given, gets the mean of all samples. False when the samples
// are too few or lie within 1e-8 of each other.
bool PickSpreadPoints(int n, const MX_VECTOR_t* points, int k, MX_VECTOR_t* out,
                      MX_VECTOR_t* centroid);

// Whether at least half the steps between the samples turn anticlockwise about the axis; angles
// are not unwrapped.
bool PointsRunCounterclockwise(std::span<const MX_VECTOR_t> points, const MX_VECTOR_t& centre,
                               const MX_VECTOR_t& axis, const MX_VECTOR_t& reference);

}  // namespace mendrix
