// Making a vertex consistent with the curve ends that meet at it: by the kernel's optimisation
// towards a tolerance, by moving it to the centre of the ends, or, on mesh geometry, by rebuilding
// the polylines so that they end exactly at it.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// The repair of the vertex after its edges have changed; false, with nothing changed, for any
// other entity and for a vertex without a point or with an edge without a curve. Polylines are
// rebuilt to end at one point (with `allowMove` the edges' precisions set too); else with
// `recentre` the vertex moves to the centre of its curve ends; else the kernel optimises it
// towards the tolerance and, with `allowMove`, short edges at it are merged or it is moved
// (`recomputeOnMove` from the curve ends) and then optimised again.
bool RepairEdgeTolerance(MX_VERTEX_t vertex, double tolerance, bool recentre, bool allowMove,
                         bool recomputeOnMove);

// The polyline repair alone: false unless the vertex lies on mesh geometry and that succeeds.
bool RepairEdgeToleranceByCategory(MX_VERTEX_t vertex, double tolerance);

// Lets the kernel optimise the vertex, with the tolerance as a target precision when it exceeds
// the present one. Where the kernel could do better but leaves the precision as it was, the vertex
// is reset to the centre of its curve ends. A failed optimisation is rolled back.
bool OptimiseVertexTolerance(MX_VERTEX_t vertex, double tolerance, bool strictCheck);

// Gives the vertex a new point at the centre of its curve ends (of the closest points of its curve
// pairs for an exact vertex; its edge's end for a vertex of one edge) and a precision a little over
// their spread, at least `minPrecision`. A spread beyond five times the tolerance is refused, after
// a tighter fit, and the vertex keeps its point. With `optimise` the kernel then optimises it.
// `newPrecision` is the precision set, 0 after a failure.
bool RecentreVertexOnCurveEnds(MX_VERTEX_t vertex, double minPrecision, double tolerance,
                               bool optimise, double& newPrecision);

// Collapses a short edge at each end of the edge (leaving the edge itself out unless
// `includeEdge`), and repairs the vertex that is left. Whether any edge was collapsed.
bool RepairEdgeEndTolerances(MX_EDGE_t edge, double tolerance, bool useEdgeLength,
                             bool includeEdge);

}  // namespace mendrix
