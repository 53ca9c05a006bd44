// Putting vertices into edges and faces, geometry and all.
#pragma once

#include "topology/euler.h"

namespace standin {

// Splits the edge at a new vertex with the given position and the edge's precision. The edge keeps
// the stretch from its start; the new edge follows, sharing its curves, and its fins get copies of
// theirs. A ring only gains the vertex. Refuses a position off the edge or within a vertex.
VertexAndEdge ImprintPoint(Edge edge, Vec3 position);

// The same at a parameter of edge.Geometry().
VertexAndEdge SplitAtParam(Edge edge, double t);

// The same for any position: each curve is cut where it comes nearest. Refuses only if that leaves
// nothing of a curve on one side.
VertexAndEdge SplitNear(Edge edge, Vec3 position);

// A new isolated loop. Refuses a position off the surface.
Vertex ImprintPoint(Face face, Vec3 position);

}  // namespace standin
