// Where a position lies on a curve or surface of the kernel. Most of these first try the kernel's
// exact parameterisation, which gives distance 0, and then the closest point. They return the
// kernel's code and write their outputs only on success.
#pragma once

#include <array>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

// These two go on to the closest point only for a position off the curve. In the second the
// distance is 1000 after a failure.
int CurveParamAtPoint(MX_CURVE_t curve, const MX_VECTOR_t& position, double& param);
int CurveParamAndDistance(MX_CURVE_t curve, const MX_VECTOR_t& position, double& param,
                          double& distance);

// These go on after any failure.
int ClosestPointOnCurveOrGeom(const MX_VECTOR_t& position, MX_CURVE_t curve, double& param,
                              double& distance, MX_VECTOR_t& closest);
int SurfParamAtPoint(const MX_VECTOR_t& position, MX_SURF_t surf, MX_UV_t& uv, double& distance);
int ClosestPointOnSurf(const MX_VECTOR_t& position, MX_SURF_t surf, MX_UV_t& uv,
                       MX_VECTOR_t& closest, double& distance);

// These only seek the closest point.
int FindClosestParamOnGeom(const MX_VECTOR_t& position, MX_GEOM_t geom, double& param,
                           double& distance);
int ClosestPointOnGeom(const MX_VECTOR_t& position, MX_GEOM_t geom, MX_VECTOR_t& closest);

// Within the length resolution. Empties `geoms`.
bool AllGeomsPassThroughPoint(const MX_VECTOR_t& position, std::vector<int>& geoms);

// The parameters nearest the edge's vertices, ascending; the curve's own range for a ring.
int EdgeEndParamsOnCurve(MX_EDGE_t edge, MX_CURVE_t curve, MX_INTERVAL_t& interval);

// The stretch of a curve that the edge covers, across the seam if the edge's middle lies that way,
// and the distances of its start and end vertex. The whole range for a closed or vanishing edge.
// A vertex that cannot be placed gives 1.
int EdgeIntervalOnCurve(MX_CURVE_t curve, MX_EDGE_t edge, MX_INTERVAL_t& interval,
                        std::array<double, 2>& distances);

// Over eleven even samples, up to the first that cannot be measured.
double MaxDistanceCurveToFaceSurf(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_FACE_t face);

// The unit mean of the surface's own normals along an exact edge; kGoalNotReached on failure.
int AverageSurfNormalAlongEdge(MX_EDGE_t edge, MX_FACE_t face, MX_VECTOR_t& direction);

}  // namespace mendrix
