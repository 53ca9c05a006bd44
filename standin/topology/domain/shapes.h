// Reading paths and face boundaries out of the model.
#pragma once

#include "topology/domain/path.h"
#include "topology/handles.h"

namespace standin {

// None for a null vertex or one without a point.
std::optional<Corner> CornerOf(Vertex vertex);

// An edge runs along Edge::Geometry(). A fin runs along its own curve, else along its edge's path.
// None if there is neither a curve nor two vertex positions.
std::optional<Path> FindPath(Edge edge);
std::optional<Path> FindPath(Fin fin);

// The same for an edge or a fin; refuses where there is none.
Path PathOf(Tag edgeOrFin);

FaceShape ShapeOf(Face face);

}  // namespace standin
