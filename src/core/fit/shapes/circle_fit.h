// Circles fitted to points in space: first the plane, then the circle in it. `largest` is the
// distance of the farthest point from the circle. Outputs mean nothing after a failure.
#pragma once

#include <array>
#include <set>

#include "core/fit/shapes/shapes.h"

namespace mendrix {

// They need four points, and fail for collinear ones.
bool FitCircle3D(PointSpan points, SpaceCircle& circle, double& largest);
bool FitCircle3DVersioned(PointSpan points, int behaviour, SpaceCircle& circle, double& largest);

// Where the refinement starts: the mean circle of triples chosen in one of two ways.
enum class CircleEstimate { kFarthestTriples, kSpreadSamples };
bool FitCircle3DCore(PointSpan points, CircleEstimate estimate, SpaceCircle& circle);

// The mean of eight circles through six samples spread along the points; false unless four exist.
bool CircleFromSamples(PointSpan points, SpaceCircle& circle);

// The farthest pair first and last, and between them the point farthest from both; -1 for none.
bool FindFarthestTriple(PointSpan points, const std::set<int>& excluded,
                        std::array<int, 3>& triple);

// Despite its name the plane may turn: the circle passes through start.point.
bool FitCircleGivenPlane(PointSpan points, const PlaneShape& start, SpaceCircle& circle,
                         double& largest);

// Through two distinct ends; `near` is any other point of the arc.
bool FitArcThroughEnds(PointSpan points, const std::array<MX_VECTOR_t, 2>& ends,
                       const MX_VECTOR_t& near, SpaceCircle& circle, double& largest);

}  // namespace mendrix
