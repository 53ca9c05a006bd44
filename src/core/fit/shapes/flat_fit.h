// The best lines and planes through points.
#pragma once

#include <array>

#include "core/fit/shapes/shapes.h"

namespace mendrix {

// Through the centroid, or from the first point to the second if there are only two. With
// `asPolyline` the segments between the points count, by their length.
bool FitLine3D(PointSpan points, LineShape& line, double* largest = nullptr,
               bool asPolyline = false);
// In the plane z = 0, though the distance is measured in space.
bool FitLine2D(PointSpan points, LineShape& line, double& largest, bool asPolyline = false);

// Through the centroid of at least three points, which may be collinear. `eigenvalues` are those of
// their scatter, the largest first.
bool FitPlane(PointSpan points, PlaneShape& plane, Deviation& deviation,
              std::array<double, 3>* eigenvalues = nullptr);

// The normal of the best plane through start.point.
bool FitPlaneNormal(PointSpan points, PlaneShape start, MX_VECTOR_t& normal, Deviation& deviation);

// The best plane that holds a chord, whose middle becomes its point. False for coincident ends.
bool FitPlaneThroughChord(PointSpan points, const std::array<MX_VECTOR_t, 2>& ends,
                          MX_VECTOR_t startNormal, PlaneShape& plane, Deviation& deviation);

}  // namespace mendrix
