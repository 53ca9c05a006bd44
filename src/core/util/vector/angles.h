// Angles between directions, in radians, and the tests made on them.
#pragma once

#include <numbers>

#include <vormel/types.h>

namespace mendrix {

inline constexpr double kFullTurn = 2 * std::numbers::pi;

// The angle between two vectors of equal length, accurate near 0 and pi; 0 for zero vectors.
double AngleBetweenStable(const MX_VECTOR_t& a, const MX_VECTOR_t& b);

// The same for vectors of any lengths.
double AngleBetweenDirections(const MX_VECTOR_t& a, const MX_VECTOR_t& b);

// The same in double-double arithmetic.
double PreciseAngleBetween(const MX_VECTOR_t& a, const MX_VECTOR_t& b);

// Whether the sine of the vectors' angle is within tolerance of that of angle, so the supplement
// passes too. False for a zero vector.
bool IsAngleBetweenVectors(const MX_VECTOR_t& a, const MX_VECTOR_t& b, double angle,
                           double tolerance);

// Parallel or opposite within kAngularResolution, whatever the lengths; true for a zero vector.
bool AreParallel(const MX_VECTOR_t& a, const MX_VECTOR_t& b);

// Whether the dot product, not scaled by the lengths, is below kAngularResolution.
bool ArePerpendicular(const MX_VECTOR_t& a, const MX_VECTOR_t& b);

// The azimuth runs about z from x, the polar angle down from z. On the z axis the azimuth is 0.
void SphericalToDirection(double azimuth, double polar, MX_VECTOR_t& direction);
void CartesianToSpherical(const MX_VECTOR_t& v, double& azimuth, double& polar);

}  // namespace mendrix
