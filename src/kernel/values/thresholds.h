// The absolute thresholds that the whole library shares. Lengths are in metres.
#pragma once

#include <numbers>

namespace mendrix {

// Points closer together than this coincide.
inline constexpr double kLinearResolution = 1e-8;
inline constexpr double kLinearResolutionSquared = 1e-16;

// The precision of an exact edge or vertex; one with more is tolerant.
inline constexpr double kExactPrecision = 5e-9;
// The least precision that the kernel gives a tolerant edge with curves on its fins.
inline constexpr double kLeastTolerantPrecision = 2 * kLinearResolution;

// Directions closer together than this, in radians, are the same direction.
inline constexpr double kAngularResolution = 1e-11;
inline constexpr double kAngularResolutionSquared = 1e-22;

// One degree, in radians.
inline constexpr double kOneDegree = std::numbers::pi / 180.0;

// Parameters closer together than this are the same parameter.
inline constexpr double kParamResolution = 1e-11;

// A length or a divisor below this is rounding noise.
inline constexpr double kNullLength = 1e-15;
inline constexpr double kNullLengthSquared = 1e-30;

// No two points of a model lie further apart than this; searches for a nearest thing start from it.
inline constexpr double kModelSize = 1000.0;
inline constexpr double kModelSizeSquared = kModelSize * kModelSize;

// Stands for "no value" or "unbounded"; larger than any real measure.
inline constexpr double kHugeValue = 2.34764353e123;

}  // namespace mendrix
