// Moving a vertex that has drifted from its edges' curves to where those curves meet.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Intersects the curves of the vertex's edges pair by pair (from 32.1.1, at ten edges or more, only
// neighbours round the vertex), on the surface of a face that the two share, and gives the vertex a
// point at the mean of the meetings, keeping its point's attributes, when that moves it no more
// than `largestMove`; then repairs the tolerances there. A spread of the meetings up to ten times
// the precision widens it (at most to `largestMove`). False for fewer than two edges, a failed
// query or a move too far, which changes nothing; true also when the curves do not meet.
bool RecomputeVertexPoint(MX_VERTEX_t vertex, int version, double largestMove);

// Where the curves of the two edges meet at the vertex: 0 when found, 1 when not, or the code of a
// failed query.
int IntersectEdgeCurveSets(MX_VERTEX_t vertex, MX_EDGE_t first, MX_EDGE_t second,
                           MX_VECTOR_t& point);

// The single meeting of the curves over the intervals, or of several the one nearest the vertex if
// it lies within 0.001 of it. `surf` is a surface that both lie on, or 0.
bool IntersectCurvesAtVertex(MX_VERTEX_t vertex, MX_CURVE_t first,
                             const MX_INTERVAL_t& firstInterval, MX_CURVE_t second,
                             const MX_INTERVAL_t& secondInterval, MX_SURF_t surf,
                             MX_VECTOR_t& point);

// Appends the edge's curve or, failing that, its first fin's; when neither exists, its fins'
// curves, the positive fin's first. With `addNominal` also its nominal curve. The code of the last
// query.
int CollectEdgeOrFinCurves(MX_EDGE_t edge, bool addNominal, std::vector<MX_CURVE_t>& curves);

// The surface of the first face of the first edge, in kernel order, that is also the surface of a
// face of the second; false when there is none.
bool FindCommonFaceSurf(MX_EDGE_t first, MX_EDGE_t second, MX_SURF_t& surf);

}  // namespace mendrix
