// Swapping the geometry of edges, fins and faces with the kernel's session checks off. Nothing is
// measured here and no mark is made; callers that need either use checked_replacement.h.
//
// A new curve must already run in the edge's or fin's direction. When the kernel refuses new
// geometry the old is attached again as it was, and the new is left unattached for the caller to
// delete. Old geometry is deleted after success only where asked and where nothing else holds it.
#pragma once

#include <span>

#include <vormel/types.h>

namespace mendrix {

// Makes each of the edge's vertices lie on the curve within its precision, raising it by at most
// the tolerance. False at the first that cannot; those before it keep their new precisions.
bool FitEdgeVerticesToCurve(MX_EDGE_t edge, MX_CURVE_t curve, double tolerance);

// First makes each vertex lie on the new curve within its precision, raising it by at most the
// tolerance. 0, or kGoalNotReached for any failure; a vertex that cannot be fitted
// fails before anything is detached, though one fitted before it keeps its new precision.
int ReplaceEdgeCurveUnchecked(MX_EDGE_t edge, MX_CURVE_t curve, double tolerance, bool deleteOld);

// 0 or the kernel's code. A fin without a curve is simply given the new one.
int ReplaceFinCurve(MX_FIN_t fin, MX_CURVE_t curve, const MX_INTERVAL_t& interval);

// The i-th face gets the i-th surface, with the i-th sense (true where the face's normal agrees
// with the surface's) or, without senses, the face's present one. A face that fails does not stop
// the others; the code is that of the last failure.
int ReplaceFaceSurfs(std::span<const MX_FACE_t> faces, std::span<const MX_SURF_t> surfs,
                     std::span<const bool> senses, bool deleteOld);

// Gives a tolerant edge the precision and the nominal curve. 0 or kGoalNotReached.
int SetEdgePrecisionUnchecked(MX_EDGE_t edge, MX_CURVE_t nominal, double precision);

// These three do the work of the ones above without switching off the session checks. Each edge or
// face is tried whatever became of the others, and the code is that of the last failure (of the
// last edge for nominal curves).
int AttachEdgeCurves(std::span<const MX_EDGE_t> edges, std::span<const MX_CURVE_t> curves,
                     bool deleteOld);
int AttachFaceSurfs(std::span<const MX_FACE_t> faces, std::span<const MX_SURF_t> surfs,
                    std::span<const bool> senses, bool deleteOld);
int AttachEdgeNominalCurves(std::span<const MX_EDGE_t> edges, std::span<const MX_CURVE_t> curves);

}  // namespace mendrix
