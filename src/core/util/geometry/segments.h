// Distances between points, segments and triangles. A segment is an MX_BOX_t that runs from its
// min corner to its max corner (see BoxFromCorners).
#pragma once

#include <array>

#include <vormel/types.h>

namespace mendrix {

using TriangleCorners = std::array<MX_VECTOR_t, 3>;

// What SegmentFacetDistance gives for a triangle that has no plane.
inline constexpr double kDegenerateFacetDistance = -1.0;

// fraction: where the nearest point lies, from 0 at the segment's start to 1 at its end.
double PointSegmentDistance(const MX_VECTOR_t& point, const MX_BOX_t& segment,
                            double* fraction = nullptr);

// The nearest points of two segments, as lengths s and t from their starts. cosine is the dot
// product of their unit directions; offset0 and offset1 are the components, along those directions,
// of the step from the first start to the second.
void ClampedSegmentParameters(double length0, double length1, double cosine, double offset0,
                              double offset1, double& s, double& t);

// A segment shorter than kLinearResolution counts as its midpoint; neither fraction is then
// written.
double SegmentSegmentDistance(const MX_BOX_t& a, const MX_BOX_t& b, double* fractionA = nullptr,
                              double* fractionB = nullptr);

// lengthAlong: the distance of the segment's nearest point from its start. It is not written when
// the result is kDegenerateFacetDistance.
double SegmentFacetDistance(const MX_BOX_t& segment, const TriangleCorners& triangle,
                            double* lengthAlong = nullptr);

double TriangleArea(const TriangleCorners& triangle);

}  // namespace mendrix
