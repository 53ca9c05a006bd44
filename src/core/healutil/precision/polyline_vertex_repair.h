// Repairing a vertex on mesh geometry: the polylines that meet there are made to end exactly at one
// point, by putting in place of each polyline that misses it the stretch of the mesh's own boundary
// from its far end to that point, and the vertex is moved there.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Where the polylines of the edges at the vertex should end: the vertex's position if one of them
// ends there, else the first end found. Appends the edges and polylines that end elsewhere. False
// unless every edge at the vertex is a polyline edge of mesh geometry with an open end there.
bool CollectPolylineEndsAtVertex(MX_VERTEX_t vertex, MX_VECTOR_t& target, std::vector<int>& edges,
                                 std::vector<int>& polylines);

// The same for the polyline fin curves of tolerant edges of mesh geometry at the vertex; the radius
// is the vertex's precision (at least 5e-8) grown to the other curve ends there (with
// `includeOtherFins`, those of every fin). Without any polyline end this is true and writes none of
// the outputs. False when a query fails.
bool CollectPolylineFinEndsAtVertex(MX_VERTEX_t vertex, bool includeOtherFins, MX_VECTOR_t& target,
                                    double& radius, std::vector<int>& fins,
                                    std::vector<int>& polylines);

// For polyline edges; with `setExact` a tolerant vertex becomes exact. All or nothing.
bool RepairVertexPolylineEdges(MX_VERTEX_t vertex, bool setExact);

// For polyline fin curves. With `useRadius` the vertex gets the radius of the curve ends as its
// precision, which may not exceed the tolerance; then it is optimised, and with
// `setEdgePrecisions` the edges at it get theirs. All or nothing.
bool RepairPolylineEdgeTolerance(MX_VERTEX_t vertex, double tolerance, bool setEdgePrecisions,
                                 bool useRadius, bool allFins);

}  // namespace mendrix
