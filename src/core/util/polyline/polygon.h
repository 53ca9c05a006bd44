// Point sequences in parameter space: convex hull, orientation, and the side on which a point lies.
#pragma once

#include <span>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

inline constexpr int kAnticlockwiseSign = 1;
inline constexpr int kClockwiseSign = -1;

inline constexpr int kLeftOfPolyline = 1;
inline constexpr int kOnPolyline = 0;
inline constexpr int kRightOfPolyline = -1;

// The indices of the hull's points, anticlockwise from the one with the least u (then v); none for
// a single point. A strict hull leaves out collinear and repeated points. False, with hull
// untouched, for no points.
bool ConvexHull2D(std::span<const MX_UV_t> points, int behaviourVersion, std::vector<int>& hull,
                  bool strict);

// The orientation of a sequence, from whether its indices mostly rise or mostly fall along its
// hull. False, with sign untouched, when neither clearly prevails.
bool PolygonOrientationFromHull(std::span<const int> hull, int& sign);

// False, with sign 0, when the orientation cannot be told.
bool PolygonOrientationSign(std::span<const MX_UV_t> points, int behaviourVersion, int& sign);

// Reverses the points when they run the other way than wanted. False when that cannot be told.
bool OrientPolygon2D(std::span<MX_UV_t> points, int behaviourVersion, bool anticlockwise,
                     bool* reversed = nullptr);

// The side of its nearest segment on which the point lies; at its ends the polyline counts as
// closed. False, with kOnPolyline, when no segment longer than tolerance is within reach.
bool ClassifyPointAgainstPolyline(std::span<const MX_UV_t> polyline, const MX_UV_t& point,
                                  double tolerance, int& side);

// The same, but a point on the right is tried again one period away in each periodic direction.
bool ClassifyPointAgainstPolylinePeriodic(std::span<const MX_UV_t> polyline, const MX_UV_t& point,
                                          double tolerance, int& side, double uPeriod,
                                          double vPeriod);

}  // namespace mendrix
