// Putting a new vertex on an edge. The old edge keeps the stretch from its start to that vertex; a
// ring edge gains the vertex and gives no new edge.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Edge {

int ImprintPointRaw(MX_EDGE_t edge, MX_POINT_t point, MX_VERTEX_t& newVertex, MX_EDGE_t& newEdge);
int ImprintPointSimple(MX_EDGE_t edge, MX_POINT_t point);

// At a position on the edge. A failure leaves no point behind.
int ImprintPoint(MX_EDGE_t edge, const MX_VECTOR_t& position, MX_VERTEX_t& newVertex,
                 MX_EDGE_t& newEdge);
// Without `keepStart` the old edge keeps the stretch from the new vertex to its end instead.
int ImprintPointReversed(MX_EDGE_t edge, const MX_VECTOR_t& position, bool keepStart,
                         MX_VERTEX_t& newVertex, MX_EDGE_t& newEdge);
// Midway between the points of the edge's fins that are nearest to the position, which must lie
// within the tolerance plus the edge's precision of them.
int ImprintPointNear(MX_EDGE_t edge, const MX_VECTOR_t& position, double tolerance,
                     MX_VERTEX_t& newVertex, MX_EDGE_t& newEdge);

// At the edge's nearest point, by whichever means works.
int SplitAt(MX_EDGE_t edge, const MX_VECTOR_t& position, double tolerance, MX_VERTEX_t& newVertex,
            MX_EDGE_t& newEdge);
int SplitAtPosition(MX_EDGE_t edge, const MX_VECTOR_t& position, double tolerance);
// A failure leaves the outputs as they were.
int SplitAtParam(MX_EDGE_t edge, double param, MX_VERTEX_t* newVertex = nullptr,
                 MX_EDGE_t* newEdge = nullptr);

}  // namespace mendrix::ToMXApi::Edge
