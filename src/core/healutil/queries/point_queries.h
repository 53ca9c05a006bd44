// Tangents, normals and distances at a point.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Where the point projects on the curve (at parameter 0 if it cannot be projected), the one-sided
// tangent from higher parameters with `fromAbove`, else from lower ones. Zero after a failure.
void EvalCurveTangentAtPoint(MX_CURVE_t curve, const MX_VECTOR_t& point, bool fromAbove,
                             MX_VECTOR_t& tangent);

// The surface's normal where the point projects on it; a point far from the surface is only
// traced.
int SurfNormalAtProjection(MX_SURF_t surf, const MX_VECTOR_t& point, MX_VECTOR_t& normal);

// The face's own normal, turned with the face, where the point projects on the face.
bool FaceNormalNearPoint(MX_FACE_t face, const MX_VECTOR_t& point, MX_VECTOR_t& normal);

inline constexpr int kClosedBSurfNotProjected = -1;

// The distance, and if asked the nearest point, from the point to a curve, surface or point.
// kClosedBSurfNotProjected, with distance 0, for a B-surface that is closed but not periodic in a
// direction, on which the kernel's projection is not to be trusted.
int ProjectPointOnGeom(const MX_VECTOR_t& point, MX_GEOM_t geom, double& distance,
                       MX_VECTOR_t* nearest = nullptr);

}  // namespace mendrix
