// An ordered polyline through unordered points that lie along a curve. In a list of segments,
// segment k is points 2k and 2k + 1.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

using PointGroups = std::vector<std::vector<MX_VECTOR_t>>;

// Fits segments and chains them. The polyline holds both ends of each segment, and the groups each
// segment's points, all in walking order. False, with empty outputs, unless there is one chain.
bool FitPolylineToPoints(const std::vector<MX_VECTOR_t>& points, std::vector<MX_VECTOR_t>* polyline,
                         PointGroups* groups, double thinness);

// Halves the cloud until each part's width is below thinness times its length, and appends the axis
// of each part and its points in order along it. False when a part cannot be fitted.
bool FitSegmentsToPoints(const std::vector<MX_VECTOR_t>& points, std::vector<MX_VECTOR_t>& segments,
                         PointGroups* groups, double thinness);

// Joins ends that are each other's nearest, opening a ring at its widest gap. A direction is +1 for
// a segment walked as given, else -1. False unless one chain takes in every segment; a ring without
// any gap has no start and fails.
bool ChainSegments(const std::vector<MX_VECTOR_t>& segments, std::vector<int>& order,
                   std::vector<int>& directions);

}  // namespace mendrix
