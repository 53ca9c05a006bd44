// The sphere round a vertex: what it has to hold, and what keeps it from growing.
#pragma once

#include "topology/handles.h"

namespace standin {

inline constexpr double kLeastTolerantPrecision = 2 * kLengthResolution;

// The precision that holds a measured gap, with room for what the samples missed.
double PrecisionFor(double gap);

// The edges of the vertex whose two spheres meet.
std::vector<Edge> SwallowedEdges(Vertex vertex);

// Refuses to grow the sphere until it swallows an edge.
void SetPrecision(Vertex vertex, double precision);

// The least precision that holds the vertex's edges, curve ends and surfaces about `position`.
double NeededPrecision(Vertex vertex, Vec3 position);

struct VertexPlacing {
  Vec3 position;
  double precision = 0;  // the least that the vertex needs there
};

// Where, within its present precision, the vertex needs the least.
VertexPlacing BestPosition(Vertex vertex);

// The point within `reach` of the vertex that lies on the surfaces of all its faces.
std::optional<Vec3> CornerOfFaces(Vertex vertex, double reach);

}  // namespace standin
