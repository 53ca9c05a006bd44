// Means of lists, extreme distances to point lists, and limits on a vector's length.
#pragma once

#include <span>

#include <vormel/types.h>

namespace mendrix {

// Zero for an empty list.
MX_VECTOR_t Centroid(std::span<const MX_VECTOR_t> points);
double Mean(std::span<const double> values);

// 0 for an empty list.
double MaxDistanceToPoints(const MX_VECTOR_t& point, std::span<const MX_VECTOR_t> points);

// Never more than 1000, which an empty list gives.
double MinDistanceToPoints(const MX_VECTOR_t& point, std::span<const MX_VECTOR_t> points);

// v, shortened to maxLength when it is longer.
MX_VECTOR_t ClampedToLength(const MX_VECTOR_t& v, double maxLength);
void ClampLength(MX_VECTOR_t& v, double maxLength);

// The stretch that two vectors from one point run together: the mean of each one's share along the
// other, limited to that other's length. Zero unless they make an acute angle.
MX_VECTOR_t OverlapVector(const MX_VECTOR_t& a, const MX_VECTOR_t& b);

}  // namespace mendrix
