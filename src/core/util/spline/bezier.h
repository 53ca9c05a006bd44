// Quadratic and cubic Bezier curves over the parameter range [0, 1].
#pragma once

#include <array>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

using QuadraticBezier = std::array<MX_VECTOR_t, 3>;
using CubicBezier = std::array<MX_VECTOR_t, 4>;

MX_VECTOR_t EvalCubicBezier(const CubicBezier& curve, double t);

// The first derivative only.
MX_VECTOR_t EvalCubicBezierDerivatives(const CubicBezier& curve, double t);

// count points at even parameter steps, both ends included. The list is emptied first unless append
// is set. False for a count below 2.
bool SampleCubicBezier(const CubicBezier& curve, int count, std::vector<MX_VECTOR_t>& points,
                       bool append);

// The curve from start to end that passes through middle at t; a t of 0 asks for the chord-length
// parameter. It is straight when t is at or beyond an end.
QuadraticBezier QuadraticBezierThroughPoints(const MX_VECTOR_t& start, const MX_VECTOR_t& middle,
                                             const MX_VECTOR_t& end, double t);

MX_VECTOR_t QuadraticBezierDerivative(const QuadraticBezier& curve, double t);

// The length of the cubic between two points with these unit tangents, by Simpson's rule.
double HermiteArcLengthEstimate(const MX_VECTOR_t& start, const MX_VECTOR_t& startTangent,
                                const MX_VECTOR_t& end, const MX_VECTOR_t& endTangent);

// A cubic with the given unit tangents whose control points stay within a sixth of the chord's
// length from it. A missing tangent is made up from the other; that fails, leaving the straight
// curve, when the cosine between the other and the chord is below minCosine.
bool TwoPointTangentConstruction(CubicBezier& curve, const MX_VECTOR_t& start,
                                 const MX_VECTOR_t& end, const MX_VECTOR_t* startTangent,
                                 const MX_VECTOR_t* endTangent, double minCosine);

}  // namespace mendrix
