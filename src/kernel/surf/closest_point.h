// The parameters of positions on or near a surface, and distances from it.
#pragma once

#include <span>
#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Surf {

// For a position on the surface. After a failure `uv` is zero, but `u` and `v` are untouched.
int ParameteriseVector(MX_SURF_t surf, const MX_VECTOR_t& position, MX_UV_t& uv);
int ParameteriseVectorUV(MX_SURF_t surf, const MX_VECTOR_t& position, double& u, double& v);
// With the session's self-intersection check suspended.
int ParameteriseVectorUnchecked(MX_SURF_t surf, const MX_VECTOR_t& position, MX_UV_t& uv);

// For the closest point; MX_ERROR_no_range when the kernel finds none. After a failure `uv` is
// untouched, but the other outputs are zero.
int RangeParam(MX_SURF_t surf, const MX_VECTOR_t& position, MX_UV_t& uv);
int RangeParamUV(MX_SURF_t surf, const MX_VECTOR_t& position, double& u, double& v);
int RangeParamWithHint(MX_SURF_t surf, const MX_VECTOR_t& position, const MX_UV_t* hint, double& u,
                       double& v);
int ClosestPointParams(MX_SURF_t surf, const MX_VECTOR_t& position, double& u, double& v,
                       MX_VECTOR_t& closest);

// Replaces `uvs` by those of the closest points. With `unwrap` they run on across seams.
int ParameterisePositions(MX_SURF_t surf, const std::vector<MX_VECTOR_t>& positions,
                          std::vector<MX_UV_t>& uvs, bool unwrap);

// After a failure the points are not within, and the distance is 1000.
int MaxDistanceToPoints(MX_SURF_t surf, const std::vector<MX_VECTOR_t>& points, double tolerance,
                        bool& within, double& maxDistance);
// Measures up to the first curve that is not within, or to the end of the shorter list.
int CurvesWithinTolerance(MX_SURF_t surf, std::span<const MX_CURVE_t> curves,
                          std::span<const MX_INTERVAL_t> intervals, double tolerance, bool& within,
                          double& maxDeviation);

}  // namespace mendrix::ToMXApi::Surf
