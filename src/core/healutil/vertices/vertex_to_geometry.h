// Bringing a vertex within its tolerance of new geometry, and how far it lies from the geometry
// around it.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Makes the vertex's tolerance sphere take in the nearest point of the curve or surface, growing
// and moving it no further than `largestTolerance`. When the kernel refuses that precision because
// short edges are in the way, merges them away and sets the precision directly. True when the
// vertex lies within its tolerance of the geometry, as far as this can tell; also when nothing
// needed doing. Never fits to a B-surface that is closed but not periodic. Failures before any
// change leave the model alone; once edges have been merged the caller's mark must undo them.
bool FitVertexToGeom(MX_VERTEX_t vertex, MX_GEOM_t geom, double largestTolerance);

// The largest distance from the vertex to the curves of its edges (the fins' curves of an edge
// without one) and the surfaces of its faces. Returns the code of the last query.
int VertexGapToNeighbourGeoms(MX_VERTEX_t vertex, double& gap);

// The largest distance from the vertex to the ends of the curves that meet there. 1 when measured,
// 0 otherwise, leaving the gap alone.
int VertexGapToEdgeCurves(MX_VERTEX_t vertex, double& gap, bool useParams);

// The interval that the fin will occupy on the curve, from the points of its vertices: across the
// seam of a periodic curve where needed, the whole curve for a closed fin whose vertex lies at the
// curve's ends, and the whole of a periodic curve for a fin without vertices. True when an
// increasing interval was found and every end could be placed.
bool VertexDistanceToEdgeCurve(MX_FIN_t fin, MX_CURVE_t curve, MX_INTERVAL_t& interval);

}  // namespace mendrix
