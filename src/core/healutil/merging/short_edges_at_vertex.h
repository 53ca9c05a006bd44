// Merging away the edges at a vertex that its grown tolerance has swallowed.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Merges into the vertex the far vertex of each of its edges that has become short enough to lie
// within the tolerance spheres around it (under 1e-4, and under the sum of the precisions), whose
// neighbours' curve ends gather within the merge tolerance and whose neighbours would not collapse
// with it; a twin of such an edge is knitted with it first. The vertex's working precision is its
// own, raised to `minPrecision` where that does not exceed the tolerance, or with
// `fromCurveEnds` the spread of the curve ends at it. From 27.0 the last merge tried decides the
// result; before, any merge makes it true.
bool RepairVertexPoint(MX_VERTEX_t vertex, double tolerance, double minPrecision,
                       bool fromCurveEnds);

// Whether the edge of that length can be collapsed for the merge tolerance: at once when it is no
// longer, never when it is longer than pi tolerances, else when the curve ends around it gather
// within the tolerance and no far vertex of a neighbour reaches their centre.
bool IsEdgeCollapsible(MX_EDGE_t edge, double length, double tolerance);

// Appends the ends at the edge's vertices of the curves of the other edges there, fin curves of
// tolerant edges included. False, adding nothing, when there are none or they cannot be asked.
bool CollectEdgeNeighbourCurveEnds(MX_EDGE_t edge, std::vector<MX_VECTOR_t>& points,
                                   bool useNominal, bool useParams);

// Appends the far vertices of the other edges at the edge's vertices that have two vertices. False
// only when those edges cannot be asked.
bool CollectNeighbourFarVertices(MX_EDGE_t edge, std::vector<int>& vertices);

// Appends the other edges at the edge's start and then at its end; one met at both comes twice.
bool CollectEdgesAtEdgeVertices(MX_EDGE_t edge, std::vector<int>& edges);

}  // namespace mendrix
